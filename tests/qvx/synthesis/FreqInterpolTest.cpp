/*
 * Checks the synthesis module's half-bin spectral interpolation: the kernel built by
 * create_freq_interpolator_kernel, the double-rate freqInterpol2 and single-rate freqInterpol1
 * applied to spectra, and the lag tables the shape-delay search derives from the window. InterpRig
 * gives each test a one-channel Globals with a single built window set and a Module_Synthese on
 * channel 0. kaiser, randomSpectrum and halfBin compute reference values in double precision
 * without the module. Each test compares the module's float results with them within a tolerance,
 * or exactly where output must be untouched or cleared.
 */
#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "framework/Connexion.h"
#include "fft/libfft.h"
#include "grelm/random.h"

namespace {

using Cplx = SynthFrame::Cplx;
using CplxVector = SynthFrame::CplxVector;
using FloatVector = Module_Synthese::FloatVector;

constexpr double kPi = 3.141592653589793;

struct InterpRig {
    // shape: the delay grid's oversampling ("-shape"), 0 without shape invariance.
    explicit InterpRig(int windowLength = 1024, int shape = 0) : globals(0, nullptr)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = 1;
        globals.parametres.shapeInvariance = shape;
        // The set spans windowLength to windowLength, a single length, and is marked built before
        // the module below is constructed on it.
        globals.buildWindowSet(0, windowLength, windowLength);
        globals.windowsBuilt[0].markBuilt();
        module = std::make_unique<Module_Synthese>(&globals, 0);
    }
    Globals globals;
    std::unique_ptr<Module_Synthese> module;
};

// Reference Kaiser window: x runs from -1 at i = 0 to +1 at i = L-1, and each point is
// I0(beta*sqrt(1-x^2))/I0(beta). Both ends are 1/I0(beta), and an odd L puts exactly 1 at the
// centre. L must be at least 2, since L-1 divides.
std::vector<double> kaiser(int L, double beta)
{
    std::vector<double> w(L);
    for (int i = 0; i < L; ++i) {
        double const x = 2.0 * i / (L - 1) - 1.0;
        w[i] = std::cyl_bessel_i(0.0, beta * std::sqrt(1 - x * x)) / std::cyl_bessel_i(0.0, beta);
    }
    return w;
}

// The rand48 engine is seeded, so one seed always gives the same spectrum. Bin 0 gets a zero
// imaginary part, as the DC bin of a real signal has.
CplxVector randomSpectrum(int a, unsigned seed)
{
    grelm::random::rand48 engine(seed);
    CplxVector x(a);
    for (int k = 0; k < a; ++k)
        x[k] = Cplx(engine() * 4.6566e-10f - 0.5f, k == 0 ? 0.f : engine() * 4.6566e-10f - 0.5f);
    return x;
}

// The half-bin value at j + 1/2: X mirrored below DC as its conjugate and zero above bin e.
std::complex<double> halfBin(FloatVector const& h, CplxVector const& X, int j, int e)
{
    int const d = h.size();
    std::complex<double> sum;
    for (int m = 0; m < d; ++m) {
        // k is the bin that tap m lands on. With d = 28 and j = 0, taps m = 0..27 cover bins 14
        // down to -13.
        int const k = j + d / 2 - m;
        if (k > e)
            continue;
        // Negative bins read the conjugate of the mirrored positive bin, the symmetry of a real
        // signal's spectrum.
        Cplx const v = k < 0 ? Cplx(X[-k].real(), -X[-k].imag()) : X[k];
        sum += static_cast<double>(h[m]) * std::complex<double>(v.real(), v.imag());
    }
    return sum;
}

} // namespace

TEST(FreqInterpolTest, KernelFor60dBAndNarrowTransition)
{
    EXPECT_EQ(freqInterpolWindowLength(60.f, 0.07f), 55);
    EXPECT_NEAR(freqInterpolKaiserBeta(60.f), 5.6047646, 1e-6);
    InterpRig rig;
    FloatVector kernel;
    float centre = 0.f;
    int const n = 1024;
    rig.module->create_freq_interpolator_kernel(n, 0, kernel, centre, 60.f, 0.07f);
    // The kernel keeps every other tap of the 55-point window, the even ones, so 28 remain; tap i
    // pairs with w[2i] below.
    ASSERT_EQ(kernel.size(), 28);
    EXPECT_NEAR(centre, 1.0, std::ldexp(1.0, -22));
    // The tapered spectrum of a box of n samples at the half-bin points.
    std::vector<double> const w = kaiser(55, 5.6047646);
    // C is half of the 28 taps, and the kernel is symmetric about it: tap C+j equals tap C-1-j.
    int const C = 14;
    for (int j = 0; j < C; ++j) {
        EXPECT_EQ(kernel[C + j], kernel[C - 1 - j]) << j;
        int const k = 2 * j + 1;
        // The rectangle's transform at odd half-bin k/2. For k = 1 and n = 1024 it is about 2/pi,
        // 0.6366, and its sign alternates with j.
        double const box = std::sin(kPi * k / 2) / (n * std::sin(kPi * k / (2.0 * n)));
        EXPECT_NEAR(kernel[C + j], box * w[2 * (C + j)], 2e-6) << j;
    }
}

TEST(FreqInterpolTest, InterpolationInPlaceAboveMaxBinAndCentreWeight)
{
    InterpRig rig;
    Module_Synthese& m = *rig.module;
    FloatVector kernel;
    float centre = 0.f;
    m.create_freq_interpolator_kernel(64, 0, kernel, centre, 60.f, 0.07f);
    // maxBin 20 leaves bins 21..63 above the limit, where halfBin treats the spectrum as zero.
    int const a = 64, maxBin = 20, d = kernel.size();
    CplxVector const X = randomSpectrum(a, 7);

    CplxVector apart;
    m.freqInterpol2(kernel, centre, X, apart, maxBin);
    CplxVector same(a);
    same = X;
    // The same call in place must match the separate output bit for bit. So an in-place pass may
    // not read a bin it has already overwritten.
    m.freqInterpol2(kernel, centre, same, same, maxBin);
    ASSERT_EQ(apart.size(), 2 * a);
    ASSERT_EQ(same.size(), 2 * a);
    // The last odd output still checked against halfBin: 2*(20-14)+1+56+2 = 71, below 2a-1 = 127.
    // Odd outputs past it must be exactly zero.
    int const flushedTo = std::min(2 * (maxBin - d / 2) + 1 + 2 * d + 2, 2 * a - 1);
    for (int i = 0; i < 2 * a; ++i) {
        EXPECT_EQ(apart[i].real(), same[i].real()) << i;
        EXPECT_EQ(apart[i].imag(), same[i].imag()) << i;
        if (i % 2 == 0) {
            // A centre weight this close to 1 leaves the bins as they were.
            EXPECT_EQ(apart[i].real(), X[i / 2].real()) << i;
        } else if (i <= flushedTo) {
            // Odd output i is the half bin between bins j and j+1, with j = i/2.
            std::complex<double> const want = halfBin(kernel, X, i / 2, maxBin);
            EXPECT_NEAR(apart[i].real(), want.real(), 1e-5) << i;
            EXPECT_NEAR(apart[i].imag(), want.imag(), 1e-5) << i;
        } else {
            EXPECT_EQ(apart[i].real(), 0.f) << i;
        }
    }

    // Another centre weight scales the bins up to maxBin only.
    CplxVector scaled;
    // Centre 0.5 halves the even outputs up to bin 20 and copies bins 21..63 unchanged.
    m.freqInterpol2(kernel, 0.5f, X, scaled, maxBin);
    for (int j = 0; j < a; ++j)
        EXPECT_EQ(scaled[2 * j].real(), j <= maxBin ? 0.5f * X[j].real() : X[j].real()) << j;

    // The single-rate form gives the same half-bin values.
    CplxVector single;
    // freqInterpol1 returns only the a half-bin values, so single[j] pairs with apart[2j+1].
    m.freqInterpol1(kernel, X, single, maxBin);
    ASSERT_EQ(single.size(), a);
    for (int j = 0; 2 * j + 1 <= flushedTo; ++j)
        EXPECT_NEAR(single[j].real(), apart[2 * j + 1].real(), 1e-6) << j;
}

TEST(FreqInterpolTest, HalfBinsOfHannWindowsMatchTheDoubleLengthSpectrum)
{
    InterpRig rig;
    Module_Synthese& m = *rig.module;
    int const N = 1024;
    FloatVector kernel;
    float centre = 0.f;
    m.create_freq_interpolator_kernel(N, 0, kernel, centre, 60.f, 0.07f);
    // Checks stop C bins short of maxBin N/4, where the kernel starts to reach bins treated as
    // zero.
    int const C = kernel.size() / 2;
    // Window lengths from half the FFT to all of it, both odd and even.
    for (int L : {N / 2, 700, 3 * N / 4 + 1, N}) {
        std::vector<float> w(L);
        libfft::window(lf_Hanning, L, w.data(), 0.f, nullptr, nullptr, nullptr, nullptr);
        CplxVector S(N / 2);
        float* s = reinterpret_cast<float*>(S.data());
        std::fill(s, s + N, 0.f);
        // The window, zero-padded to N floats in S's storage, is transformed in place.
        std::copy(w.begin(), w.end(), s);
        libfft::realfft(s, s, N, 1, nullptr);
        s[1] = 0.f;
        libfft::phdetrendc(s, s + N, s, L, N, 1);
        // In place with maxBin N/4; S grows to N complex values, and their odd entries are the
        // half bins.
        m.freqInterpol2(kernel, centre, S, S, N / 4);

        // Odd bins of the 2N-point spectrum, referred to the window centre.
        double peak = 0.0;
        for (float x : w)
            peak += x;
        // The tolerance is 65 dB below the window's sum, its magnitude at DC; the kernel was built
        // for 60 dB.
        double const limit = peak * std::pow(10.0, -65.0 / 20);
        for (int j = 0; j < N / 4 - C; ++j) {
            int const k = 2 * j + 1;
            std::complex<double> X;
            for (int t = 0; t < L; ++t)
                X += static_cast<double>(w[t]) * std::polar(1.0, -2 * kPi * k * (t - (L - 1) / 2.0) / (2.0 * N));
            std::complex<double> const got(S[k].real(), S[k].imag());
            EXPECT_LT(std::abs(got - X), limit) << "L " << L << " bin " << k;
        }
    }
}

TEST(FreqInterpolTest, LagTablesAreTheWindowAutocorrelation)
{
    int const N = 1024, L = 1024;
    // s is the shape oversampling, so each table holds N*s lags.
    for (int s : {1, 2}) {
        InterpRig rig(L, s);
        Module_Synthese& m = *rig.module;
        // N+2 spectral values make connect size the module for an N-point FFT.
        std::unique_ptr<DataFrame> spectra(new_connexion(N + 2, 0x400, true, DataFrame::Allocator{}));
        spectra->mSampleRate = 44100;
        m.connect(spectra.get());
        m.create_norm_vector();
        ShapeDelaySearch::LagTables const& tables = m.shapeSearch().lagTables();
        ASSERT_EQ(tables.weighting.size(), 1u);
        FloatVector const& R = tables.weighting[0];
        FloatVector const& normaliser = tables.normaliser[0];
        ASSERT_EQ(R.size(), N * s);
        ASSERT_EQ(normaliser.size(), N * s);
        ASSERT_EQ(tables.halfBinWeighting[0].size(), 2 * N * s);
        ASSERT_EQ(tables.halfBinNormaliser[0].size(), 2 * N * s);
        EXPECT_EQ(tables.interpKernel[0].size(), 28);

        auto const& w = rig.globals.windows[0][0].window();
        double energy = 0.0;
        for (int t = 0; t < L; ++t)
            energy += double(w[t]) * w[t];
        // Circular autocorrelation normalised to 1 at lag 0. The index wraps at N, which equals L
        // here.
        auto autocorrelation = [&](int lag) {
            double r = 0.0;
            for (int t = 0; t < L; ++t)
                r += double(w[t]) * w[(t + lag) % N];
            return r / energy;
        };
        // For L = 1024 the values are k1 = 307 and k2 = 870 at s = 1, and 614 and 1740 at s = 2.
        // k2 must fall on a whole lag.
        int const k1 = static_cast<int>(L * 0.3 * s);
        int const k2 = static_cast<int>(0.85 * L * s);
        ASSERT_EQ(k2 % s, 0);
        // The normaliser never exceeds 1 / R[k2] (k2 is a lag of about -0.15 L on the circle).
        double const floor = autocorrelation(k2 / s);
        for (int lag = 0; lag < N; lag += 7) {
            double const r = autocorrelation(lag);
            int const i = s * lag;
            // Below k1 the weighting is the autocorrelation and from k1 to N*s-k1 it is zero;
            // higher lags go unchecked.
            if (i < k1) {
                EXPECT_NEAR(R[i], r, 1e-5) << s << " lag " << lag;
            } else if (i <= N * s - k1) {
                EXPECT_EQ(R[i], 0.f) << s << " lag " << lag;
            }
            if (i < k2) {
                // max(r, floor) holds small autocorrelation values at their level at lag k2.
                EXPECT_NEAR(1.0 / normaliser[i], std::max(r, floor), 1e-5) << s << " lag " << lag;
            }
        }
        // Beyond k2 the interpolated normaliser is cleared on both sides of the circle.
        FloatVector const& normaliser3 = tables.halfBinNormaliser[0];
        EXPECT_EQ(normaliser3[k2], 0.f);
        EXPECT_EQ(normaliser3[2 * N * s - k2], 0.f);
        EXPECT_GT(normaliser3[k2 - 1], 0.f);
        // At lag 0 the interpolated weighting is 1, like the normalised autocorrelation.
        EXPECT_NEAR(tables.halfBinWeighting[0][0], 1.f, 1e-6);
    }
}
