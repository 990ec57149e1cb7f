#pragma once

// Small tests on the texts of the argument vector shared by the option families.

#include <cstring>

namespace leccmd_text {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool startsWith(char const* text, char const* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
inline bool endsWith(char const* text, char const* suffix)
{
    std::size_t const n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}
// A number begins with a digit, or with "-" or "." followed by a digit.
inline bool startsNumber(char const* text)
{
    return isDigit(text[0]) || ((text[0] == '-' || text[0] == '.') && isDigit(text[1]));
}
// Every character of text is one of chars (true for the empty text).
inline bool onlyOf(char const* text, char const* chars)
{
    for (; *text; ++text)
        if (!std::strchr(chars, *text))
            return false;
    return true;
}

} // namespace leccmd_text
