/*
 * Tests of the float true-envelope estimator, first its set-up and then whole estimates. The
 * set-up tests call init, subinit, createFreqVectors, dct and the warping maps directly and read
 * the public members: sizes, the lifter, the warping map, the cosine table and when init rebuilds.
 * The later tests run getTrueEnvL on flat, tiny, voiced, notched and noise spectra, then check the
 * output, mCepstrum, mMaxDiff and mPhaseView. Each test builds its own estimator and sets its mode
 * word and window length through the shared configure helper. Spectra are natural-log amplitudes,
 * so a threshold of 2.0 dB is 2 ln10 / 20 = 0.2302585 in these units.
 */
#include "envelope/TrueEnvData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TrueEnvTestSpectra.h"
#include "grelm/error.h"

namespace {

using grelm::Container::GrelmVector;
using grelm::Container::GrelmVectorDC;
using Estimator = grelm::sig_proc::TrueEnvData<float>;
using namespace true_env_test;

TEST(TrueEnvDataTest, SetUpSizesAndRebuildRules)
{
    Estimator e;
    configure(e, 0x201, 1024);
    // The order returned and stored is wider than the 44 asked for, and the window length of 1024,
    // not the spectrum size, fixes mFftSize.
    EXPECT_EQ(e.init(44, 1024), 53);
    EXPECT_EQ(e.mOrder, 53);
    EXPECT_EQ(e.mFftSize, 512);
    EXPECT_EQ(e.mIterFftSize, 512);
    EXPECT_EQ(e.mSpecSize, 1024);
    EXPECT_EQ(e.mLifter.size(), 54);
    // Equal flags mark a full build; the rebuild checks below compare against this copy.
    EXPECT_EQ(e.mFlagsBuilt, e.mFlags);

    // Same arguments: nothing is rebuilt (a planted lifter value survives).
    e.mLifter[1] = 42.0f;
    e.init(44, 1024);
    EXPECT_EQ(e.mLifter[1], 42.0f);
    // A window length that changes l rebuilds.
    e.mWinLength = 100;
    e.init(44, 1024);
    EXPECT_EQ(e.mFftSize, 128);
    EXPECT_NE(e.mLifter[1], 42.0f);

    // Order 0 sets sizes without the order-dependent part.
    e.mFlags |= Estimator::kNoAcceleration;
    // With order 0 only sizes are set, so mFlagsBuilt keeps its old value even after a second
    // identical call.
    e.init(0, 1024);
    EXPECT_NE(e.mFlagsBuilt, e.mFlags);
    e.init(0, 1024);
    EXPECT_NE(e.mFlagsBuilt, e.mFlags);
}

TEST(TrueEnvDataTest, WarpingScaleStopsRebuilds)
{
    Estimator e;
    configure(e, 0x203, 1024);
    e.init(44, 1024);
    e.createFreqVectors(513, true);
    // The warp break in bins of a 1024-point spectrum; the scale is compared exactly, so it is
    // recomputed in double by the same formula.
    double const c = e.mWarpBreak * 1024;
    EXPECT_EQ(e.mWarpScale, c * (std::log(512 / c) + 1) / 512);
    e.init(44, 1024);
    e.mLifter[1] = 42.0f;
    // Once the warping scale exists, a repeated init with the same arguments still leaves the
    // planted lifter value alone.
    e.init(44, 1024);
    EXPECT_EQ(e.mLifter[1], 42.0f);
}

TEST(TrueEnvDataTest, HammingLifterOfOrderFour)
{
    Estimator e;
    configure(e, 0x1);
    e.mSpecSize = 64;
    e.mFftSize = 64;
    e.mOrder = 4;
    e.subinit(4);
    // Half a Hamming window over order 4: 0.54 + 0.46 cos(pi k / 4), e.g. k = 1 gives 0.54 +
    // 0.3253 = 0.8653 and k = 4 gives 0.08.
    std::vector<float> const expected{1.0f, 0.8653f, 0.54f, 0.2147f, 0.08f};
    ASSERT_EQ(e.mLifter.size(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(e.mLifter[k], expected[k], 1e-4f) << k;
}

TEST(TrueEnvDataTest, WarpingMapAt44100)
{
    Estimator e;
    e.mWarpBreak = static_cast<float>(1000.0 / 44100.0);
    e.createFreqVectors(513, true);
    double const c = 1024 * e.mWarpBreak;
    // 1024 * 1000 / 44100 = 23.22, so bins 0 .. 23 map linearly (up to the scale) and the rest
    // logarithmically.
    EXPECT_NEAR(c, 23.22, 0.005);
    ASSERT_EQ(e.mWarpPos.size(), 513);
    ASSERT_EQ(e.mWarpGrid.size(), 513);
    for (int j = 0; j <= 23; ++j)
        EXPECT_NEAR(e.mWarpPos[j] * e.mWarpScale, j, 1e-4) << j;
    for (int i = 24; i < 512; ++i)
        EXPECT_NEAR(e.mWarpPos[i], c / e.mWarpScale * (1 + std::log(i / c)), 1e-3) << i;
    // Both ends of the map stay fixed, and the loop below requires it to rise strictly so it can
    // be inverted.
    EXPECT_EQ(e.mWarpPos[0], 0.0f);
    EXPECT_EQ(e.mWarpPos[512], 512.0f);
    for (int i = 1; i < 513; ++i)
        EXPECT_GT(e.mWarpPos[i], e.mWarpPos[i - 1]);
    // Warping there and back returns a smooth curve.
    GrelmVectorDC<float> v(513);
    for (int i = 0; i < 513; ++i)
        v[i] = std::sin(i * 0.01f);
    GrelmVectorDC<float> const original = v;
    // Out and back through interpolation; the 2e-3 tolerance covers its error on a slow sine.
    e.lin2lmel(v, true);
    e.lmel2lin(v, true);
    for (int i = 0; i < 513; ++i)
        EXPECT_NEAR(v[i], original[i], 2e-3f) << i;
}

TEST(TrueEnvDataTest, CosineTransformAgainstReference)
{
    // dct mode 1 of y[k] = cos(pi p k / n), n = 256: n/2 at k = p, n at p = 0
    // and p = n, 0 elsewhere (the DCT-I of a cosine of the grid).
    int const n = 256;
    Estimator e;
    e.mSpecSize = 2 * n;
    e.mFftSize = 2 * n;
    e.subinit(1);
    for (int p : {0, 1, 7, 100, 255, 256}) {
        GrelmVectorDC<float> y(n + 1);
        for (int k = 0; k <= n; ++k)
            y[k] = static_cast<float>(std::cos(std::numbers::pi * p * k / n));
        e.dct(y, 1, nullptr);
        for (int k = 0; k <= n; ++k) {
            double const expected = k != p ? 0.0 : (p == 0 || p == n ? n : n / 2.0);
            ASSERT_NEAR(y[k], expected, 1e-3) << "p " << p << " k " << k;
        }
    }
    // A log spectrum of known cepstrum c gives (N/2) c_k.
    std::vector<double> const c{0.5, -0.3, 0.2, 0.05, -0.01};
    GrelmVectorDC<float> l(n + 1);
    for (int j = 0; j <= n; ++j) {
        double v = c[0];
        for (int k = 1; k < 5; ++k)
            v += 2 * c[k] * std::cos(2 * std::numbers::pi * j * k / (2 * n));
        l[j] = static_cast<float>(v);
    }
    e.dct(l, 1, nullptr);
    for (int k = 0; k <= n; ++k)
        EXPECT_NEAR(l[k], k < 5 ? n * c[k] : 0.0, 1e-3) << k;
}

TEST(TrueEnvDataTest, CosineTransformRoundTripAndTableStride)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    // A transform sized for 4096 whose table the smaller transforms below read at a stride; both
    // must agree with the exact-size estimator.
    Estimator big;
    big.mSpecSize = 4096;
    big.mFftSize = 4096;
    big.subinit(1);
    for (int n = 2; n <= 512; n *= 2) {
        Estimator e;
        e.mSpecSize = 2 * n;
        e.mFftSize = 2 * n;
        e.subinit(1);
        GrelmVectorDC<float> y(n + 1);
        for (float& v : y)
            v = u(rng);
        GrelmVectorDC<float> const original = y;
        GrelmVectorDC<float> strided = y;
        e.dct(y, 1, nullptr);
        big.dct(strided, 1, nullptr);
        for (int k = 0; k <= n; ++k)
            EXPECT_NEAR(strided[k], y[k], 1e-4f * n) << "stride n " << n;
        // Direction -1 undoes direction 1; the tolerances grow with n because rounding adds up
        // over n + 1 terms.
        e.dct(y, -1, nullptr);
        for (int k = 0; k <= n; ++k)
            EXPECT_NEAR(y[k], original[k], 1e-5f * n) << "n " << n << " k " << k;
    }
    // The table only grows.
    big.mSpecSize = 64;
    big.subinit(1);
    EXPECT_EQ(big.mTwiddle.size(), 2049);
}

TEST(TrueEnvDataTest, FlatSpectrumConvergesAtOnce)
{
    for (int mode : {0x201, 0x601, 0x201 | 0x2, 0x210}) {
        Estimator e;
        configure(e, mode, 1024);
        GrelmVectorDC<float> in(513, -3.5f);
        GrelmVector<float> out;
        // A constant log spectrum is its own envelope: the cepstrum holds only c0 = -3.5 and
        // nothing is left over after the first pass.
        int const m = e.getTrueEnvL(in, out, 2.0, 44, nullptr);
        EXPECT_EQ(m, e.mOrder);
        ASSERT_EQ(out.size(), 513);
        for (int i = 0; i < 513; ++i)
            ASSERT_NEAR(out[i], -3.5f, 1e-4f) << "mode " << mode << " bin " << i;
        ASSERT_EQ(e.mCepstrum.size(), m + 1);
        EXPECT_NEAR(e.mCepstrum[0], -3.5f, 1e-4f);
        for (int k = 1; k <= m; ++k)
            EXPECT_NEAR(e.mCepstrum[k], 0.0f, 1e-5f);
        EXPECT_NEAR(e.mMaxDiff, 0.0f, 1e-5f);
        if (mode & Estimator::kKeepPhase) {
            ASSERT_EQ(e.mPhaseView.size(), 513);
            EXPECT_EQ(e.mPhaseView.stride(), 1);
            for (int i = 0; i < 513; ++i)
                EXPECT_NEAR(e.mPhaseView[i], 0.0f, 1e-5f);
        } else {
            EXPECT_EQ(e.mPhaseView.size(), 0);
        }
    }
}

TEST(TrueEnvDataTest, InputSizeErrorsAndTinyInputs)
{
    Estimator e;
    configure(e, 0x201);
    // 512 is not a power of two plus one, so the call throws with the quoted text.
    GrelmVectorDC<float> in(512, 0.0f);
    GrelmVector<float> out;
    try {
        e.getTrueEnvL(in, out, 2.0, 44, nullptr);
        ADD_FAILURE();
    } catch (grelm::error const& x) {
        EXPECT_STREQ(x.what(), "grelm error: getTrueEnv error:: input vector has to have length 2^N+1 !");
    }
    // Empty, one and two values: a copy of the input, result 0.
    for (int size : {0, 1, 2}) {
        // Below three values there is nothing to smooth: out becomes a copy and the cepstrum stays
        // empty.
        GrelmVectorDC<float> small(size, 1.5f);
        EXPECT_EQ(e.getTrueEnvL(small, out, 2.0, 44, nullptr), 0);
        EXPECT_EQ(out.size(), size);
        EXPECT_EQ(e.mCepstrum.size(), 0);
    }
}

TEST(TrueEnvDataTest, OrderBelowOneIsMended)
{
    GrelmVectorDC<float> in = vowelSpectrum(1024, 150.0, 1024);
    GrelmVector<float> out;
    // Order 0 becomes 1 instead of a zone width divided by zero.
    Estimator e;
    configure(e, 0x201, 1024);
    int const m = e.getTrueEnvL(in, out, 2.0, 0, nullptr);
    EXPECT_GE(m, 1);
    EXPECT_EQ(out.size(), 513);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // Order 1 with a window of 4 samples leaves no order: a copy, result 0.
    Estimator tiny;
    configure(tiny, 0x201, 4);
    // The window of 4 leaves no usable order, so the input passes through unchanged.
    EXPECT_EQ(tiny.getTrueEnvL(in, out, 2.0, 1, nullptr), 0);
    for (int i = 0; i < 513; ++i)
        ASSERT_EQ(out[i], in[i]);
}

TEST(TrueEnvDataTest, ThresholdBoundsTheResidual)
{
    GrelmVectorDC<float> in = vowelSpectrum(2048, 110.0, 2048);
    Estimator e;
    configure(e, 0x201, 2048);
    GrelmVector<float> out;
    e.getTrueEnvL(in, out, 2.0, 44, nullptr);
    // 0.2302585 is the 2 dB threshold as a natural log; mMaxDiff is the largest excess of the
    // spectrum over the envelope left when the loop stops.
    EXPECT_LE(e.mMaxDiff, 0.2302585f);
    // 0 dB iterates until nothing is left or the limit is reached.
    e.getTrueEnvL(in, out, 0.0, 44, nullptr);
    EXPECT_GE(e.mMaxDiff, 0.0f);
}

TEST(TrueEnvDataTest, VowelEnvelopeRestsOnTheHarmonics)
{
    for (double f0 : {110.0, 150.0, 220.0}) {
        GrelmVectorDC<float> in = vowelSpectrum(2048, f0, 2048);
        Estimator e;
        configure(e, 513, 2048);
        GrelmVector<float> out;
        e.getTrueEnvL(in, out, 2.0, 44, nullptr);
        ASSERT_EQ(out.size(), 1025);
        // 3 dB as a natural log, about 0.345.
        double const threeDb = 3 * std::log(10.0) / 20;
        for (int h = 1; h * f0 < 5000; ++h) {
            // The harmonic's nearest bin, e.g. f0 = 110, h = 1: 110 * 2048 / 44100 = 5.11, so bin
            // 5; the peak is then sought one bin either side.
            int const bin = static_cast<int>(std::lround(h * f0 * 2048 / 44100));
            float peak = in[bin];
            int at = bin;
            for (int b = bin - 1; b <= bin + 1; ++b)
                if (in[b] > peak) {
                    peak = in[b];
                    at = b;
                }
            EXPECT_LE(peak - out[at], threeDb) << "f0 " << f0 << " harmonic " << h;
        }
    }
}

// Cepstral smoothing of x at order o with the lifter read at the given stride.
GrelmVectorDC<float> smooth(Estimator& e, GrelmVectorDC<float> x, int o, int stride)
{
    e.dct(x, 1, nullptr);
    for (int k = 0; k < x.size(); ++k)
        x[k] = k <= o ? x[k] * e.mLifter[k * stride] : 0.0f;
    e.dct(x, -1, nullptr);
    return x;
}

TEST(TrueEnvDataTest, PresmoothingBlendsFromTheLowOrderEnvelope)
{
    // One iteration per pass makes the result linear in the prepared
    // spectra, so both passes can be rebuilt here: a flat spectrum with a
    // deep notch at DC; the second pass starts from the first pass's
    // envelope at bin 0 and reaches the spectrum at bin ke.
    GrelmVectorDC<float> in(513, 0.0f);
    for (int i = 0; i < 8; ++i)
        in[i] = -20.0f;
    Estimator e;
    configure(e, 0x201, 1024);
    // A single iteration per pass keeps each pass a linear smoothing that the helper above can
    // reproduce.
    e.mMaxIter = 1;
    GrelmVector<float> out;
    int const m = e.getTrueEnvL(in, out, 2.0, 44, nullptr);
    ASSERT_EQ(m, 53);
    ASSERT_EQ(e.mIterFftSize, 512);
    // 512 / 106 = 4 in integer division: the blend zone covers bins 0 .. 4.
    int const ke = 512 / (m * 2);
    ASSERT_EQ(ke, 4);

    GrelmVectorDC<float> a(257);
    // The 513 bins are reduced to 257 for the 512-point iteration size by taking the larger of
    // each pair, as the estimator does.
    a[0] = std::max(in[0], in[1]);
    for (int j = 1; j < 256; ++j)
        a[j] = std::max(in[2 * j - 1], in[2 * j]);
    a[256] = in[512];
    // The first pass runs at half the order, 26, with the lifter read at stride 2.
    GrelmVectorDC<float> const v1 = smooth(e, a, m / 2, 2);
    // The notch must lift the first envelope more than 2 dB above the spectrum at DC, or the blend
    // would not be seen.
    ASSERT_GT(v1[0], a[0] + 0.2302585f);
    GrelmVectorDC<float> r = a;
    // Linear crossfade from the first envelope at bin 0 to the spectrum at bin ke; at i = 2 each
    // weighs 0.5.
    for (int i = 0; i <= ke; ++i)
        r[i] = (1 - i / float(ke)) * v1[i] + (i / float(ke)) * a[i];
    GrelmVectorDC<float> const expected = smooth(e, r, m, 1);
    for (int j = 0; j <= 256; ++j)
        ASSERT_NEAR(out[2 * j], expected[j], 1e-4f) << j;
}

TEST(TrueEnvDataTest, NegativeOrderUsesTheOrderFound)
{
    GrelmVectorDC<float> in = vowelSpectrum(2048, 200.0, 2048);
    Estimator e;
    configure(e, 0x201, 2048);
    GrelmVector<float> out;
    // A negative order makes the estimator pick its own order from the cepstral peak; the accepted
    // range 105 .. 115 brackets half the 220.5-sample period.
    int const m = e.getTrueEnvL(in, out, 2.0, -20, nullptr);
    // The strongest quefrency is the period, 44100 / 200 = 220.5 samples.
    EXPECT_GE(m, 105);
    EXPECT_LE(m, 115);
    EXPECT_EQ(m, e.mOrder);
    EXPECT_EQ(e.mCepstrum.size(), m + 1);
    EXPECT_EQ(out.size(), 1025);
}

TEST(TrueEnvDataTest, FullResolutionPathAndItsZoneWidth)
{
    GrelmVectorDC<float> in = vowelSpectrum(1024, 150.0, 1024);
    // Window lengths 0 (no blend) and 1 (zone wider than the spectrum) used
    // to divide by zero or write past the working spectrum.
    for (int window : {1024, 0, 1}) {
        Estimator e;
        configure(e, 0x211 | 0x400, window);
        GrelmVector<float> out;
        int const m = e.getTrueEnvL(in, out, 2.0, 44, nullptr);
        EXPECT_EQ(m, e.mOrder);
        ASSERT_EQ(out.size(), 513);
        ASSERT_EQ(e.mPhaseView.size(), 513);
        for (int i = 0; i < 513; ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(e.mPhaseView[i])) << window << " " << i;
    }
    // The full-resolution envelope of a flat spectrum is flat.
    Estimator flat;
    configure(flat, 0x211, 1024);
    GrelmVectorDC<float> level(513, 2.0f);
    GrelmVector<float> out;
    flat.getTrueEnvL(level, out, 2.0, 44, nullptr);
    for (int i = 0; i < 513; ++i)
        ASSERT_NEAR(out[i], 2.0f, 1e-4f) << i;
}

TEST(TrueEnvDataTest, FramesAfterTheFirstAllocateNothing)
{
    for (int mode : {513, 513 | 0x400, 513 | 0x2}) {
        Estimator e;
        configure(e, mode, 1024);
        GrelmVectorDC<float> vowel = vowelSpectrum(1024, 150.0, 1024);
        GrelmVectorDC<float> noise = noiseSpectrum(1024, 3);
        GrelmVector<float> out;
        // Two warm-up frames, voiced and noise, let every working vector reach its final size
        // before counting.
        e.getTrueEnvL(vowel, out, 2.0, 44, nullptr);
        e.getTrueEnvL(noise, out, 2.0, 44, nullptr);
        std::vector<float const*> const stores = storesOf(e, out);
        // Counts allocations made while it is alive, so only the 99 frames below are measured.
        testing_support::AllocationCounter counter;
        for (int frame = 2; frame <= 100; ++frame)
            e.getTrueEnvL(frame % 2 ? vowel : noise, out, 2.0, 44, nullptr);
        EXPECT_EQ(counter.count(), 0) << mode;
        // The library's vectors use malloc: their stores must not move either.
        EXPECT_EQ(storesOf(e, out), stores) << mode;
    }
}

} // namespace
