/*
 * Converts both ways between UTF-8 Strings and UTF-16 text in two passes of the same call, the
 * first measuring and the second filling a buffer of exactly that size.
 */
#include "WideText.h"

#include <climits>
#include <cwchar>
#include <windows.h>

namespace kvx {

std::wstring WideText::FromUTF8(String const& text)
{
    // Empty text, text too long for an int length, or text the call cannot measure gives an empty
    // result; the explicit length keeps the NUL out of the output.
    if (text.IsEmpty() || text.Length() > INT_MAX)
        return std::wstring();
    int const length = static_cast<int>(text.Length());
    int const needed = MultiByteToWideChar(CP_UTF8, 0, text.GetCString(), length, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.GetCString(), length, wide.data(), needed);
    return wide;
}

String WideText::ToUTF8(wchar_t const* text)
{
    return text == nullptr ? String() : ToUTF8(text, std::wcslen(text));
}

String WideText::ToUTF8(wchar_t const* text, size_t length)
{
    if (text == nullptr || length == 0 || length > INT_MAX)
        return String();
    int const wideLength = static_cast<int>(length);
    int const needed = WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return String();
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wideLength, bytes.data(), needed, nullptr, nullptr);
    return String(std::move(bytes));
}

} // namespace kvx
