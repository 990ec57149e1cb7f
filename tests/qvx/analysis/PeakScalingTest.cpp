#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PeakFrameRig.h"

namespace {

using qvx_test::PeakFrameRig;

// Amplitude scaling by class: noise takes gn, a full sinusoid gs, a bin of
// class 21 (42 gn + 21 gs) / 63; bins above the cut-off's region stay.
TEST(PeakScalingTest, ClassGainsScaleAmplitudes)
{
    PeakFrameRig r(256, 256);
    r.analyse([](int n) { return std::cos(0.4 * n) + 0.5 * std::cos(2.0 * n); }, [](int) { return false; });
    r.frame.mBinClass[10] = 63;
    r.frame.mBinClass[11] = 21;
    std::vector<float> before = qvx_test::copyOf(r.frame.mAmp);
    grelm::Container::GrelmVector<float> phases;
    float const gs = 0.25f, gn = 2.0f;
    r.proc.scalePeaks(&r.frame, 0, true, gs, gn, false, 44100.0, phases, nullptr);
    EXPECT_FLOAT_EQ(r.frame.mAmp[10], before[10] * gs);
    EXPECT_FLOAT_EQ(r.frame.mAmp[11], before[11] * (42 * gn + 21 * gs) / 63);
    EXPECT_FLOAT_EQ(r.frame.mAmp[12], before[12] * gn);
    EXPECT_EQ(phases.size(), 129) << "the phase memory takes the frame's phases";
    // A cut-off below the second tone stops after the region of the first peak above it.
    PeakFrameRig low(256, 256);
    low.analyse([](int n) { return std::cos(0.4 * n) + 0.5 * std::cos(2.0 * n); }, [](int) { return false; });
    std::vector<float> b2 = qvx_test::copyOf(low.frame.mAmp);
    low.proc.scalePeaks(&low.frame, 0, true, gs, gn, false, 2000.0, phases, nullptr);
    EXPECT_FLOAT_EQ(low.frame.mAmp[1], b2[1] * gn);
    EXPECT_FLOAT_EQ(low.frame.mAmp[120], b2[120]);
    // No remix gains and no transients: nothing changes, not even the phase memory.
    PeakFrameRig idle(256, 256);
    idle.analyse([](int n) { return std::cos(0.4 * n); }, [](int) { return true; });
    grelm::Container::GrelmVector<float> untouched;
    idle.proc.scalePeaks(&idle.frame, 0, false, 1.0f, 1.0f, false, 44100.0, untouched, nullptr);
    EXPECT_TRUE(untouched.empty());
}

// The resolved remix with unit gains rebuilds each modelled region as it was.
TEST(PeakScalingTest, ResolvedRemixWithUnitGainsKeepsTheFrame)
{
    PeakFrameRig r(512, 1024);
    r.analyse([](int n) { return std::cos(0.31 * n + 0.2) + 0.2 * std::cos(1.3 * n); }, [](int) { return true; });
    std::vector<float> const amp = qvx_test::copyOf(r.frame.mAmp), pha = qvx_test::copyOf(r.frame.mPha);
    r.frame.mNoUnwrap = true;
    grelm::Container::GrelmVector<float> phases, changes(513, 1.0f);
    r.proc.scalePeaks(&r.frame, 0, true, 1.0f, 1.0f, true, 44100.0, phases, &changes);
    int const k = r.frame.mPeakPos[r.peakNear(0.31 * 1024 / (2 * M_PI))];
    for (int j = k - 3; j <= k + 3; ++j) {
        EXPECT_NEAR(r.frame.mAmp[j], amp[j], 1e-4 * amp[k]) << j;
        EXPECT_NEAR(std::remainder(r.frame.mPha[j] - pha[j], 2 * M_PI), 0.0, 1e-3) << j;
    }
    // Silencing the sinusoids leaves the residual: the tone drops by 20 dB.
    PeakFrameRig quiet(512, 1024);
    quiet.analyse([](int n) { return std::cos(0.31 * n + 0.2); }, [](int) { return true; });
    quiet.proc.scalePeaks(&quiet.frame, 0, true, 0.0f, 1.0f, true, 44100.0, phases, nullptr);
    EXPECT_LT(20 * std::log10(quiet.frame.mAmp[k] / amp[k]), -20.0);
}

} // namespace
