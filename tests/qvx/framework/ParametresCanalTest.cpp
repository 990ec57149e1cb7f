/*
 * Checks that the per-channel parameter defaults depend on the input index, and the marker that
 * unset begin and end times hold.
 */
#include "framework/ParametresCanal.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// 2^62, the unset marker in samples; as a double it is exactly 4611686018427387904.0, the value
// the seconds fields hold.
constexpr std::int64_t kUnset = std::int64_t{1} << 62;

TEST(ParametresCanalTest, DefaultsDependOnTheInput)
{
    struct Case {
        int input;
        char const* fileName;
        int windowSamples;
    };
    // Input 0 reads "stdin" with a 1024-sample window; other inputs get no file name and a zero
    // window.
    for (Case const& c : {Case{0, "stdin", 1024}, Case{1, nullptr, 0}}) {
        SCOPED_TRACE(c.input);
        ParametresCanal p(c.input);
        EXPECT_STREQ(p.fileName, c.fileName);
        EXPECT_EQ(p.windowSamples, c.windowSamples);
        EXPECT_EQ(p.inputIndex, c.input);
        EXPECT_EQ(p.type, "num");
        EXPECT_EQ(p.channelWindowType, "num");
        EXPECT_TRUE(p.channelType.empty());
        EXPECT_EQ(p.shiftSamples, 32.0);
        EXPECT_EQ(p.rParam, -1.0);
        EXPECT_TRUE(p.framingFlag && p.defaultShift && p.uFlag);
        EXPECT_EQ(p.parallelOverlap, 1);
        EXPECT_EQ(p.inputModules, nullptr);
    }
}

TEST(ParametresCanalTest, UnsetTimesHoldTheMarkerInBothFields)
{
    ParametresCanal p(0);
    EXPECT_EQ(p.beginSamples, kUnset);
    EXPECT_EQ(p.endSamples, kUnset);
    EXPECT_EQ(p.beginSec, 4611686018427387904.0);
    EXPECT_EQ(p.endSec, 4611686018427387904.0);
}

} // namespace
