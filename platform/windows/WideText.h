#pragma once

#include "common/String.h"

#include <string>

namespace kvx {

// The library's UTF-8 texts and the UTF-16 texts of the Windows calls, both
// ways through the UTF-8 code page.
class WideText {
public:
    WideText() = delete;

    static std::wstring FromUTF8(String const& text);
    // Up to the first NUL when the length is not given.
    static String ToUTF8(wchar_t const* text);
    static String ToUTF8(wchar_t const* text, size_t length);
};

} // namespace kvx
