#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "PeakFrameRig.h"
#include "ThrownMessage.h"

namespace {

using qvx_test::PeakFrameRig;
using Cplx = PeakProcessor::Cplx;

PeakProcessor::Flags none() { return {nullptr, 0}; }

// Shifts the frame as the frequency-domain stage does: cleared output, DC
// in place, then the shifted spectrum.
void shift(PeakFrameRig& r, float f, float fp, float gn, float gs, bool resolved)
{
    // As the stage leaves the processor's output before a shift.
    auto& out = const_cast<PeakProcessor::Vector<Cplx>&>(r.proc.shiftedSpectrum());
    out.resize(r.N / 2 + 1);
    for (auto& v : out)
        v = Cplx();
    const_cast<PeakProcessor::Vector<Cplx>&>(r.proc.apfSpectrum()).resize(r.frame.mInfoCplx.size());
    out[0] = Cplx(r.frame.mCplx[0].re * gn, 0.0f);
    r.proc.shiftPeaksAS(&r.frame, r.est, f, fp, gn, gs, resolved, none());
}

// The output spectrum with each bin's content added at bin + map, as the
// synthesis frame places it.
std::vector<std::complex<double>> mapped(PeakFrameRig& r)
{
    int const half = r.N / 2;
    std::vector<std::complex<double>> s(half + 1);
    for (int k = 1; k <= half; ++k)
        s[k + r.frame.mInfoInts[k]] += std::complex<double>(r.proc.shiftedSpectrum()[k].re, r.proc.shiftedSpectrum()[k].im);
    return s;
}

TEST(PeakShiftingTest, UnitFactorLeavesTheFrame)
{
    PeakFrameRig r(512, 1024);
    r.analyse([](int n) { return std::cos(0.31 * n) + 0.3 * std::cos(0.9 * n + 1) + 0.1 * std::cos(2.2 * n); },
              [](int bin) { return bin < 300; });
    std::vector<float> freq = qvx_test::copyOf(r.frame.mFreq);
    std::vector<Cplx> X(r.frame.mCplx.begin(), r.frame.mCplx.end());
    shift(r, 1.0f, 1.0f, 1.0f, 1.0f, false);
    int const lo = r.frame.mPeakBounds[0], hi = r.frame.mPeakBounds[r.frame.mPeakBounds.size() - 1] - 1;
    double worst = 0, largest = 0;
    for (int k = lo; k <= hi; ++k) {
        EXPECT_EQ(r.frame.mInfoInts[k], 0) << k;
        EXPECT_NEAR(r.frame.mFreq[k], freq[k], 1e-3) << k;
        Cplx const d = r.proc.shiftedSpectrum()[k] - X[k];
        worst = std::max(worst, double(std::hypot(d.re, d.im)));
        largest = std::max(largest, double(std::hypot(X[k].re, X[k].im)));
    }
    EXPECT_LT(worst, 1e-5 * largest);
    EXPECT_EQ(r.frame.mInfoInts[0], 0);
    EXPECT_EQ(r.frame.mInfoInts[r.N / 2], 0) << "the last bin, claimed by no region, goes to itself";
}

// A sinusoid at bin 100.3 transposed by k semitones lies at 100.3 * 2^(k/12)
// once the bins are placed, at its level.
TEST(PeakShiftingTest, TransposedSinusoidLandsAtItsNewFrequency)
{
    for (int semitones : {-7, -1, 1, 7, 12}) {
        PeakFrameRig r(1024, 2048);
        double const bin = 100.3;
        r.analyse([&](int n) { return 0.25 * std::cos(2 * M_PI * bin * (n - 511.5) / 2048 + 0.4); },
                  [](int) { return true; });
        float const f = static_cast<float>(std::pow(2.0, semitones / 12.0));
        shift(r, f, f, 1.0f, 1.0f, false);
        auto const s = mapped(r);
        int k = 1;
        for (int j = 1; j < r.N / 2; ++j)
            if (std::abs(s[j]) > std::abs(s[k]))
                k = j;
        double freq, ph, amp, slope;
        r.est->getAbeSmithEst(std::log(std::abs(s[k - 1])), std::log(std::abs(s[k])), std::log(std::abs(s[k + 1])),
                              std::arg(s[k - 1]), std::arg(s[k]), std::arg(s[k + 1]), k, freq, ph, amp, slope);
        EXPECT_NEAR(freq * r.N, bin * f, 0.05) << semitones;
        double const expected = 0.25 * 512 / 2;  // a sum(w) / 2 for the Hann window of 1024
        EXPECT_NEAR(20 * std::log10(amp / expected), 0.0, 0.5) << semitones;
        int const peak = r.frame.mPeakPos[r.peakNear(bin)];
        EXPECT_NEAR(r.frame.mFreq[peak], bin * f * 44100 / 2048, 44100.0 / 2048 * 0.5) << semitones;
    }
}

// Tone and white noise: silencing the sinusoids removes the tone's peak and
// keeps the noise; with the resolved remix the residual under the tone takes
// the noise gain, otherwise the sinusoid's.
TEST(PeakShiftingTest, RemixSeparatesToneFromNoise)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> signal(1024);
    for (int n = 0; n < 1024; ++n)
        signal[n] = std::cos(2 * M_PI * 80.3 * n / 1024) + noise(random);
    for (bool resolved : {false, true}) {
        PeakFrameRig r(1024, 1024);
        r.analyse([&](int n) { return signal[n]; }, [](int bin) { return bin > 75 && bin < 85; });
        int const i = r.peakNear(80.3);
        int const k = r.frame.mPeakPos[i];
        int const lo = r.frame.mPeakBounds[i], hi = r.frame.mPeakBounds[i + 1] - 1;
        std::vector<Cplx> X(r.frame.mCplx.begin(), r.frame.mCplx.end());
        shift(r, 1.0f, 1.0f, 1.0f, 0.0f, resolved);
        auto level = [](Cplx v) { return 20 * std::log10(std::hypot(v.re, v.im)); };
        EXPECT_LT(level(r.proc.shiftedSpectrum()[k]), level(X[k]) - 20) << resolved;
        double before = 0, after = 0;
        for (int j = 200; j < 500; ++j) {
            before += X[j].re * X[j].re + X[j].im * X[j].im;
            after += r.proc.shiftedSpectrum()[j].re * r.proc.shiftedSpectrum()[j].re +
                     r.proc.shiftedSpectrum()[j].im * r.proc.shiftedSpectrum()[j].im;
        }
        EXPECT_NEAR(10 * std::log10(after / before), 0.0, 0.5) << "noise floor";
        double region = 0;
        for (int j = lo; j <= hi; ++j)
            region += std::hypot(r.proc.shiftedSpectrum()[j].re, r.proc.shiftedSpectrum()[j].im);
        if (resolved)
            EXPECT_GT(region, 0.0) << "the residual keeps the noise gain";
        else
            EXPECT_EQ(region, 0.0) << "the residual takes the sinusoid gain";
    }
}

TEST(PeakShiftingTest, PeaksPastNyquistAreDroppedAndPhaseLocksNarrowed)
{
    PeakFrameRig r(256, 256);
    r.analyse([](int n) { return std::cos(0.5 * n) + std::cos(2.6 * n); }, [](int) { return true; });
    for (auto& o : r.frame.mSyncOffset)
        o = 5;
    int const high = r.frame.mPeakPos[r.peakNear(2.6 * 256 / (2 * M_PI))];
    shift(r, 1.5f, 1.5f, 1.0f, 0.5f, false);
    EXPECT_EQ(r.frame.mInfoInts[high], 128 - high) << "a peak moved past Nyquist is not handled";
    // gs / gn = 0.5: offsets beyond trunc(3 N gs / (gn M)) = 1 are cleared.
    EXPECT_EQ(r.frame.mSyncOffset[10], 0);
    PeakFrameRig keep(256, 256);
    keep.analyse([](int n) { return std::cos(0.5 * n); }, [](int) { return true; });
    for (auto& o : keep.frame.mSyncOffset)
        o = 5;
    shift(keep, 1.0f, 1.0f, 1.0f, 0.7f, false);
    EXPECT_EQ(keep.frame.mSyncOffset[10], 5);
}

// Restart marks with a transient record: the region is interpolated by the
// fraction and turned by 2 pi f0 (f - 1) t with t the record's time in
// samples (the record holds seconds).
TEST(PeakShiftingTest, RestartRegionIsTurnedByItsTransientTime)
{
    PeakFrameRig r(256, 256);
    r.analyse([](int n) { return std::cos(2 * M_PI * 20.0 * (n - 127.5) / 256); }, [](int) { return true; });
    int const i = r.peakNear(20.0);
    int const k = r.frame.mPeakPos[i];
    r.frame.mBinMask.resize(129);
    r.frame.mBinMask[k] = true;
    r.frame.mInfoKind = 1;
    r.frame.mInfoValues.resize(4);
    r.frame.mInfoValues[1] = 0.001f;
    double const f0 = r.frame.mFreq[k] / 44100.0;
    float const f = 1.1f;
    shift(r, f, f, 1.0f, 1.0f, false);
    double const x = 256 * f0, q = std::nearbyint(f * x - x), rest = f * x - q - x;
    ASSERT_LT(std::fabs(rest), 1e-5);  // a whole-bin move leaves the region as it was, only turned
    double const theta = 2 * M_PI * f0 * (f - 1) * (0.001 * 44100);
    Cplx const v = r.proc.shiftedSpectrum()[k];
    std::complex<double> const expected = std::complex<double>(r.frame.mCplx[k].re, r.frame.mCplx[k].im) *
                                          std::polar(double(r.proc.transientGain()), theta);
    EXPECT_NEAR(v.re, expected.real(), 1e-3 * std::abs(expected));
    EXPECT_NEAR(v.im, expected.imag(), 1e-3 * std::abs(expected));
    r.frame.mInfoValues.resize(3);
    EXPECT_NE(testing_support::thrownMessage([&] { shift(r, f, f, 1.0f, 1.0f, false); }).find("incoherent restart info"),
              std::string::npos);
}

} // namespace
