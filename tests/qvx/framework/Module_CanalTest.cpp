/*
 * Checks how a Canal_Num_Mem channel fed from memory picks its hop, segment stretch and
 * transposition from the break-point functions, and where its steps end. MemoryInputRun holds the
 * globals; tests change osControl, breakPointDesc or canal parameters before build(), then call
 * run(true) on channel 0 and read mHop, mTimes, mStretch and mTransp. Further tests cover
 * window-length rounding, the static mean helpers and a second channel that follows the first.
 */
#include "framework/Module_Canal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "BuiltCatalogue.h"
#include "MemoryInputRun.h"
#include "ThrownMessage.h"
#include "framework/Canal_Num_Mem.h"

namespace {

using qvx_test::MemoryInputRun;

class Module_CanalTest : public testing::Test {
protected:
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }

    // A mono input with windows of 1024 samples, synthesis oversampling 6 and analysis oversampling 8.
    static std::unique_ptr<MemoryInputRun> input(double stretch, double cents, int mode)
    {
        auto run = std::make_unique<MemoryInputRun>(1, 1024, 44100.0);
        run->g.osControl.synOversampling = 6;
        // Constant stretch and transposition, in cents, for the whole run.
        run->g.breakPointDesc.initBP(BP_DILATION, stretch);
        run->g.breakPointDesc.initBP(BP_TRANSPOSITION, cents);
        run->g.analyseur[0].transpositionMode = mode;
        run->build();
        return run;
    }
};

// hop = M / max(s * A, B), with the transposition p counted in when it is
// done by resampling: always in mode 0, in mode 1 when it does not raise the pitch.
TEST_F(Module_CanalTest, TheHopKeepsBothOversamplings)
{
    // Worked cases: at s = 3 with no transposition, max(3 * 6, 8) = 18 gives a hop of 1024/18.
    // Mode 0 at +1200 cents counts p = 2, giving max(2 * 6, 8) = 12. Mode 1 at +1200 leaves p out,
    // giving max(4 * 6, 8) = 24. Mode 2 leaves p out even when lowering. segmentStretch is s * p
    // whenever p counts.
    struct Case {
        double stretch;
        double cents;
        int mode;
        double hop;
        double segmentStretch;
    } const cases[] = {
        {0.5, 0, 0, 128, 0.5},
        {1.0, 0, 0, 128, 1.0},
        {3.0, 0, 0, 1024.0 / 18, 3.0},
        {1.0, 1200, 0, 1024.0 / 12, 2.0},
        {3.0, -1200, 0, 1024.0 / 9, 1.5},
        {4.0, 1200, 1, 1024.0 / 24, 4.0},
        {4.0, -1200, 1, 1024.0 / 12, 2.0},
        {4.0, 0, 1, 1024.0 / 24, 4.0},
        {4.0, -1200, 2, 1024.0 / 24, 4.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "s " << c.stretch << " cents " << c.cents << " mode " << c.mode);
        auto run = input(c.stretch, c.cents, c.mode);
        Canal_Num_Mem& in = run->channel(0);
        in.run(true);
        EXPECT_DOUBLE_EQ(in.mHop, c.hop);
        ASSERT_EQ(in.mStretch.size(), 1);
        EXPECT_DOUBLE_EQ(in.mStretch[0], c.segmentStretch);
        // mTransp is the transposition as a ratio, 2^(cents/1200).
        EXPECT_DOUBLE_EQ(in.mTransp[0], std::exp2(c.cents / 1200));
    }
}

TEST_F(Module_CanalTest, NinetyStepsAtStretchThreeAdvanceTheTimeMapByTheirSum)
{
    auto run = input(3.0, 0, 0);
    Canal_Num_Mem& in = run->channel(0);
    double const start = in.mMapPos;
    for (int i = 0; i < 90; ++i)
        in.run(true);
    // At stretch 3 each step is 1024/18 ≈ 56.9, and 90 of them sum to 5120.
    EXPECT_NEAR(in.mMapPos - start, 5120.0, 1.0);
}

TEST_F(Module_CanalTest, AStepAcrossAStretchChangeTakesTheMeanOverIt)
{
    auto run = std::make_unique<MemoryInputRun>(1, 1024, 1000.0);
    run->g.osControl.synOversampling = 6;
    // Stretch is 1 up to 0.1 s, then ramps to 5 at 0.2 s; at 1000 Hz a 128-sample step can span
    // the change.
    BPF& stretch = run->g.breakPointDesc[BP_DILATION];
    stretch.clear();
    stretch.push_back(0.0, 1.0);
    stretch.push_back(0.1, 1.0);
    stretch.push_back(0.2, 5.0);
    run->build();
    Canal_Num_Mem& in = run->channel(0);
    for (int i = 0; i < 6; ++i) {
        in.run(true);
        // Each step h satisfies h ~ M / max(A * mean stretch over the step, B).
        double const t0 = in.mTimes[0] / 1000.0;
        double const t1 = in.mTimes.back() / 1000.0;
        // The mean over the step is estimated from the stretch at its two ends.
        double const mean = (stretch(t0, false) + stretch(t1, true)) / 2;
        double const hNew = 1024.0 / std::max(6 * mean, 8.0);
        // The tolerance, h/24 capped at one sample, allows for the channel's own averaging
        // differing from the two-point estimate.
        EXPECT_NEAR(in.mHop, hNew, std::min(hNew / 24, 1.0) + 1e-9) << "step " << i;
    }
}

TEST_F(Module_CanalTest, WithLockingASegmentEndsAtTheNextBreakPoint)
{
    MemoryInputRun run(1, 1024, 1000.0);
    // With phase sync on, a step may not run past a transposition break point.
    run.g.canal[0].phaseSyncChannels = true;
    BPF& transposition = run.g.breakPointDesc[BP_TRANSPOSITION];
    transposition.clear();
    transposition.push_back(0.0, 0.0);
    transposition.push_back(0.1, 0.0);
    transposition.push_back(10.0, 0.0);
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    in.run(true);
    // At 1000 Hz the break point at 0.1 s is sample 100, so the first step is cut from 128 to 100
    // and ends on it.
    EXPECT_EQ(in.mTimes.back(), 100.0);
    EXPECT_EQ(in.mHop, 100.0);
    EXPECT_TRUE(in.mAtBreakPoint);
    in.run(true);
    // The next step starts just after sample 100 with the full 1024/8 = 128 hop.
    EXPECT_GT(in.mTimes[0], 100.0);
    EXPECT_NEAR(in.mTimes[0], 100.0, 1e-9);
    EXPECT_NEAR(in.mHop, 128.0, 1e-9);
    EXPECT_EQ(in.mNextBreakPoint, 10.0);
    // The points passed are dropped.
    EXPECT_EQ(transposition.size(), 2u);
    // Past the last break point there is no next time to report.
    EXPECT_EQ(in.getNextBPFTime(20.0, true, false), Module_Canal::kUndeterminedTime);
}

TEST_F(Module_CanalTest, TwoSubSegmentsStepEachOnItsOwn)
{
    MemoryInputRun run(1, 1024, 1000.0);
    // Two parallel sub-segments split each 128-sample step into two stretches of 64.
    run.g.canal[0].parallelOverlap = 2;
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    in.run(true);
    ASSERT_EQ(in.mTimes.size(), 3);
    EXPECT_EQ(in.mStretch.size(), 2);
    EXPECT_EQ(in.mTimes[1] - in.mTimes[0], 64.0);
    EXPECT_EQ(in.mHop, 128.0);
}

TEST_F(Module_CanalTest, WindowLengthsRoundToTheNearestAvailableTheEarlierOnATie)
{
    // The analysis window follows a BPF from 0.064 s to 1.024 s over one second.
    MemoryInputRun run(1, 0, 1000.0);
    BPF& window = run.g.breakPointDesc[BP_ANALYSIS_WINDOW];
    window.clear();
    window.push_back(0.0, 0.064);
    window.push_back(1.0, 1.024);
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    auto const& sizes = run.g.windowSizes[0];
    ASSERT_GE(sizes.size(), 3);
    int const a = sizes[1];
    int const b = sizes[2];
    ASSERT_EQ((a + b) % 2, 0);
    // Maps a length in samples at 1000 Hz to the BPF time at which the window BPF reaches that
    // length.
    auto at = [&](double samples) { return (samples / 1000.0 - 0.064) / (1.024 - 0.064); };
    // Exactly midway between sizes a and b rounds down to a; one sample above goes to b.
    EXPECT_EQ(in.getWindowLength(at((a + b) / 2)), a);
    EXPECT_EQ(in.getWindowLength(at((a + b) / 2 + 1)), b);
    EXPECT_EQ(in.getWindowLength(at(a + 1)), a);

    // Clearing the size list makes getWindowLength throw instead of returning a length.
    run.g.windowSizes[0].clear();
    EXPECT_THAT(testing_support::thrownMessage([&] { in.getWindowLength(0.5); }),
                testing::EndsWith("min/max_elem called for empty expression \n"));
}

TEST_F(Module_CanalTest, MeanValuesOverASegment)
{
    using V = Module_Canal::Vector;
    auto vec = [](std::initializer_list<double> xs) {
        V v;
        for (double x : xs)
            v.push_back(x);
        return v;
    };
    // getMeanDilate is a reciprocal mean. One point of 4 gives 0.25. Pairs (1, 3) and (3, 1) each
    // average 2, giving 1/2. A zero-length span uses its first value, 1.
    EXPECT_EQ(Module_Canal::getMeanDilate(vec({0}), vec({4})), 0.25);
    EXPECT_EQ(Module_Canal::getMeanDilate(vec({0, 10}), vec({2, 2})), 0.5);
    EXPECT_DOUBLE_EQ(Module_Canal::getMeanDilate(vec({0, 10, 30}), vec({1, 3, 1})), (0.5 * 10 + 0.5 * 20) / 30);
    EXPECT_EQ(Module_Canal::getMeanDilate(vec({5, 5}), vec({1, 2})), 1.0);
    // getMeanPL is a time-weighted trapezoid mean: pairs averaging 2 give (4*10 + 4*20)/60 = 2.
    // Empty input gives 0, one point gives its value, and zero total time gives the plain average,
    // 3.
    EXPECT_EQ(Module_Canal::getMeanPL(vec({}), vec({})), 0.0);
    EXPECT_EQ(Module_Canal::getMeanPL(vec({3}), vec({7})), 7.0);
    EXPECT_DOUBLE_EQ(Module_Canal::getMeanPL(vec({0, 10, 30}), vec({1, 3, 1})), (4.0 * 10 + 4.0 * 20) / 60);
    EXPECT_EQ(Module_Canal::getMeanPL(vec({2, 2, 2}), vec({1, 3, 5})), 3.0);
}

TEST_F(Module_CanalTest, TheSecondTrackFollowsTheFirst)
{
    // For each mixer type a second num-mem channel (index 1) runs beside the first; its hop must
    // equal the master's, while its step times match only under 0x300.
    for (int mixer : {0x300, 0x302}) {
        SCOPED_TRACE(mixer);
        MemoryInputRun run(1, 1024, 1000.0);
        run.g.parametres.mixerType = mixer;
        run.g.breakPointDesc.initBP(BP_DILATION, 2.0);
        ParametresCanal& second = run.g.canal[1];
        second.channelType = "num-mem";
        second.rParam = 1000.0;
        second.windowSamples = 512;
        run.build(0);
        // Built by hand after build(0) and kept in run.owned so it lives as long as the run.
        Canal_Num_Mem* slave = new_canal_num_mem(&run.g, &second, 0, 1);
        run.owned.push_back(slave);
        Canal_Num_Mem& master = run.channel(0);
        master.run(true);
        slave->run(true);
        EXPECT_EQ(slave->mHop, master.mHop);
        EXPECT_EQ(slave->mTimes.size() == master.mTimes.size() && slave->mTimes[1] == master.mTimes[1],
                  mixer == 0x300);
    }
}

} // namespace
