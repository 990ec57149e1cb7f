/*
 * Builds the texts that identify this build: the version number, the sample precision and the
 * compile date. The date is read from the compiler's __DATE__ and __TIME__ macros with sscanf and
 * rewritten by snprintf as day, month, year and time.
 */
#include "common/LibraryVersion.h"

#include <cstdio>
#include <cstdlib>

namespace kvx {

namespace {

// The type every sample of the library is processed in.
using Sample = float;

} // namespace

String LibraryVersion::GetVersionAsString(bool detailed) noexcept
{
    String text = "zadida v" + GetVersion().ToString();
    if (detailed)
        text << " (" << GetFloatingPointPrecisionString() << ")";
    return text;
}

String LibraryVersion::GetFloatingPointPrecisionString() noexcept
{
    // With a 4-byte float this gives "32-bit float".
    return String(static_cast<unsigned int>(sizeof(Sample) * 8)) + "-bit float";
}

String LibraryVersion::GetCpuWordSizeAsString() noexcept
{
    return "x86_64";
}

String LibraryVersion::GetBuildDateNicelyFormatted() noexcept
{
    return formatBuildDate(__DATE__, __TIME__);
}

unsigned int LibraryVersion::getBuildYear() noexcept
{
    // The compiler writes "Mmm dd yyyy".
    return static_cast<unsigned int>(std::atoi(&__DATE__[7]));
}

String LibraryVersion::formatBuildDate(char const* date, char const* time) noexcept
{
    char month[4] = {};
    int day = 0;
    int year = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // %3s stops at the space after the month. A field sscanf cannot read leaves its target at 0.
    std::sscanf(date, "%3s %d %d", month, &day, &year);
    std::sscanf(time, "%d:%d:%d", &hours, &minutes, &seconds);

    char text[64];
    // %02d pads single-digit day and time fields with a zero, so a day of 8 prints as 08. snprintf
    // never writes past the 64 bytes.
    std::snprintf(text, sizeof text, "%02d %s %d %02dh%02dm%02d", day, month, year, hours, minutes, seconds);
    return String(text);
}

} // namespace kvx
