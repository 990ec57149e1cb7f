/*
 * Tests the grelm sig_proc wrappers realfft_vec, realifft_vec and fft_vec, and the linear
 * prediction function lpc, against a direct long double DFT. The wrappers accept views and
 * expressions as input. Shorter inputs are zero-padded and longer ones cut to the transform size,
 * and an output of cplx elements holds the packed real spectrum two floats per element. A failed
 * libfft call surfaces as a grelm::error whose exact text the tests pin. The lpc tests compare the
 * direct-sum and FFT routes to the autocorrelation against precomputed lags and against a Levinson
 * solution of directly summed lags.
 */
#include "fft/FftTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorDC.h"
#include "fft/LinearPrediction.h"
#include "grelm/VectorRange.h"

namespace {

using namespace grelm::Container;
using namespace grelm_test;
using grelm::grelm_cplx_class::cplx;
namespace sp = grelm::sig_proc;

// Direct DFT in long double: the independent reference of the transforms.
std::vector<std::complex<long double>> dft(std::vector<std::complex<long double>> const& x, int sign)
{
    std::size_t const n = x.size();
    std::vector<std::complex<long double>> out(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j) {
            // j*k % n reduces the phase before scaling, keeping the angle within [0, 2π) even when
            // j*k is large. Sign -1 gives the forward transform and +1 the unscaled inverse, which
            // callers divide by n.
            long double const angle = sign * 2 * std::numbers::pi_v<long double> * static_cast<long double>(j * k % n) / n;
            out[k] += x[j] * std::complex<long double>(std::cos(angle), std::sin(angle));
        }
    return out;
}

// The packed real spectrum of x zero-padded (or cut) to n values.
std::vector<double> packedSpectrum(std::vector<float> const& x, int n)
{
    // Values past x stay zero, and the loop stops at n, so a longer x is cut.
    std::vector<std::complex<long double>> padded(static_cast<std::size_t>(n));
    for (int i = 0; i < n && i < static_cast<int>(x.size()); ++i)
        padded[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
    auto const X = dft(padded, -1);
    std::vector<double> packed(static_cast<std::size_t>(n));
    packed[0] = static_cast<double>(X[0].real());
    // This layout holds for the even sizes used here: [1] is the real part of bin n/2.
    packed[1] = static_cast<double>(X[static_cast<std::size_t>(n / 2)].real());
    for (int k = 1; k < n / 2; ++k) {
        packed[static_cast<std::size_t>(2 * k)] = static_cast<double>(X[static_cast<std::size_t>(k)].real());
        packed[static_cast<std::size_t>(2 * k + 1)] = static_cast<double>(X[static_cast<std::size_t>(k)].imag());
    }
    return packed;
}

std::vector<float> const kEight = {1, -2, 3.5f, 0.25f, -1, 4, 0, 2};

TEST(FftTransformsTest, RealForwardPadsOrCutsTheInput)
{
    // Size 16 pads kEight with 8 zeros, size 8 uses it whole, and size 4 keeps its first four
    // values.
    for (int n : {16, 8, 4}) {
        GrelmVectorDC<float> out(n);
        sp::realfft_vec(vec(kEight), out, n, nullptr);
        auto const expected = packedSpectrum(kEight, n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], expected[static_cast<std::size_t>(i)], 2e-5) << n << " at " << i;
    }
    // A complex output holds DC and Nyquist in its first element.
    GrelmVector<cplx<float>> half(8);
    // Eight cplx elements hold the 16 packed floats; half[3].im is packed value 7, the imaginary
    // part of bin 3.
    sp::realfft_vec(vec(kEight), half, 16, nullptr);
    auto const expected = packedSpectrum(kEight, 16);
    EXPECT_NEAR(half[0].re, expected[0], 2e-5);
    EXPECT_NEAR(half[0].im, expected[1], 2e-5);
    EXPECT_NEAR(half[3].im, expected[7], 2e-5);
}

TEST(FftTransformsTest, InPlaceInputOnlyGetsTheZeroFill)
{
    GrelmVector<float> x(16);
    for (int i = 0; i < 8; ++i)
        x[i] = kEight[static_cast<std::size_t>(i)];
    for (int i = 8; i < 16; ++i)
        x[i] = 99;
    // The view over the first 8 values is the output's own storage.
    VectorRange<float> head(x.data(), 8);
    // The 99s at values 8..15 lie in the output's storage. The result matching the zero-padded
    // spectrum shows they were replaced by zeros before the transform.
    sp::realfft_vec(head, x, 16, nullptr);
    auto const expected = packedSpectrum(kEight, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(x[i], expected[static_cast<std::size_t>(i)], 2e-5) << i;
}

TEST(FftTransformsTest, ExpressionInputsAreEvaluatedWhileStaging)
{
    auto const window = vec<float>({0.5f, 1, 1, 0.5f});
    auto const frame = vec<float>({2, 4, 6, 8});
    GrelmVectorDC<float> out(4);
    sp::realfft_vec(window * frame, out, 4, nullptr);
    // window * frame multiplies element by element: {0.5·2, 1·4, 1·6, 0.5·8} = {1, 4, 6, 4}.
    auto const expected = packedSpectrum({1, 4, 6, 4}, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[static_cast<std::size_t>(i)], 1e-5) << i;

    // The extra arguments 2, 2 make this expression two-dimensional, which the wrapper must refuse
    // with the text below.
    auto twoD = grelm::Expression::Expr<grelm::vec_fun::vec_noop, grelm::Expression::operand_t<GrelmVector<float>>>(
        grelm::vec_fun::vec_noop{}, grelm::Expression::operand(frame), 2, 2);
    try {
        sp::realfft_vec(twoD, out, 4, nullptr);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: VectorRange:: adjustment of orientation failed for 2d argument object "
                               "Vector<>::operator=(OBJS)\n");
    }
}

TEST(FftTransformsTest, InverseOfOddSizeTakesTheLastRealPart)
{
    // Packed spectrum of size 7: pairs (DC, imag of bin 3), bin 1, bin 2, then the real part of bin 3.
    std::vector<float> const signal = {0.5f, -1, 2, 0.25f, 3, -0.5f, 1};
    std::vector<std::complex<long double>> x(signal.begin(), signal.end());
    auto const X = dft(x, -1);
    GrelmVector<cplx<float>> packed(4);
    // For n = 7, m = 3: element 0 pairs DC with the imaginary part of bin 3, and the real part of
    // bin 3 sits in element 3.
    packed[0] = cplx<float>(static_cast<float>(X[0].real()), static_cast<float>(X[3].imag()));
    packed[1] = cplx<float>(static_cast<float>(X[1].real()), static_cast<float>(X[1].imag()));
    packed[2] = cplx<float>(static_cast<float>(X[2].real()), static_cast<float>(X[2].imag()));
    // 123 sits at packed value 7, past the 7 values the inverse uses, so the result must not
    // depend on it.
    packed[3] = cplx<float>(static_cast<float>(X[3].real()), 123.0f);
    GrelmVector<float> out(7);
    sp::realifft_vec(packed, out, 7, nullptr);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], signal[static_cast<std::size_t>(i)], 1e-5) << i;

    // Three elements: value 6 of the spectrum is taken as 0.
    GrelmVector<cplx<float>> shorter(3);
    for (int i = 0; i < 3; ++i)
        shorter[i] = packed[i];
    // shorter has only 6 floats, so the real part of bin 3 reads as 0. Bin 3 becomes (0, Im X3),
    // and bin 4 its conjugate (0, -Im X3); the other bins are those of X.
    sp::realifft_vec(shorter, out, 7, nullptr);
    std::vector<std::complex<long double>> full(7);
    for (int k = 0; k < 7; ++k) {
        std::complex<long double> bin = k == 0 ? std::complex<long double>(X[0].real(), 0)
                                        : k == 3 || k == 4 ? std::complex<long double>(0, k == 3 ? X[3].imag() : -X[3].imag())
                                                           : X[static_cast<std::size_t>(k)];
        full[static_cast<std::size_t>(k)] = bin;
    }
    auto const back = dft(full, 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], static_cast<double>(back[static_cast<std::size_t>(i)].real() / 7), 1e-5) << i;
}

TEST(FftTransformsTest, ComplexForwardOfAMixedPrecisionProduct)
{
    GrelmVector<cplx<double>> z(5);
    GrelmVectorDC<float> w(5);
    for (int i = 0; i < 5; ++i) {
        z[i] = cplx<double>(i + 1, -i);
        w[i] = 0.5f * static_cast<float>(i);
    }
    GrelmVector<cplx<double>> out(5);
    sp::fft_vec(z * grelm::Expression::static_cast_to<double>(w) * 2.0, out, 5, nullptr);
    std::vector<std::complex<long double>> x(5);
    for (int i = 0; i < 5; ++i)
        x[static_cast<std::size_t>(i)] = std::complex<long double>(i + 1, -i) * static_cast<long double>(i);
    auto const X = dft(x, -1);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(out[k].re, static_cast<double>(X[static_cast<std::size_t>(k)].real()), 1e-12) << k;
        EXPECT_NEAR(out[k].im, static_cast<double>(X[static_cast<std::size_t>(k)].imag()), 1e-12) << k;
    }
}

TEST(FftTransformsTest, FailedTransformsRaiseTheirTexts)
{
    // A plan list without plans of size 8 cannot serve the transforms.
    fft_list_s* plans = lf_create_fft_list(4, 4);
    GrelmVector<float> real(8);
    GrelmVector<cplx<float>> complex(8);
    struct Case {
        std::function<void()> call;
        char const* text;
    } const cases[] = {
        {[&] { sp::realfft_vec(real, real, 8, plans); }, "grelm error: realfft_vec:: Error in realfft"},
        {[&] { sp::realifft_vec(complex, real, 8, plans); }, "grelm error: realifft_vec:: Error in realfft"},
        {[&] { sp::fft_vec(complex, complex, 8, plans); }, "grelm error: fft_vec:: Error in complexfft"},
    };
    for (Case const& c : cases) {
        try {
            // Each call must throw; if it returns instead, the test fails with the expected text.
            c.call();
            ADD_FAILURE() << c.text;
        } catch (grelm::error const& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    lf_free_fft_list(plans);
}

// 64 samples of a deterministic signal and its biased autocorrelation (numpy).
std::vector<double> lpcSignal()
{
    // kLags holds r[k] = Σ s[j]·s[j+k] / 64 of this signal for k = 0..6.
    std::vector<double> s(64);
    for (int n = 0; n < 64; ++n)
        s[static_cast<std::size_t>(n)] = std::sin(0.3 * n) + 0.5 * std::cos(1.1 * n) + 0.01 * n;
    return s;
}
std::vector<double> const kLags = {0.6937193295838452, 0.5919624281374836,  0.3959929106310818, 0.25695938771355037,
                                   0.22961147457251244, 0.2253333995106913, 0.1228264032086253};

TEST(LpcTest, DirectAndFftMethodsAgree)
{
    auto const x = dvec(lpcSignal());
    // Order 6: M = 128, 128 / 6 > 19, the direct sum.
    GrelmVector<double> a;
    GrelmVector<double> r;
    // r receives order + 1 lags, and err is the final prediction error.
    double const err = sp::lpc(x, 6, a, r, nullptr);
    ASSERT_EQ(r.size(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(r[k], kLags[static_cast<std::size_t>(k)], 1e-14) << k;
    EXPECT_NEAR(err, 0.06039460840651334, 1e-13);
    EXPECT_NEAR(a[1], -1.4652441524738318, 1e-12);

    // Order 40: M = 128, 128 / 40 = 3, two transforms of 128 points.
    GrelmVector<double> a40;
    GrelmVector<double> r40;
    sp::lpc(x, 40, a40, r40, nullptr);
    // The FFT route returns all 128 circular lags, of which a40 uses 41.
    ASSERT_EQ(r40.size(), 128);
    ASSERT_EQ(a40.size(), 41);
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(r40[k], kLags[static_cast<std::size_t>(k)], 1e-13) << k;
    // Beyond the signal the circular autocorrelation of the padded signal is zero.
    EXPECT_NEAR(r40[64], 0.0, 1e-13);

    // The same order through both methods: the FFT method with a one-entry plan cache.
    GrelmVector<double> viaDirect;
    GrelmVector<double> lagsDirect(41);
    for (int k = 0; k <= 40; ++k) {
        double s = 0;
        for (int j = 0; j + k < 64; ++j)
            s += x[j] * x[j + k];
        // Dividing by 64 matches the biased scaling of lpc's lags.
        lagsDirect[k] = s / 64;
    }
    viaDirect.resize(41);
    // Levinson on the directly summed lags gives the reference coefficients for the FFT route.
    double const directErr = sp::levinson(lagsDirect, viaDirect);
    fft_list_s* cache = lf_create_cache();
    GrelmVector<double> viaFft;
    double const fftErr = sp::lpc(x, 40, viaFft, r40, cache);
    lf_free_cache(cache);
    EXPECT_NEAR(fftErr, directErr, 1e-10);
    for (int k = 0; k <= 40; ++k)
        EXPECT_NEAR(viaFft[k], viaDirect[k], 1e-8) << k;
}

TEST(LpcTest, SilenceAndRefusals)
{
    GrelmVector<double> a;
    GrelmVector<double> r;
    for (int order : {0, 1, 12}) {
        // A silent input must give zero error and the coefficients [1, 0, …, 0], with a resized to
        // order + 1.
        EXPECT_EQ(sp::lpc(GrelmVector<double>(1024, 0.0), order, a, r, nullptr), 0.0) << order;
        ASSERT_EQ(a.size(), order + 1);
        EXPECT_EQ(a[0], 1.0);
        for (int k = 1; k <= order; ++k)
            EXPECT_EQ(a[k], 0.0) << order;
    }

    // A negative order and an empty input are refused with a grelm::error.
    EXPECT_THROW(sp::lpc(GrelmVector<double>(8, 1.0), -1, a, r, nullptr), grelm::error);
    EXPECT_THROW(sp::lpc(GrelmVector<double>(), 4, a, r, nullptr), grelm::error);
}

} // namespace
