/*
 * Tests the conversions of a real FFT spectrum from packed Cartesian form to amplitude and phase,
 * and to per-bin frequencies, in portable and vector forms. Inputs hold DC in x[0] and Nyquist in
 * x[1], then (re, im) pairs for the interior bins, in n + 2 floats. Outputs hold (amplitude,
 * phase) pairs for bins 0 to n/2, with Nyquist last, plus one frequency per bin. cartofreqR takes
 * a reassignment array. cartofreqVS takes a hop and an array of previous phases that it updates,
 * so successive calls share state.
 */
#include "analysis/CartoFreq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "QvxTestSupport.h"
#include "grelm/QVXError.h"

namespace {

using grelm::false_tag;
using grelm::true_tag;

constexpr float kPi = 3.1415927f;

// 16-byte aligned float storage of n values.
struct Aligned {
    // Four spare floats let p() skip up to three of them to reach a 16-byte boundary and still
    // hold n values.
    explicit Aligned(int n, float v = 0.0f) : data(n + 4, v) {}
    float* p()
    {
        auto addr = reinterpret_cast<std::uintptr_t>(data.data());
        // (16 - addr % 16) % 16 is the number of bytes to the next boundary, 0 when already
        // aligned; an address ending in 8 gives 8 bytes, two floats.
        return data.data() + ((16 - addr % 16) % 16) / sizeof(float);
    }
    std::vector<float> data;
};

TEST(CartoFreqTest, SizeTwoHasOnlyDcAndNyquist)
{
    float x[4] = {-2.0f, 3.0f, 0.0f, 0.0f};
    float ap[4], freq[2], fr[2] = {};
    // With n = 2 there are no interior bins and the call returns false. DC -2 becomes amplitude 2
    // with phase pi, Nyquist 3 becomes amplitude 3 with phase 0, and the frequencies are 0 and
    // sr/2 = 500.
    EXPECT_FALSE(cartofreqR(2, 2, 1000.0, x, ap, freq, fr));
    EXPECT_EQ(ap[0], 2.0f);
    EXPECT_EQ(ap[1], kPi);
    EXPECT_EQ(ap[2], 3.0f);
    EXPECT_EQ(ap[3], 0.0f);
    EXPECT_EQ(freq[0], 0.0f);
    EXPECT_EQ(freq[1], 500.0f);

    float prev[2] = {};
    // The hop-based form with hop 1 also leaves the Nyquist frequency at sr/2.
    EXPECT_FALSE(cartofreqVS(2, 2, 1000.0, x, 1.0, ap, freq, prev, false_tag{}));
    EXPECT_EQ(freq[1], 500.0f);
}

TEST(CartoFreqTest, ZeroSpectrumGivesWindowTermsAndFlags)
{
    int const n = 16, L = 12;
    float const delta = qvx_internal::windowCentreStep(L, n);
    std::vector<float> x(n + 2, 0.0f), ap(n + 2), freq(n / 2 + 1), fr(n / 2 + 1), prev(n / 2 + 1);
    EXPECT_TRUE(cartofreqR(L, n, 16000.0, x.data(), ap.data(), freq.data(), fr.data()));
    float c = 0.0f;
    // Each interior phase of the zero spectrum is expected to be the previous bin's term plus
    // delta, wrapped by the same helper the code uses.
    for (int k = 1; k < n / 2; ++k) {
        c = qvx_internal::wrapRint(c + delta);
        EXPECT_EQ(ap[2 * k], 0.0f);
        EXPECT_EQ(ap[2 * k + 1], c) << k;
        // Bin frequencies are k sr / n = k x 16000 / 16 = 1000 k.
        EXPECT_FLOAT_EQ(freq[k], k * 1000.0f);
    }
    EXPECT_EQ(ap[0], 0.0f);
    EXPECT_EQ(ap[1], 0.0f);
    EXPECT_TRUE(cartofreqVS(L, n, 16000.0, x.data(), 4.0, ap.data(), freq.data(), prev.data(), false_tag{}));

    carToPol(n, x.data(), ap.data(), false_tag{});
    EXPECT_EQ(ap[1], kPi) << "an exact zero is (-0, pi) in the plain conversion";
    EXPECT_TRUE(std::signbit(ap[0]));
    for (int k = 1; k < n / 2; ++k)
        EXPECT_EQ(ap[2 * k + 1], 0.0f);
    // Unlike the plain conversion, the detrended one gives phase 0 for the zero DC; unlike
    // cartofreqR, it leaves the zero interior phases at 0.
    carToPolDetrend(L, n, x.data(), ap.data());
    EXPECT_EQ(ap[1], 0.0f);
    for (int k = 1; k < n / 2; ++k)
        EXPECT_EQ(ap[2 * k + 1], 0.0f);
}

TEST(CartoFreqTest, WindowOfOneSampleGivesPlainArctangents)
{
    int const n = 8;
    std::vector<float> x = {1, -1, 0.5f, 0.25f, -1, 2, 3, -0.5f, 0, 0}, ap(n + 2), freq(n / 2 + 1), fr(n / 2 + 1);
    // With a one-sample window, both this form and the detrended one must reduce to plain atan2 of
    // each bin.
    cartofreqR(1, n, 8.0, x.data(), ap.data(), freq.data(), fr.data());
    for (int k = 1; k < n / 2; ++k)
        EXPECT_FLOAT_EQ(ap[2 * k + 1], std::atan2(x[2 * k + 1], x[2 * k])) << k;
    carToPolDetrend(1, n, x.data(), ap.data());
    for (int k = 1; k < n / 2; ++k)
        EXPECT_FLOAT_EQ(ap[2 * k + 1], std::atan2(x[2 * k + 1], x[2 * k])) << k;
}

TEST(CartoFreqTest, ScalarWrapRoundsHalvesToEven)
{
    // 3 pi / 2 pi = 1.5 turns rounds to 2, 5 pi / 2 pi = 2.5 turns to 2 as well.
    float const x = 1.5f / 0.15915494f;
    // 1.5 rounds up to 2, so x = 3 pi wraps by two turns to about -pi.
    EXPECT_EQ(std::nearbyint(x * 0.15915494f), 2.0f);
    EXPECT_FLOAT_EQ(qvx_internal::wrapRint(x), x - 2 * 6.2831855f);
    float const y = 2.5f / 0.15915494f;
    // 2.5 rounds down to the even 2, not to 3, so y = 5 pi wraps to about pi rather than -pi.
    EXPECT_EQ(std::nearbyint(y * 0.15915494f), 2.0f);
    EXPECT_FLOAT_EQ(qvx_internal::wrapRint(y), y - 2 * 6.2831855f);
}

// Two frames of a sinusoid exactly on bin k, a hop apart: the phase advance gives k sr / n.
TEST(CartoFreqTest, StationaryBinSinusoidReadsItsBinFrequency)
{
    int const n = 64, k = 5;
    double const sr = 6400.0;
    for (double hop : {1.0, 7.0, 16.0, 32.0}) {
        std::vector<float> prev(n / 2 + 1, 0.0f), ap(n + 2), freq(n / 2 + 1);
        for (int frame = 0; frame < 2; ++frame) {
            // The phase advances by 2 pi k hop / n per frame; with hop 32 that is 5 pi.
            double const phase = 2 * M_PI * k * hop * frame / n + 0.3;
            std::vector<float> x(n + 2, 0.0f);
            x[2 * k] = static_cast<float>(std::cos(phase));
            x[2 * k + 1] = static_cast<float>(std::sin(phase));
            // prev carries frame 0's phases into frame 1, so only the frequencies from the second
            // call are checked.
            cartofreqVS(n, n, sr, x.data(), hop, ap.data(), freq.data(), prev.data(), false_tag{});
        }
        // k = 5, sr 6400 and n 64 give 500 Hz, whatever the hop.
        EXPECT_NEAR(freq[k], k * sr / n, 1e-2) << "hop " << hop;
    }
}

TEST(CartoFreqTest, NyquistSignFlipLowersItsFrequency)
{
    int const n = 8;
    std::vector<float> prev(n / 2 + 1, 0.0f), ap(n + 2), freq(n / 2 + 1);
    std::vector<float> x(n + 2, 0.0f);
    x[1] = 1.0f;
    cartofreqVS(n, n, 8000.0, x.data(), 2.0, ap.data(), freq.data(), prev.data(), false_tag{});
    EXPECT_EQ(freq[n / 2], 4000.0f);
    x[1] = -1.0f;
    // Flipping Nyquist from +1 to -1 moves its phase from 0 to pi, which is stored in prev, and
    // the reported frequency drops just below sr/2 to 3999.9.
    cartofreqVS(n, n, 8000.0, x.data(), 2.0, ap.data(), freq.data(), prev.data(), false_tag{});
    EXPECT_FLOAT_EQ(freq[n / 2], 3999.9f);
    EXPECT_EQ(prev[n / 2], kPi);
    // A repeated -1 brings no phase change, so the frequency returns to 4000.
    cartofreqVS(n, n, 8000.0, x.data(), 2.0, ap.data(), freq.data(), prev.data(), false_tag{});
    EXPECT_EQ(freq[n / 2], 4000.0f);

    // Reassignment compares with element n + 1: a negative Nyquist against a zero there is a flip.
    std::vector<float> fr(n / 2 + 1, 0.0f);
    // x[1] is still -1 against a zero x[n + 1], so reassignment also gives 3999.9.
    cartofreqR(n, n, 8000.0, x.data(), ap.data(), freq.data(), fr.data());
    EXPECT_FLOAT_EQ(freq[n / 2], 3999.9f);
}

TEST(CartoFreqTest, InPlaceMatchesOutOfPlace)
{
    int const n = 32, L = 30;
    std::mt19937 gen(7);
    std::normal_distribution<float> d;
    std::vector<float> x(n + 2, 0.0f), fr(n / 2 + 1);
    for (int i = 0; i < n; ++i)
        x[i] = d(gen);
    // Nyquist is forced negative, so the two runs' Nyquist frequencies differ; that is why the
    // frequency loop below stops before bin n/2.
    x[1] = -0.75f;
    for (float& v : fr)
        v = d(gen);
    std::vector<float> ap(n + 2), freq(n / 2 + 1), inPlace = x, freqIn(n / 2 + 1);
    cartofreqR(L, n, 1000.0, x.data(), ap.data(), freq.data(), fr.data());
    // Passing the same buffer as input and output must give the same amplitudes and phases, bit
    // for bit.
    cartofreqR(L, n, 1000.0, inPlace.data(), inPlace.data(), freqIn.data(), fr.data());
    for (int i = 0; i < n + 2; ++i)
        EXPECT_EQ(inPlace[i], ap[i]) << i;
    for (int k = 0; k < n / 2; ++k)
        EXPECT_EQ(freqIn[k], freq[k]) << k;
    EXPECT_EQ(freqIn[n / 2], 500.0f) << "in place the Nyquist frequency is always sr/2";

    // Each converter runs once into a separate buffer and once in place over a copy of x, and the
    // two results must match bit for bit.
    auto sameInPlace = [&](auto convert) {
        std::vector<float> out(n + 2), buf = x;
        convert(x.data(), out.data());
        convert(buf.data(), buf.data());
        for (int i = 0; i < n + 2; ++i)
            EXPECT_EQ(buf[i], out[i]) << i;
    };
    sameInPlace([&](float const* in, float* out) { carToPol(n, in, out, false_tag{}); });
    sameInPlace([&](float const* in, float* out) { carToPolDetrend(L, n, in, out); });
    sameInPlace([&](float const* in, float* out) { carToAmpP0(n, in, out, false_tag{}); });
    sameInPlace([&](float const* in, float* out) { carToPol(n, in, out, true_tag{}); });
}

TEST(CartoFreqTest, DcRulesDifferForAnExactZero)
{
    float x[4] = {0.0f, -0.0f, 0, 0};
    float ap[4], freq[2], fr[2] = {};
    // DC is +0 and Nyquist -0. Only the plain carToPol turns this exact zero DC into phase pi; the
    // other three forms give 0.
    cartofreqR(2, 2, 2.0, x, ap, freq, fr);
    EXPECT_EQ(ap[1], 0.0f);
    carToPolDetrend(2, 2, x, ap);
    EXPECT_EQ(ap[1], 0.0f);
    carToPol(2, x, ap, false_tag{});
    EXPECT_EQ(ap[1], kPi);
    carToAmpP0(2, x, ap, false_tag{});
    EXPECT_EQ(ap[1], 0.0f);
}

TEST(CartoFreqTest, HopOfZeroIsFatal)
{
    qvx_test::loadBuiltCatalogue();
    std::vector<float> x(10), ap(10), freq(5), prev(5);
    // Both a zero hop and a NaN hop must throw with the catalogue's message for a zero input step.
    for (double hop : {0.0, std::nan("")}) {
        std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>(
            [&] { cartofreqVS(8, 8, 8.0, x.data(), hop, ap.data(), freq.data(), prev.data(), false_tag{}); });
        EXPECT_NE(text.find(LookupMessage("analyse-fft:inputstep0")), std::string::npos) << text;
    }
}

// Random spectra of several sizes: the vector forms agree with the portable
// ones, and sizes or addresses they cannot take fall back to them exactly.
TEST(CartoFreqTest, VectorFormsAgreeWithPortableForms)
{
    std::mt19937 gen(11);
    std::normal_distribution<float> d;
    // Offset 1 moves every array one float off its 16-byte boundary. Sizes 12 and 20 are not
    // multiples of 8. With either, the vector form must fall back to the portable one, and exact
    // is true.
    for (int n : {8, 16, 64, 1024, 4096, 12, 20}) {
        for (int offset : {0, 1}) {
            Aligned xs(n + 2 + offset), a1(n + 2 + offset), a2(n + 2 + offset), f1(n / 2 + 1), f2(n / 2 + 1),
                p1(n / 2 + 1 + offset), p2(n / 2 + 1 + offset);
            float* x = xs.p() + offset;
            for (int i = 0; i < n; ++i)
                x[i] = d(gen);
            x[n] = x[n + 1] = 0.0f;
            // Bin 2 is zeroed, which is why both cartofreqVS calls below are expected to return
            // true.
            x[4] = x[5] = 0.0f;
            float* pa = p1.p() + offset;
            float* pb = p2.p() + offset;
            for (int k = 0; k <= n / 2; ++k)
                pa[k] = pb[k] = d(gen);
            bool const exact = offset != 0 || n % 8 != 0;
            auto compare = [&](char const* what, float const* a, float const* b, int count, int stride, float tol) {
                for (int i = 0; i < count; i += stride) {
                    if (exact)
                        ASSERT_EQ(a[i], b[i]) << what << " n " << n << " i " << i;
                    else
                        ASSERT_NEAR(a[i], b[i], tol) << what << " n " << n << " i " << i;
                }
            };
            // Amplitudes may differ by up to four units in the last place of the portable value:
            // nextafter minus the value is one unit, taken four times.
            auto amplitudes = [&](float const* a, float const* b) {
                for (int i = 0; i < n + 2; i += 2)
                    ASSERT_LE(std::fabs(a[i] - b[i]), 4 * std::nextafter(std::fabs(a[i]), INFINITY) - 4 * std::fabs(a[i]))
                        << "n " << n << " bin " << i / 2;
            };
            auto phases = [&](float const* a, float const* b) {
                // Phase differences are wrapped first, so values near pi and -pi count as close;
                // exact cases allow no difference.
                for (int i = 1; i < n + 2; i += 2)
                    ASSERT_LE(std::fabs(qvx_internal::wrapRint(a[i] - b[i])), exact ? 0.0f : 1e-5f)
                        << "n " << n << " bin " << i / 2;
            };
            float* o1 = a1.p() + offset;
            float* o2 = a2.p() + offset;
            carToPol(n, x, o1, false_tag{});
            carToPol(n, x, o2, true_tag{});
            amplitudes(o1, o2);
            phases(o1, o2);
            carToAmpP0(n, x, o1, false_tag{});
            carToAmpP0(n, x, o2, true_tag{});
            compare("amp p0", o1, o2, n + 2, 1, 0.0f);
            // carToAmpNP takes a count of bins and writes one amplitude per slot, so exactly that
            // many values are compared.
            carToAmpNP(n / 2 - 1, x, o1, false_tag{});
            carToAmpNP(n / 2 - 1, x, o2, true_tag{});
            compare("amp np", o1, o2, n / 2 - 1, 1, 0.0f);
            // A small hop keeps the expected advance, and with it the rounding of the sums, small.
            bool const z1 = cartofreqVS(n - 3, n, 44100.0, x, 3.0, o1, f1.p(), pa, false_tag{});
            bool const z2 = cartofreqVS(n - 3, n, 44100.0, x, 3.0, o2, f2.p(), pb, true_tag{});
            EXPECT_TRUE(z1);
            EXPECT_EQ(z1, z2);
            amplitudes(o1, o2);
            phases(o1, o2);
            for (int k = 0; k <= n / 2; ++k) {
                float const fa = f1.p()[k], fb = f2.p()[k];
                // The tolerance is a phase error of 1e-5 turned into Hz by sr / (2 pi hop), about
                // 0.023 Hz here, plus four times about one float epsilon of the value.
                ASSERT_NEAR(fa, fb, 1e-5 * 44100.0 / (2 * M_PI * 3.0) + 4 * std::fabs(fa) * 1.2e-7)
                    << "n " << n << " bin " << k;
            }
            // Both forms must store the same DC phase into prev.
            EXPECT_EQ(pa[0], pb[0]);
        }
    }
}

} // namespace

// Bins whose squares pass the largest float keep their amplitude in every
// form, vector and portable; NaN and infinite bins give what they gave.
TEST(CartoFreqTest, BinsPastTheSquareRangeKeepAFiniteAmplitude)
{
    int const n = 16;
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Bin {
        float re, im, amplitude;
    };
    // Expected amplitudes are worked out in double, where the squares still fit. In float, 3e37 or
    // 2e19 squared passes the largest float, so a plain root of the sum of squares would overflow.
    const Bin bins[] = {
        {3e37f, -2e37f, static_cast<float>(std::hypot(3e37, 2e37))},
        {-1e30f, 1e19f, 1e30f},
        {2e19f, 2e19f, static_cast<float>(std::hypot(2e19, 2e19))},
        {0.0f, -3e38f, 3e38f},
        {3.0f, 4.0f, 5.0f},
        {inf, 1.0f, inf},
        {inf, -inf, inf},
        {nan, 1e30f, nan},
    };
    Aligned xs(n + 2), ap(n + 2), fr(n / 2 + 1), prev(n / 2 + 1), reassign(n / 2 + 1);
    float* x = xs.p();
    for (int k = 0; k < n / 2; ++k) {
        x[2 * k] = bins[k].re;
        x[2 * k + 1] = bins[k].im;
    }
    // DC and Nyquist get plain values; check starts at bin 1, so bins[0] only feeds the loop
    // above.
    x[0] = 1.0f;
    x[1] = 0.0f;
    x[n] = x[n + 1] = 0.0f;
    // A stride of 2 picks amplitudes out of (amplitude, phase) pairs, and a stride of 1 reads
    // output that holds amplitudes only.
    auto check = [&](const char* form, const float* amp, int stride) {
        for (int k = 1; k < n / 2; ++k) {
            float const a = amp[k * stride], expected = bins[k].amplitude;
            // NaN never compares equal, so a NaN bin only has to stay NaN.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(a)) << form << " bin " << k;
            else
                EXPECT_FLOAT_EQ(a, expected) << form << " bin " << k;
        }
    };
    carToPol(n, x, ap.p(), false_tag{});
    check("carToPol", ap.p(), 2);
    carToPol(n, x, ap.p(), true_tag{});
    check("carToPol vector", ap.p(), 2);
    carToAmpP0(n, x, ap.p(), false_tag{});
    check("carToAmpP0", ap.p(), 2);
    carToAmpP0(n, x, ap.p(), true_tag{});
    check("carToAmpP0 vector", ap.p(), 2);
    carToAmpNP(n / 2, x, ap.p(), false_tag{});
    check("carToAmpNP", ap.p(), 1);
    carToAmpNP(n / 2, x, ap.p(), true_tag{});
    check("carToAmpNP vector", ap.p(), 1);
    carToPolDetrend(n, n, x, ap.p());
    check("carToPolDetrend", ap.p(), 2);
    cartofreqR(n, n, 44100.0, x, ap.p(), fr.p(), reassign.p());
    check("cartofreqR", ap.p(), 2);
    cartofreqVS(n, n, 44100.0, x, 4.0, ap.p(), fr.p(), prev.p(), false_tag{});
    check("cartofreqVS", ap.p(), 2);
    cartofreqVS(n, n, 44100.0, x, 4.0, ap.p(), fr.p(), prev.p(), true_tag{});
    check("cartofreqVS vector", ap.p(), 2);
}
