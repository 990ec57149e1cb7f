/*
 * Builds display texts for counts, durations, sizes, sample rates and frequencies from String's
 * number constructors. A table of standard rates serves both the sample-rate and frequency
 * formatters, each matching it its own way, and truncateToInt32 gives them a defined integer for
 * any double. The templates are defined here and instantiated at the end for float and double
 * only.
 */
#include "common/StringFormatting.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kvx {

namespace {

struct NamedRate {
    int rate;
    char const* name;
    // Frequencies that FrequencyToString names by this text when met exactly.
    bool namedAsFrequency;
};

// MakeHumanReadableSamplerate matches the truncated rate against every entry, FrequencyToString
// only flagged entries by exact value. Unflagged whole-kHz rates lose nothing there: the kHz
// branch gives the same text, e.g. 32000 becomes "32 kHz".
constexpr NamedRate namedRates[] = {
    {8000, "8 kHz", false},      {16000, "16 kHz", false},    {22050, "22.05 kHz", true},
    {32000, "32 kHz", false},    {44100, "44.1 kHz", true},   {48000, "48 kHz", true},
    {88200, "88.2 kHz", true},   {96000, "96 kHz", true},     {128000, "128 kHz", false},
    {176400, "176.4 kHz", true}, {192000, "192 kHz", false},  {256000, "256 kHz", false},
    {352800, "352.8 kHz", true}, {384000, "384 kHz", true},   {768000, "768 kHz", true},
};

// Truncation toward zero into 32 bits, defined for every double.
int32_t truncateToInt32(double value)
{
    // Example: NaN gives 0, 3e9 the int32 maximum, -2.7 gives -2; the clamps keep the cast within
    // range.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

String twoDecimals(double value)
{
    return String(value, String("%.2f"));
}

// The largest unit of the ladder that the size reaches, with two decimals.
String sizeInUnits(double bytes, double step, std::array<char const*, 4> const& units)
{
    double unit = 1.0;
    size_t i = 0;
    // Climbs while the size reaches the next unit and one exists: 1536 with step 1024 stops at
    // units[1], "1.50 KB"; sizes past the top unit stay in it, as "5000.00 Go".
    while (i + 1 < units.size() && bytes >= unit * step) {
        unit *= step;
        ++i;
    }
    return twoDecimals(bytes / unit) + units[i];
}

String unsignedCount(double value)
{
    return String(static_cast<unsigned long long>(value));
}

} // namespace

String StringFormatting::intToNum(long long n, String const& noun)
{
    String text = String(n) + " " + noun;
    // Singular for 0, 1 and -1: -3 gives "-3 samples", 0 gives "0 sample".
    if (n >= 2 || n <= -2)
        text.Append('s');
    return text;
}

String StringFormatting::IntToNumSamples(long long n) { return intToNum(n, "sample"); }
String StringFormatting::IntToNumChannels(int n) { return intToNum(n, "channel"); }
String StringFormatting::IntToNumSignals(int n) { return intToNum(n, "signal"); }
String StringFormatting::IntToNumElements(int n) { return intToNum(n, "element"); }
String StringFormatting::IntToNumbers(int n) { return intToNum(n, "number"); }

String StringFormatting::IntToNumOscMessages(uint64_t n)
{
    // Counts past the signed range cannot be negative: say them as they are.
    if (n > static_cast<uint64_t>(std::numeric_limits<long long>::max()))
        return String(static_cast<unsigned long long>(n)) + " OSC messages";
    return intToNum(static_cast<long long>(n), "OSC message");
}

template <typename T>
String StringFormatting::msecToString(T ms, int decimals, bool withUnit)
{
    double const value = static_cast<double>(ms);
    // decimals 0 truncates, so 12.7 gives "12"; a negative count reaches the constructor as 0
    // decimals.
    String text = decimals == 0 ? String(truncateToInt32(value))
                                : String(value, static_cast<unsigned int>(decimals > 0 ? decimals : 0));
    if (withUnit)
        text << " ms";
    return text;
}

String StringFormatting::msecToString(Milliseconds const& duration, int decimals, bool withUnit)
{
    return msecToString(duration.count(), decimals, withUnit);
}

String StringFormatting::MakeHumanReadableDuration(Milliseconds const& duration)
{
    double const ms = duration.count();
    double const s = ms / 1000.0;
    // Under 100 ms one decimal, from 100 ms whole ms floored; up to 30 s, seconds with two
    // decimals.
    if (s < 1.0)
        return ms < 100.0 ? String(ms, 1u) + " ms" : unsignedCount(std::floor(ms)) + " ms";
    if (s <= 30.0)
        return String(s, 2u) + " sec";

    // Hours and minutes come from the unrounded seconds, seconds from the rounded total: 90.4 s
    // gives 1 min 30 sec.
    double h = std::floor(s / 3600.0);
    double m = std::floor((s - 3600.0 * h) / 60.0);
    // Halves go to the even second.
    double sec = std::nearbyint(s) - 3600.0 * h - 60.0 * m;
    // Rounding can reach a full minute: 3599.6 s gives m 59 and sec 60, which carry into 1 h.
    if (sec == 60.0) {
        sec = 0.0;
        m += 1.0;
        if (m == 60.0) {
            m = 0.0;
            h += 1.0;
        }
    }
    String text;
    auto appendPart = [&text](double count, char const* unit) {
        if (text.IsNotEmpty())
            text.Append(' ');
        text << unsignedCount(count) << unit;
    };
    if (h != 0.0)
        appendPart(h, " h");
    // Minutes appear when not zero, or as filler between hours and seconds: 3605 s gives "1 h 0
    // min 5 sec", 3600 s just "1 h".
    if (m != 0.0 || (h != 0.0 && sec != 0.0))
        appendPart(m, " min");
    if (sec != 0.0)
        appendPart(sec, " sec");
    return text;
}

String StringFormatting::MakeHumanReadableDuration(unsigned long long numSamples, double sampleRate)
{
    return MakeHumanReadableDuration(Milliseconds(static_cast<double>(numSamples) * 1000.0 / sampleRate));
}

String StringFormatting::MakeHumanReadableFileSize(double bytes)
{
    return sizeInUnits(bytes, 1000.0, {" octets", " Ko", " Mo", " Go"});
}

String StringFormatting::MakeHumanReadableByteSize(double bytes)
{
    return sizeInUnits(bytes, 1024.0, {" bytes", " KB", " MB", " GB"});
}

template <typename T>
String StringFormatting::MakeHumanReadableSamplerate(T rate)
{
    int32_t const whole = truncateToInt32(static_cast<double>(rate));
    // The rate is truncated first, so 44100.7 still reads as "44.1 kHz"; no match falls back to
    // the full value in Hz.
    for (auto const& named : namedRates)
        if (named.rate == whole)
            return String(named.name);
    return String(static_cast<double>(rate)) + " Hz";
}

template <typename T>
String StringFormatting::FrequencyToString(T value, bool withUnit)
{
    if (!withUnit) {
        // Formats with the unit, then drops the last "Hz" and every space: "44.1 kHz" becomes
        // "44.1k", "440 Hz" becomes "440".
        String text = FrequencyToString(value, true);
        text.RemoveLastOccurence(String("Hz"), Case::sensitive);
        text.RemoveAllOccurence(' ');
        return text;
    }
    double const frequency = static_cast<double>(value);
    for (auto const& named : namedRates)
        if (named.namedAsFrequency && frequency == static_cast<double>(named.rate))
            return String(named.name);
    int32_t const n = truncateToInt32(frequency);
    if (frequency < 1000.0)
        return String(n) + " Hz";
    if (frequency >= 1.0e9)
        return twoDecimals(frequency / 1.0e9) + " GHz";
    if (frequency >= 1.0e6)
        return twoDecimals(frequency / 1.0e6) + " MHz";
    double const kilo = frequency / 1000.0;
    // Only whole kHz are shown in kHz: 2000 gives "2 kHz", 1500 gives "1500 Hz", and 44100.7
    // "44100 Hz".
    if (kilo == std::trunc(kilo))
        return String(truncateToInt32(kilo)) + " kHz";
    return String(n) + " Hz";
}

template String StringFormatting::msecToString<double>(double, int, bool);
template String StringFormatting::msecToString<float>(float, int, bool);
template String StringFormatting::MakeHumanReadableSamplerate<double>(double);
template String StringFormatting::MakeHumanReadableSamplerate<float>(float);
template String StringFormatting::FrequencyToString<double>(double, bool);
template String StringFormatting::FrequencyToString<float>(float, bool);

} // namespace kvx
