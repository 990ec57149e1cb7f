/*
 * Checks how a PeakProcessor with transient preservation weights bins across two frames. Each case
 * builds a processor from its relaxation setting, analyses two cosines, marks both peak bins and
 * calls prepareTransientRemix. It then calls endRemixedFrame and prepares again with only one bin
 * marked, or none, so the second call shows how the unmarked bin's weight carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PeakFrameRig.h"

namespace {

using qvx_test::PeakFrameRig;

// Relaxation and restart marks: W decays by the relaxation time, is 1 in a
// marked region, and is cleared at once without relaxation or with force-relax.
TEST(PeakTransientRemixTest, WeightsFollowRelaxationAndMarks)
{
    struct Case {
        char const* relax;
        bool force;
        bool relaxation;
    } const cases[] = {{"0", false, true}, {"-5", false, false}, {"100", false, true}, {"100", true, true}};
    for (Case const& c : cases) {
        PeakFrameRig r(256, 256);
        auto& p = r.rig.globals.analyseur[0];
        p.transientPreserve = 1;
        p.tdRelax = c.relax;
        p.tdForceRelax = c.force;
        PeakProcessor proc(&r.rig.globals, p, 0, 0);
        proc.setSize(256, 44100.0);
        // The table maps overlap 0 to factor 1 and overlap 10 to factor 2. Window 256 over hop 64
        // gives overlap 4, so the expected gain is 1 + (2 - 1) × 4 / 10 = 1.4.
        r.rig.globals.transientWeights[0][0] = {0.0f, 10.0f};
        r.rig.globals.transientWeights[0][1] = {1.0f, 2.0f};
        r.analyse([](int n) { return std::cos(0.5 * n) + std::cos(2.5 * n); }, [](int) { return true; });
        r.frame.mHop2 = 64;
        r.frame.mStretch.resize(1, 1.0);
        r.frame.mMapTimes.resize(1, 0.0);
        int const k = r.frame.mPeakPos[r.peakNear(0.5 * 256 / (2 * M_PI))];
        int const other = r.frame.mPeakPos[r.peakNear(2.5 * 256 / (2 * M_PI))];
        r.frame.mBinMask.resize(129);
        r.frame.mBinMask[k] = true;
        r.frame.mBinMask[other] = true;
        r.frame.mInfoKind = 1;
        proc.prepareTransientRemix(&r.frame);
        EXPECT_NEAR(proc.transientGain(), 1.4f, 1e-5) << "overlap 256 / 64 = 4 between 1 and 2";
        // A negative relaxation string turns relaxation off: relaxTime reads -1 and no remix gains
        // are built.
        if (!c.relaxation) {
            EXPECT_EQ(proc.relaxTime(), -1.0f);
            EXPECT_TRUE(proc.remixGain().empty());
            continue;
        }
        EXPECT_EQ(proc.relaxWeight()[k], 1.0f) << c.relax;
        EXPECT_EQ(proc.remixGain()[k], 1.0f) << "no reference amplitude: the full weight";
        EXPECT_EQ(proc.relaxWeight()[other], 1.0f);
        proc.endRemixedFrame(&r.frame);
        r.frame.mBinMask[k] = c.force;
        for (int j = 0; j < 129; ++j)
            if (j != k)
                r.frame.mBinMask[j] = false;
        // Without force the mask is emptied altogether, so the second preparation sees no marked
        // bin.
        if (!c.force)
            r.frame.mBinMask.clear();
        proc.prepareTransientRemix(&r.frame);
        // With relaxation 100 and no force, the other bin decays by exp(-64 / (0.1 × 44100)) ≈
        // 0.9856, one hop over 100 ms. Relaxation 0 or forced relaxation clears it to 0.
        float const decayed = std::string(c.relax) == "100" && !c.force ? std::exp(64 * -1000.0f / (100 * 44100.0f)) : 0.0f;
        EXPECT_NEAR(proc.relaxWeight()[other], decayed, 1e-6) << c.relax << (c.force ? " forced" : "");
    }
}

} // namespace
