/*
 * Checks a set of breakpoint functions indexed by BPTypeE. Each starts as one point at time 0 with
 * a per-type default, alongside a start and end time that bound the window where the extreme-value
 * readers look. Tests cover the defaults and show that refilling and evaluating within twenty
 * points allocates nothing. They also cover minimum and maximum over the window for one type or
 * for two types combined by a caller's function, the smallest window value within reach of a time,
 * and the printed transposition summary.
 */
#include "grelm/BreakPointDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AllocationCounter.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"

namespace {

using qvx_test::thrownText;

TEST(BreakPointDesc, StartsWithTheDefaults)
{
    BreakPointDesc d;
    // Expected default values, listed in BPTypeE order.
    double const defaults[] = {0, 0, 0, 1, -1, -1, 512};
    for (int type = 0; type < BP_NUM_TYPES; ++type) {
        BPF const& f = d[static_cast<BPTypeE>(type)];
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f.front().time, 0.0);
        EXPECT_EQ(f.front().value, defaults[type]);
        // Each function starts with 20 nodes, which the next test relies on to refill without
        // allocating.
        EXPECT_EQ(f.nodes(), 20u);
    }
    EXPECT_EQ(d.readBPminval(BP_DILATION), 1.0);
    EXPECT_EQ(d.readBPmaxval(BP_ANALYSIS_WINDOW), -1.0);
    EXPECT_EQ(d.mStartTime, -4.611686018427388e18);
    EXPECT_EQ(d.mEndTime, 4.611686018427388e18);
}

TEST(BreakPointDesc, RefillingUpToTwentyPointsAllocatesNothing)
{
    BreakPointDesc d;
    // Counts allocations from here on: resetting every type, restoring defaults, and three refills
    // of 20 points with evaluations on both sides must all fit in the existing nodes.
    testing_support::AllocationCounter counter;
    for (int type = 0; type < BP_NUM_TYPES; ++type)
        d.initBP(static_cast<BPTypeE>(type), 3.0);
    d.initBPdefaults();
    for (int round = 0; round < 3; ++round) {
        BPF& f = d[BP_TRANSPOSITION];
        f.clear();
        for (int i = 0; i < 20; ++i)
            f.push_back(i, i * 10.0);
        for (int i = 0; i < 40; ++i)
            f(i * 0.5, i % 2 == 0);
    }
    d.readBPminval(BP_TRANSPOSITION);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(d[BP_TRANSPOSITION].size(), 20u);
}

TEST(BreakPointDesc, ExtremesOverTheWindow)
{
    BreakPointDesc d;
    BPF& f = d[BP_TRANSPOSITION];
    f.clear();
    // The two points at time 2 form a jump from 300 down to 0.
    for (auto [t, v] : {std::pair{0.0, 100.0}, {1.0, -50.0}, {2.0, 300.0}, {2.0, 0.0}, {5.0, 10.0}})
        f.push_back(t, v);
    EXPECT_EQ(d.readBPminval(BP_TRANSPOSITION), -50.0);
    EXPECT_EQ(d.readBPmaxval(BP_TRANSPOSITION), 300.0);
    // With the window from 1.5 to 4, the minimum is the right side of the jump (0) and the maximum
    // its left side (300).
    d.mStartTime = 1.5;
    d.mEndTime = 4.0;
    EXPECT_EQ(d.readBPminval(BP_TRANSPOSITION), 0.0);
    EXPECT_EQ(d.readBPmaxval(BP_TRANSPOSITION), 300.0);
    d.mStartTime = 2.5;
    // at 2.5 and, from the left, at 4.0: both on the line from (2, 0) to (5, 10)
    EXPECT_DOUBLE_EQ(d.readBPmaxval(BP_TRANSPOSITION), 20.0 / 3.0);

    // An empty function makes readBPminval throw InternalError instead of returning a value.
    f.clear();
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { d.readBPminval(BP_TRANSPOSITION); }),
              "Quavix::InternalError::readBPminval(BPTypeE type)called for empty BPF type");
}

TEST(BreakPointDesc, ExtremesOfTwoCombinedTypes)
{
    BreakPointDesc d;
    BPF& a = d[BP_TRANSPOSITION];
    BPF& b = d[BP_TRANSPOSITION_NC];
    a.clear();
    b.clear();
    for (auto [t, v] : {std::pair{0.0, 0.0}, {1.0, 100.0}, {1.0, 400.0}, {2.0, 0.0}})
        a.push_back(t, v);
    for (auto [t, v] : {std::pair{0.0, 50.0}, {1.5, -50.0}})
        b.push_back(t, v);
    // The combining function receives one value from each type at the same time and returns the
    // value to compare.
    std::plus<float> plus;
    // at the jump of a, the larger side (400) meets b at 1 (50 - 100/1.5)
    EXPECT_FLOAT_EQ(d.readBPmaxval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus), 400.0f + (50.0f - 100.0f / 1.5f));
    // The minimum is at time 2, where a is 0 and b is held at -50 past its last point, giving -50.
    EXPECT_FLOAT_EQ(d.readBPminval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus), -50.0f);
    b.clear();
    // With b empty the message names the second type.
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { d.readBPmaxval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus); })
                  .find("called for empty BPF type2"),
              std::string::npos);
    // the jump case: dilation 2 over a transposition that jumps by an octave
    d.initBP(BP_DILATION, 2.0);
    a.clear();
    for (auto [t, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1200.0}, {2.0, 1200.0}})
        a.push_back(t, v);
    // Converts a factor and a transposition in cents to a factor: 1200 cents doubles it.
    auto withCent = [](double f, double cents) { return f * std::pow(2.0, cents / 1200.0); };
    // At and after the jump at time 1, dilation 2 times 2^(1200/1200) gives 4.
    EXPECT_EQ(d.readBPmaxval(BP_DILATION, BP_TRANSPOSITION, withCent), 4.0);
}

TEST(BreakPointDesc, SmallestWindowWithinReach)
{
    BreakPointDesc d;
    BPF& w = d[BP_ANALYSIS_WINDOW];
    w.clear();
    for (auto [t, v] : {std::pair{0.0, 0.1}, {1.0, 0.1}, {1.05, 0.02}, {2.0, 0.5}, {3.0, 0.5}})
        w.push_back(t, v);
    // forwards: from 0.5 the value 0.1 reaches no point; from 0.96 it reaches 1.0 and 1.05
    EXPECT_DOUBLE_EQ(d.readBPMinSegLen(BP_ANALYSIS_WINDOW, 0.5, 1.0, true), 0.1);
    EXPECT_DOUBLE_EQ(d.readBPMinSegLen(BP_ANALYSIS_WINDOW, 0.96, 1.0, true), 0.02);
    // backwards from 2.5: 0.5 / 1 reaches 2.0 only; 0.5 / 0.25 reaches 0.5, past 1.05
    EXPECT_DOUBLE_EQ(d.readBPMinSegLen(BP_ANALYSIS_WINDOW, 2.5, 1.0, false), 0.5);
    EXPECT_DOUBLE_EQ(d.readBPMinSegLen(BP_ANALYSIS_WINDOW, 2.5, 0.25, false), 0.02);
    // after the last point the walk starts there
    EXPECT_DOUBLE_EQ(d.readBPMinSegLen(BP_ANALYSIS_WINDOW, 9.0, 0.1, false), 0.5);
    EXPECT_DOUBLE_EQ(d.readBPMinSegLen(BP_ANALYSIS_WINDOW, 9.0, 0.05, false), 0.02);
}

TEST(BreakPointDesc, PrintsTheTranspositionSettings)
{
    // The printed lines come from the catalogue, so it must be loaded before printing.
    qvx_test::loadBuiltCatalogue();
    BreakPointDesc d;
    // A point (1,200) after the default (0,0) gives a transposition range of 0 to 200 cents; the
    // transposition of type NC keeps its default of 0.
    d[BP_TRANSPOSITION].push_back(1, 200);
    qvx_test::MessageCapture capture;
    Print_Transposition_Params(TRANSP_FREQ, &d);
    std::string const out = capture.output();
    EXPECT_NE(out.find("frequency domain"), std::string::npos) << out;
    EXPECT_NE(out.find("0.000000 to 200.000000 cents"), std::string::npos) << out;
    EXPECT_NE(out.find("transposition (-transnc)       : 0.000000 cents"), std::string::npos) << out;
}

} // namespace
