/*
 * Converts numbers to and from text without depending on the process locale. Integers are written
 * digit by digit into a fixed NumberText, doubles with one to six decimals through 128-bit integer
 * rounding, and other doubles through a std::ostream on a stack buffer imbued with the classic
 * locale. printf-style formats must hold exactly one conversion of the expected kind before
 * snprintf runs under a per-thread "C" locale, and parsing uses the strto*_l functions with that
 * locale.
 */
#include "common/StringHelper.h"

#include "common/String.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <ostream>

namespace kvx::StringHelper {

namespace {

constexpr char const* smallNumbers[21] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9", "10",
                                          "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};

// The POSIX "C" locale, made once: the C library's own conversions follow the
// process-wide locale, which a host may have changed.
locale_t cLocale()
{
    static locale_t const locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Runs the C library's formatting with the "C" locale on this thread only.
class ScopedCLocale {
public:
    // uselocale changes the calling thread only; the previous locale comes back when the scope
    // ends.
    ScopedCLocale() : previous(uselocale(cLocale())) {}
    ~ScopedCLocale() { uselocale(previous); }

private:
    locale_t previous;
};

// Writes the decimal digits of a magnitude right to left; returns the first digit.
template <typename Unsigned>
char* writeDigits(Unsigned magnitude, char* end)
{
    // do-while so that zero still writes one "0"; the buffer before end must hold every digit.
    do {
        *--end = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return end;
}

NumberText textOf(char const* bytes, unsigned long length) noexcept
{
    NumberText text;
    text.length = length < NumberText::capacity ? length : NumberText::capacity;
    std::memcpy(text.bytes, bytes, text.length);
    text.bytes[text.length] = 0;
    return text;
}

NumberText fromMagnitude(uint64_t magnitude, bool negative)
{
    if (!negative && magnitude <= 20)
        return textOf(smallNumbers[magnitude], std::strlen(smallNumbers[magnitude]));
    // 24 bytes hold the 20 digits of the largest uint64_t plus a sign. Example: -5 has magnitude 5
    // and takes this path, giving "-5".
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    char* first = writeDigits(magnitude, end);
    if (negative)
        *--first = '-';
    return textOf(first, static_cast<unsigned long>(end - first));
}

// Fixed notation through integer arithmetic. The product can pass 2^64 (a value
// near 1e20 with six decimals), so the rounded integer is held in 128 bits,
// where every integral double below 1e26 converts exactly.
NumberText fixedFromDouble(double value, unsigned int decimals)
{
    static constexpr double powers[7] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // Rounds half up on the binary value by adding 0.5 before truncating. Example: -3.14159 with 2
    // decimals gives scaled 314.659, rounded 314, text "-3.14".
    double const scaled = std::fabs(value) * powers[decimals] + 0.5;
    auto rounded = static_cast<unsigned __int128>(scaled);

    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* first = writeDigits(rounded, end);
    // Pads with zeros so at least one digit precedes the point: 0.05 with 2 decimals rounds to 5,
    // padded to "005", written "0.05".
    while (end - first <= static_cast<long>(decimals))
        *--first = '0';

    char text[50];
    char* out = text;
    if (value < 0.0)
        *out++ = '-';
    long const integerDigits = (end - first) - static_cast<long>(decimals);
    std::memcpy(out, first, static_cast<size_t>(integerDigits));
    out += integerDigits;
    *out++ = '.';
    std::memcpy(out, first + integerDigits, decimals);
    out += decimals;
    return textOf(text, static_cast<unsigned long>(out - text));
}

// Accepts exactly one printf conversion whose letter is in `conversions`,
// with flags, a literal width and precision and the given length modifiers.
bool isSingleConversion(char const* format, char const* conversions, char const* lengths)
{
    int found = 0;
    for (char const* p = format; *p != 0; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Flags, then a literal width and precision; a '*' is not skipped and so fails the letter
        // test.
        while (*p != 0 && std::strchr("-+ #0'", *p) != nullptr)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        while (*p != 0 && std::strchr(lengths, *p) != nullptr)
            ++p;
        // A trailing '%' or a letter outside the set rejects the format. Example: "%.3f ms"
        // passes; "%f %f" fails on the count, and "%%" alone counts nothing.
        if (*p == 0 || std::strchr(conversions, *p) == nullptr)
            return false;
        ++found;
    }
    return found == 1;
}

} // namespace

StackArrayStream::StackArrayStream()
{
    setp(buffer, buffer + capacity);
}

StackArrayStream::int_type StackArrayStream::overflow(int_type c)
{
    // Full: the character is dropped, but the stream is not put in a failed state.
    return traits_type::not_eof(c);
}

int StackArrayStream::WriteDouble(double value, unsigned int decimals)
{
    static std::locale const classic = std::locale::classic();
    std::ostream stream(this);
    stream.imbue(classic);
    if (decimals > 0) {
        stream.setf(std::ios::fixed, std::ios::floatfield);
        stream.precision(static_cast<std::streamsize>(decimals));
    }
    stream << value;
    return static_cast<int>(pptr() - pbase());
}

NumberText formatSigned(int64_t value) noexcept
{
    // Negating in unsigned arithmetic covers INT64_MIN, whose magnitude has no int64_t form.
    uint64_t const magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return fromMagnitude(magnitude, value < 0);
}

NumberText formatDouble(double value, unsigned int decimals) noexcept
{
    // Zero decimals, more than six, magnitudes from 1e20, NaN and infinities all go through the
    // stream instead.
    if (decimals >= 1 && decimals <= 6 && value > -1e20 && value < 1e20)
        return fixedFromDouble(value, decimals);
    StackArrayStream stream;
    int const length = stream.WriteDouble(value, decimals);
    return textOf(stream.Data(), static_cast<unsigned long>(length));
}

NumberText formatWithFormat(double value, char const* format) noexcept
{
    bool const blank = std::all_of(format, format + std::strlen(format), String::isWhiteSpace);
    // A blank format, or anything but a single floating conversion with at most an 'l', falls back
    // to the general form.
    if (blank || !isSingleConversion(format, "eEfFgGaA", "l"))
        return formatDouble(value, 0);
    char buffer[48];
    ScopedCLocale inC;
    // snprintf writes at most 47 characters plus the terminator, and strlen measures what landed
    // in the buffer; an encoding error gives an empty text.
    int const written = std::snprintf(buffer, sizeof buffer, format, value);
    return written < 0 ? NumberText() : textOf(buffer, std::strlen(buffer));
}

String createFromSigned(int64_t value) noexcept
{
    return String(formatSigned(value).View());
}

String createFromUnsigned(uint64_t value) noexcept
{
    return String(fromMagnitude(value, false).View());
}

String createFromDouble(double value, unsigned int decimals) noexcept
{
    return String(formatDouble(value, decimals).View());
}

String createFromFormat(double value, String const& format) noexcept
{
    return String(formatWithFormat(value, format.GetCString()).View());
}

String createFromFormat(int value, String const& format) noexcept
{
    // Only one integer conversion, 'h' allowed, is handed to snprintf; anything else gives the
    // plain decimal text.
    if (!isSingleConversion(format.GetCString(), "diouxXc", "h"))
        return String(value);
    char buffer[48];
    ScopedCLocale inC;
    int const written = std::snprintf(buffer, sizeof buffer, format.GetCString(), value);
    return written < 0 ? String() : String(buffer);
}

long long toLongLong(char const* text, bool* ok) noexcept
{
    char* end = nullptr;
    errno = 0;
    // errno is reset because strtoll does not clear it on success. Trailing text is accepted:
    // "12abc" gives 12 with ok true. ok must point to a bool.
    long long const value = strtoll_l(text, &end, 10, cLocale());
    *ok = end != text && errno != ERANGE;
    return value;
}

double toDouble(char const* text, bool* ok) noexcept
{
    char* end = nullptr;
    errno = 0;
    // ok is false when nothing was read or strtod reported ERANGE, which covers overflow and can
    // include underflow.
    double const value = strtod_l(text, &end, cLocale());
    *ok = end != text && errno != ERANGE;
    return value;
}

} // namespace kvx::StringHelper
