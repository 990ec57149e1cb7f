#pragma once

// Line-by-line and number-by-number reading of parameter texts: blank lines
// and lines whose first character is "#" are skipped.

#include <cstdio>
#include <string>

// What next_number reads.
enum num_type : int { NUM_FLOAT = 0, NUM_INT = 1, NUM_DOUBLE = 2 };

// The longest line next_line keeps; the rest of a longer line is dropped.
inline constexpr int kMaxLineLength = 2047;

// The next content line, or null at the end. The text lives in a buffer of
// the calling thread and stays valid until that thread's next call.
char* next_line(std::FILE* stream);
// The same into the caller's string, any length; its text or null at the end.
char const* next_line2(std::FILE* stream, std::string& line);
// Reads one number of the given type at *cursor into destination and moves
// the cursor past it: 1 when a value was stored, else 0. With required set a
// missing or malformed number ends the run.
int next_number(char const** cursor, void* destination, num_type type, bool required);
