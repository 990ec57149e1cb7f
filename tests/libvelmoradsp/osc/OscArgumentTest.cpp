/*
 * Checks how a single OSC argument becomes text and comes back. It covers the text written for
 * each type tag, that sampled finite floats and 64-bit whole numbers survive a round trip through
 * a parsed message, and how arguments read as a number and as a truth value. Round trips go
 * through readBack, which parses "/a " followed by the text as a message and expects exactly one
 * argument.
 */
#include "osc/OscArgument.h"
#include "osc/OscMessage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using kvx::MemoryBlock;
using kvx::OscArgument;
using kvx::OscMessage;
using kvx::String;

namespace {

OscArgument readBack(String const& text)
{
    OscMessage const message = OscMessage::CreateFromText("/a " + text);
    EXPECT_EQ(message.GetNumArguments(), 1u) << text;
    return message[0];
}

// Widens an int32, int64 or float32 argument to double so one comparison serves all three tags.
// Any other tag yields NaN, which equals nothing, so a string read back in place of a number fails
// the check.
double numberOf(OscArgument const& argument)
{
    switch (argument.GetType()) {
    case 'i':
        return argument.GetInt32();
    case 'h':
        return static_cast<double>(argument.GetInt64());
    case 'f':
        return argument.GetFloat32();
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

TEST(OscArgument, TextOfEachTag)
{
    // A three-byte blob, whose text form is expected to be empty.
    MemoryBlock blob;
    blob.SetSize(3, true);
    // Strings are quoted, with each inner double quote written as a space and a newline as
    // backslash-n. Booleans print as 1 or 0. A large whole float like 1234567 prints with six
    // decimals.
    struct {
        OscArgument argument;
        char const* text;
    } const cases[] = {
        {OscArgument(42), "42"},
        {OscArgument(-7), "-7"},
        {OscArgument(9000000000LL), "9000000000"},
        {OscArgument(0.5f), "0.5"},
        {OscArgument(1.0f), "1"},
        {OscArgument(0.1f), "0.1"},
        {OscArgument(1234567.0f), "1234567.000000"},
        {OscArgument(-2.25), "-2.25"},
        {OscArgument(std::numeric_limits<float>::infinity()), "inf"},
        {OscArgument(String("hi there")), "\"hi there\""},
        {OscArgument(String("say \"hi\"")), "\"say  hi \""},
        {OscArgument(String("a\nb")), "\"a\\nb\""},
        {OscArgument(String("")), "\"\""},
        {OscArgument(true), "1"},
        {OscArgument(false), "0"},
        {OscArgument(blob), ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.argument.ToString().ToStdString(), c.text) << c.text;
}

// The short form of six significant digits loses most floats: 0.0000001 printed
// as 0.000000 and pi as 3.14159. The text now carries as many digits as the
// value needs, and keeps the short form wherever that already reads back.
TEST(OscArgument, EveryFinitePrintedFloatReadsBackAsTheSameFloat)
{
    EXPECT_EQ(OscArgument(0.0000001f).ToString().ToStdString(), "1e-07");
    EXPECT_EQ(OscArgument(3.14159274f).ToString().ToStdString(), "3.1415927");

    int checked = 0;
    // A stride of 40009 over every 32-bit pattern samples about 107000 floats across both signs,
    // subnormals included. Patterns that decode to infinity or NaN are skipped.
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 40009) {
        float const value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isfinite(value))
            continue;
        String const text = OscArgument(value).ToString();
        OscArgument const back = readBack(text);
        // The read-back value is narrowed to float before comparing. ASSERT stops at the first
        // mismatch so one faulty printer does not flood the log.
        ASSERT_EQ(static_cast<float>(numberOf(back)), value) << text << " (bits " << bits << ")";
        ++checked;
    }
    // Adds the extremes the stride may miss: the largest and lowest finite floats, the smallest
    // normal and subnormal, 2^24 where consecutive integers stop being exact, a value above the
    // 32-bit signed range, and negative zero.
    for (float const value : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                              std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 16777216.0f,
                              3e9f, -0.0f})
        EXPECT_EQ(static_cast<float>(numberOf(readBack(OscArgument(value).ToString()))), value) << value;
    EXPECT_GT(checked, 100000);
}

// Whole numbers beyond 32 bits used to read back as 0 (or as a rounded float):
// they are 64-bit arguments now, exact to the last digit.
TEST(OscArgument, WholeNumbersKeepTheirWidthThroughText)
{
    // Values at and just past the 32-bit signed limits must pick 'i' or 'h'. 9007199254740993 is
    // 2^53 + 1, which no double holds, so reading it back exactly shows the digits never passed
    // through a double.
    struct {
        long long value;
        char type;
    } const cases[] = {
        {2147483647LL, 'i'},
        {-2147483648LL, 'i'},
        {2147483648LL, 'h'},
        {-3000000000LL, 'h'},
        {std::numeric_limits<long long>::max(), 'h'},
        {std::numeric_limits<long long>::min(), 'h'},
        {9007199254740993LL, 'h'},
    };
    for (auto const& c : cases) {
        OscArgument const back = readBack(OscArgument(c.value).ToString());
        EXPECT_EQ(back.GetType(), c.type) << c.value;
        EXPECT_EQ(back.GetType() == 'i' ? back.GetInt32() : back.GetInt64(), c.value);
    }
}

TEST(OscArgument, ReadsAsNumberAndAsTruthValue)
{
    struct Case {
        OscArgument argument;
        double number;
        bool truth;
    };
    // 0.5 reads as false while 0.99999999 reads as true. Booleans and strings read as the number
    // 0, and even the string "1" is false.
    Case const cases[] = {
        {OscArgument(2), 2.0, true},
        {OscArgument(0), 0.0, false},
        {OscArgument(-5ll), -5.0, true},
        {OscArgument(0.5f), 0.5, false},
        {OscArgument(1.0f), 1.0, true},
        {OscArgument(0.99999999), 0.99999999, true},
        {OscArgument(true), 0.0, true},
        {OscArgument(false), 0.0, false},
        {OscArgument(kvx::String("1")), 0.0, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.argument.GetAsNumber(), c.number) << c.argument.ToString();
        EXPECT_EQ(c.argument.GetAsTruthValue(), c.truth) << c.argument.ToString();
    }
}
