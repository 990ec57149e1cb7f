/*
 * Builds a row, text-flagged character vector from a C string, keeping at most N characters and
 * trimming an enclosing quote pair; text() returns exactly the stored characters as a std::string.
 */
#pragma once

// A short fixed-capacity text (a GrelmVectorAR of characters with the text
// flag set), such as the name "single" of the single-precision class.

#include <cstring>

#include "grelm/GrelmVectorAR.h"

namespace grelm::Container {

template <class Num, int N>
class GrelmClassDesc : public GrelmVectorAR<char, N> {
public:
    explicit GrelmClassDesc(char const* text)
    {
        std::size_t const n = std::strlen(text);
        char const* p = text;
        while (*p == ' ')
            ++p;
        // Leading spaces are skipped only for this test, so a '[' that opens the text after spaces
        // is refused rather than read as a vector literal.
        if (*p == '[')
            GrelmError("Grelm::string assignments starting with [ needs to be quoted into matlab strings using '. "
                       "If you need to assign vectors from strings that are in matlab compatible representation "
                       "[...] then you need to define GRELM_MATLAB_COMPATIBLE_ASSIGNMENT");
        this->setColumn(false);
        this->setText(true);
        char const* from = text;
        std::size_t len = n;
        // A quoted input loses its first and last characters: "'abc'" (n = 5) gives from = "abc'"
        // and len 3, stored as "abc".
        if (*p == '\'') {
            from = text + 1;
            len = n >= 2 ? n - 2 : 0;
        }
        if (len > static_cast<std::size_t>(N))
            len = N;
        this->resize(static_cast<int>(len));
        std::memcpy(this->data(), from, len);
    }

    std::string text() const { return std::string(this->data(), static_cast<std::size_t>(this->size())); }
};

} // namespace grelm::Container
