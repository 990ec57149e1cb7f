/*
 * Pins the human-readable texts kvx::StringFormatting builds from counts, durations, sizes, sample
 * rates and frequencies. Most tests walk a table of TextCase rows, each pairing an input value
 * with the exact expected text, and stream the value on failure to name the row.
 */
#include "common/StringFormatting.h"

#include <gtest/gtest.h>

#include <limits>

using kvx::String;
using kvx::StringFormatting;
using Ms = StringFormatting::Milliseconds;

namespace {

struct TextCase {
    double value;
    char const* expected;
};

} // namespace

TEST(StringFormatting, CountsTakeThePluralFromTwoOn)
{
    // The plural s appears only from magnitude two on, so 1, 0 and -1 stay singular and -2 takes
    // it.
    EXPECT_EQ(StringFormatting::IntToNumChannels(1), String("1 channel"));
    EXPECT_EQ(StringFormatting::IntToNumChannels(0), String("0 channel"));
    EXPECT_EQ(StringFormatting::IntToNumSamples(-1), String("-1 sample"));
    EXPECT_EQ(StringFormatting::IntToNumSamples(2), String("2 samples"));
    EXPECT_EQ(StringFormatting::IntToNumSamples(-2), String("-2 samples"));
    EXPECT_EQ(StringFormatting::IntToNumOscMessages(3), String("3 OSC messages"));
    EXPECT_EQ(StringFormatting::IntToNumOscMessages(std::numeric_limits<uint64_t>::max()),
              String("18446744073709551615 OSC messages"));
    EXPECT_EQ(StringFormatting::IntToNumSignals(2), String("2 signals"));
    EXPECT_EQ(StringFormatting::IntToNumElements(1), String("1 element"));
    EXPECT_EQ(StringFormatting::IntToNumbers(5), String("5 numbers"));
}

TEST(StringFormatting, Durations)
{
    // Whole seconds round half to even: 40.5 s gives 40 and 41.5 s gives 42, while 59.7 s rounds
    // to 60 and carries into "1 min" and 3599.6 s carries up to "1 h". Below a second, 12.34 ms
    // keeps one decimal and 345.9 ms drops its fraction.
    TextCase const cases[] = {
        {12.34, "12.3 ms"},
        {345.9, "345 ms"},
        {1500.0, "1.50 sec"},
        {30000.0, "30.00 sec"},
        {45600.0, "46 sec"},
        {90000.0, "1 min 30 sec"},
        {3600000.0, "1 h"},
        {3605000.0, "1 h 0 min 5 sec"},
        {59700.0, "1 min"},
        {3599600.0, "1 h"},
        {40500.0, "40 sec"},
        {41500.0, "42 sec"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(StringFormatting::MakeHumanReadableDuration(Ms(c.value)), String(c.expected)) << c.value;
    // The overload taking samples and a rate divides first: 66150 / 44100 = 1.5 s.
    EXPECT_EQ(StringFormatting::MakeHumanReadableDuration(66150ull, 44100.0), String("1.50 sec"));
}

TEST(StringFormatting, Milliseconds)
{
    // The second argument is the decimal count, with -1 giving the shortest form, and the flag
    // adds the unit.
    EXPECT_EQ(StringFormatting::msecToString(12.5, 0, true), String("12 ms"));
    EXPECT_EQ(StringFormatting::msecToString(12.5, 2, true), String("12.50 ms"));
    EXPECT_EQ(StringFormatting::msecToString(12.5, -1, true), String("12.5 ms"));
    EXPECT_EQ(StringFormatting::msecToString(-12.5, 0, false), String("-12"));
    EXPECT_EQ(StringFormatting::msecToString(Ms(12.5), 1, false), String("12.5"));
}

TEST(StringFormatting, Sizes)
{
    // File sizes step by 1000 with the units octets, Ko, Mo and Go, while byte sizes step by 1024,
    // so 8589934592 is 8 GB; both keep two decimals.
    TextCase const fileSizes[] = {
        {999.0, "999.00 octets"}, {1000.0, "1.00 Ko"}, {1.5e6, "1.50 Mo"}, {1e9, "1.00 Go"}};
    for (auto const& c : fileSizes)
        EXPECT_EQ(StringFormatting::MakeHumanReadableFileSize(c.value), String(c.expected)) << c.value;
    TextCase const byteSizes[] = {
        {1023.0, "1023.00 bytes"}, {1024.0, "1.00 KB"}, {1048576.0, "1.00 MB"}, {8589934592.0, "8.00 GB"}};
    for (auto const& c : byteSizes)
        EXPECT_EQ(StringFormatting::MakeHumanReadableByteSize(c.value), String(c.expected)) << c.value;
}

TEST(StringFormatting, SampleRates)
{
    // 11025 and 12345.6 stay in Hz with their own digits, while 44100.7 is shown in kHz with one
    // decimal.
    TextCase const cases[] = {
        {44100.7, "44.1 kHz"}, {11025.0, "11025 Hz"}, {12345.6, "12345.6 Hz"}, {8000.0, "8 kHz"}, {768000.0, "768 kHz"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(StringFormatting::MakeHumanReadableSamplerate(c.value), String(c.expected)) << c.value;
}

TEST(StringFormatting, Frequencies)
{
    // 22050 gives 22.05 kHz but 44101 stays in Hz, and the fractional values 44100.5 and 999.9 are
    // shown in whole Hz with the fraction cut off.
    TextCase const withUnit[] = {
        {48000.0, "48 kHz"},    {32000.0, "32 kHz"},   {44101.0, "44101 Hz"}, {999.9, "999 Hz"},
        {2.5e6, "2.50 MHz"},    {3.2e9, "3.20 GHz"},   {22050.0, "22.05 kHz"}, {44100.5, "44100 Hz"},
    };
    for (auto const& c : withUnit)
        EXPECT_EQ(StringFormatting::FrequencyToString(c.value, true), String(c.expected)) << c.value;
    // Without the unit only a k or M suffix is kept, and values under 1000 print bare.
    TextCase const compact[] = {
        {44100.0, "44.1k"}, {1000.0, "1k"}, {440.0, "440"}, {2.5e6, "2.50M"}, {22050.0, "22.05k"},
    };
    for (auto const& c : compact)
        EXPECT_EQ(StringFormatting::FrequencyToString(c.value, false), String(c.expected)) << c.value;
}
