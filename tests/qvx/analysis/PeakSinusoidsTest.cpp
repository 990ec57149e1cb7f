#include <gtest/gtest.h>

#include <cmath>

#include "PeakFrameRig.h"
#include "analysis/PeakModel.h"

namespace {

using qvx_test::PeakFrameRig;

// The largest residual over the tone's region against the tone's peak, in dB.
double residualBelowPeak(PeakFrameRig& r, int i)
{
    auto const& f = r.frame;
    int const lo = f.mPeakBounds[i], hi = f.mPeakBounds[i + 1] - 1;
    double peak = 0, rest = 0;
    for (int j = lo; j <= hi; ++j) {
        peak = std::max(peak, double(std::hypot(f.mCplx[j].re, f.mCplx[j].im)));
        rest = std::max(rest, double(std::hypot(f.mCplxAux2[j].re, f.mCplxAux2[j].im)));
    }
    return 20 * std::log10(rest / peak);
}

// A clean sinusoid is removed from the residual both when it is estimated
// by interpolation and when its estimate falls back to its bin's values.
TEST(PeakSinusoidsTest, CleanSinusoidLeavesLittleResidual)
{
    for (bool fallback : {false, true}) {
        PeakFrameRig r(1024, 1024);
        double const bin = fallback ? 100.0 : 100.3;
        r.analyse([&](int n) { return 0.5 * std::cos(2 * M_PI * bin * (n - 511.5) / 1024 + 0.7); },
                  [](int) { return true; });
        int const i = r.peakNear(bin);
        int const k = r.frame.mPeakPos[i];
        if (fallback) {
            // A low left neighbour forces the fallback; the energy it loses moves
            // one bin further out so that the lobe's energy is unchanged.
            float const a = r.frame.mAmp[k - 1], b = 0.05f * r.frame.mAmp[k];
            r.frame.mAmp[k - 1] = b;
            r.frame.mAmp[k - 2] = std::sqrt(r.frame.mAmp[k - 2] * r.frame.mAmp[k - 2] + a * a - b * b);
        }
        r.proc.extractSinusoidalParameters(&r.frame, r.est, {nullptr, 0});
        EXPECT_LT(residualBelowPeak(r, i), -24.0) << (fallback ? "fallback" : "interpolated");
        EXPECT_NEAR(r.frame.mPeakVal1[i] * 1024, bin, 0.02);
        EXPECT_NEAR(r.frame.mPeakVal2[i], 0.5 * 512 / 2 * 1.0, 0.5 * 512 / 2 * 0.06) << "a sum(w) / 2";
    }
}

TEST(PeakSinusoidsTest, UnmodelledPeaksStayInTheResidual)
{
    PeakFrameRig r(512, 512);
    r.analyse([](int n) { return std::cos(0.3 * n) + 0.5 * std::cos(1.1 * n); },
              [](int bin) { return bin < 60; });
    grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl> excluded(257);
    r.proc.extractSinusoidalParameters(&r.frame, r.est, {excluded.data(), excluded.size()});
    int const high = r.peakNear(1.1 * 512 / (2 * M_PI));
    int const k = r.frame.mPeakPos[high];
    EXPECT_EQ(r.frame.mPeakVal2[high], 0.0);
    EXPECT_GT(r.frame.mPeakVal1[high], 0.0) << "its frequency is still stored";
    EXPECT_EQ(r.frame.mCplxAux2[k].re, r.frame.mCplx[k].re);
    EXPECT_EQ(r.frame.mCplxAux1[k].re, 0.0f);
    // Flagging the modelled peak keeps it out of the model too.
    int const low = r.peakNear(0.3 * 512 / (2 * M_PI));
    excluded[r.frame.mPeakPos[low]] = true;
    r.proc.extractSinusoidalParameters(&r.frame, r.est, {excluded.data(), excluded.size()});
    EXPECT_EQ(r.frame.mPeakVal2[low], 0.0);
}

TEST(PeakSinusoidsTest, EstimateOutsideItsRegionIsRepaired)
{
    PeakFrameRig r(512, 512);
    r.analyse([](int n) { return std::cos(0.3 * n); }, [](int) { return true; });
    int const i = r.peakNear(0.3 * 512 / (2 * M_PI));
    int const k = r.frame.mPeakPos[i];
    double f = (r.frame.mPeakBounds[i + 1] + 3) / 512.0, ph = 0, slope = 1;
    EXPECT_TRUE(r.proc.fixSinParFreq(&r.frame, true, i, f, ph, slope)) << "the peak's own bin is accepted";
    EXPECT_DOUBLE_EQ(f, r.frame.mFreq[k] / 44100.0);
    EXPECT_EQ(slope, 0.0);
    EXPECT_NEAR(ph, r.frame.mPha[k], 1e-6);
    double inside = (k + 0.2) / 512.0;
    EXPECT_FALSE(r.proc.fixSinParFreq(&r.frame, false, i, inside, ph, slope)) << "kept, not real";
    EXPECT_DOUBLE_EQ(inside, (k + 0.2) / 512.0);
}

// A model peak is zero beyond N/4 - 1 bins from its centre; a range wholly
// beyond that reach stays silent instead of being scaled by 0 / 0.
TEST(PeakSinusoidsTest, RebuiltPeakEndsAtTheTablesReach)
{
    PeakFrameRig r(64, 64);
    r.analyse([](int n) { return std::cos(0.9 * n); }, [](int) { return true; });
    grelm::Container::GrelmVector<PeakProcessor::Cplx> out;
    qvx_internal::getCplxPeakForSlope(&r.frame, r.est, 10, 1, 31, out, 0.3, 0.0, 0.2, 100.0, 64, r.est->mWindowNorm);
    ASSERT_EQ(out.size(), 31);
    EXPECT_GT(std::hypot(out[9].re, out[9].im), 50.0f);
    for (int j = 10 + 64 / 4; j <= 31; ++j)
        EXPECT_EQ(out[j - 1].re, 0.0f) << "bin " << j;
    qvx_internal::getCplxPeakForSlope(&r.frame, r.est, 5, 25, 31, out, 0.3, 0.0, 0.2, 100.0, 64, r.est->mWindowNorm);
    for (int j = 0; j < out.size(); ++j)
        EXPECT_TRUE(out[j].re == 0.0f && out[j].im == 0.0f) << j;
}

} // namespace
