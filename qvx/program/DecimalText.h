#pragma once

// Numbers of the argument vector, read as the longest leading decimal number
// of a text: blanks, a sign, digits with an optional point and exponent.
// Unlike the C library's conversions, "nan", "inf" and hexadecimal forms are
// not numbers (a NaN would pass every range test), and integers saturate at
// their type's limits instead of overflowing. A text that does not begin with
// a number reads as 0, and end (when given) is then the text itself.

#include <cstdint>

double decimalDouble(char const* text, char const** end = nullptr);
int decimalInt(char const* text, char const** end = nullptr);
std::int64_t decimalInt64(char const* text, char const** end = nullptr);

// True when every character is a digit, a blank, "+", ",", "-", ".", "E" or "e".
bool isNumberText(char const* text);
