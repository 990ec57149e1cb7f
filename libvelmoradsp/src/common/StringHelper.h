#pragma once

#include <cstdint>
#include <streambuf>
#include <string_view>

namespace kvx {

class String;

// Number-to-text routines behind the String constructors. All of them write
// in the classic C locale, whatever locale the host process has selected.
namespace StringHelper {

// An output stream buffer over a fixed array on the stack: characters beyond
// its capacity are dropped, so formatting a number never touches the heap.
class StackArrayStream : public std::streambuf {
public:
    static constexpr int capacity = 48;

    StackArrayStream();

    // Writes the value (general form for 0 decimals, fixed form otherwise)
    // and returns the number of characters kept.
    int WriteDouble(double value, unsigned int decimals);

    char const* Data() const { return buffer; }

protected:
    int_type overflow(int_type c) override;

private:
    char buffer[capacity];
};

// A number's text in a buffer of its own: formatting it touches no heap.
struct NumberText {
    static constexpr unsigned long capacity = 63;
    char bytes[capacity + 1] = {};
    unsigned long length = 0;

    std::string_view View() const noexcept { return {bytes, length}; }
    // Null-terminated.
    char const* CString() const noexcept { return bytes; }
};

// What the String constructors below hold, in place.
NumberText formatDouble(double value, unsigned int decimals) noexcept;
NumberText formatSigned(int64_t value) noexcept;
NumberText formatWithFormat(double value, char const* format) noexcept;

String createFromDouble(double value, unsigned int decimals) noexcept;
String createFromSigned(int64_t value) noexcept;
String createFromUnsigned(uint64_t value) noexcept;

// printf-style formatting of one value in the C locale. A format that does not
// hold exactly one conversion of the value's kind is not passed to printf.
String createFromFormat(double value, String const& format) noexcept;
String createFromFormat(int value, String const& format) noexcept;

// Locale-independent text-to-number conversions (strtol / strtod semantics);
// *ok is false when nothing could be read or the value is out of range.
long long toLongLong(char const* text, bool* ok) noexcept;
double toDouble(char const* text, bool* ok) noexcept;

} // namespace StringHelper
} // namespace kvx
