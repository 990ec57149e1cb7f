/*
 * Reads decimal numbers by first measuring their extent with one scanner and then converting only
 * that extent. Integers are built by a digit loop that stops at the type's limits; doubles are
 * converted by the C library from a copy of the scanned characters.
 */
#include "program/DecimalText.h"
#include "program/LeccmdText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

using leccmd_text::isDigit;

char const* skipBlanks(char const* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The end of the decimal number at p (after blanks and a sign), or p itself.
char const* numberEnd(char const* p, bool fraction)
{
    // Blanks and one sign belong to the number, but without a digit before or after the point
    // there is no number, so "+", "." and "-." return p.
    char const* q = skipBlanks(p);
    if (*q == '+' || *q == '-')
        ++q;
    bool digits = false;
    while (isDigit(*q)) {
        ++q;
        digits = true;
    }
    if (fraction && *q == '.') {
        ++q;
        while (isDigit(*q)) {
            ++q;
            digits = true;
        }
    }
    if (!digits)
        return p;
    // An exponent counts only with at least one digit after it: "1.5e" ends before the e, "2e+3x"
    // ends before the x.
    if (fraction && (*q == 'e' || *q == 'E')) {
        char const* e = q + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (isDigit(*e)) {
            while (isDigit(*e))
                ++e;
            q = e;
        }
    }
    return q;
}

template <class T>
T saturatedInteger(char const* text, char const** end)
{
    char const* const stop = numberEnd(text, false);
    if (end)
        *end = stop;
    if (stop == text)
        return 0;
    char const* p = skipBlanks(text);
    bool const negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    T value = 0;
    for (; p < stop; ++p) {
        int const digit = *p - '0';
        if (negative) {
            // Negative values are built downwards towards min so the most negative value is
            // reachable, and each check runs before multiplying. Example for int: "2147483648"
            // meets value 214748364 against (max - 8) / 10 = 214748363 and returns max, while
            // "-2147483648" reaches exactly min. end still points past all the digits.
            if (value < (std::numeric_limits<T>::min() + digit) / 10)
                return std::numeric_limits<T>::min();
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<T>::max() - digit) / 10)
                return std::numeric_limits<T>::max();
            value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace

double decimalDouble(char const* text, char const** end)
{
    char const* const stop = numberEnd(text, true);
    if (end)
        *end = stop;
    // No number gives 0.0, with end left at the text itself.
    if (stop == text)
        return 0.0;
    // Only the checked decimal characters reach the conversion.
    std::string const number(text, stop);
    return std::strtod(number.c_str(), nullptr);
}

int decimalInt(char const* text, char const** end) { return saturatedInteger<int>(text, end); }

std::int64_t decimalInt64(char const* text, char const** end) { return saturatedInteger<std::int64_t>(text, end); }

bool isNumberText(char const* text) { return leccmd_text::onlyOf(text, "0123456789 \t\n\r\f\v+,-.Ee"); }
