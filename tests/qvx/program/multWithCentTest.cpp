#include "program/multWithCent.h"

#include <gtest/gtest.h>

namespace {

TEST(multWithCentTest, MaximumOfDilationTimesTranspositionTakesTheRightSideOfAJump)
{
    BreakPointDesc d;
    d.initBP(BP_DILATION, 2.0);
    BPF& cents = d[BP_TRANSPOSITION];
    cents.clear();
    for (auto [t, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1200.0}, {2.0, 1200.0}})
        cents.push_back(t, v);
    EXPECT_EQ(d.readBPmaxval(BP_DILATION, BP_TRANSPOSITION, multWithCent<double>()), 4.0);
    // a fall of an octave leaves the dilation itself as the largest value
    cents.clear();
    for (auto [t, v] : {std::pair{0.0, 0.0}, {1.0, -1200.0}})
        cents.push_back(t, v);
    EXPECT_EQ(d.readBPmaxval(BP_DILATION, BP_TRANSPOSITION, multWithCent<double>()), 2.0);
}

} // namespace
