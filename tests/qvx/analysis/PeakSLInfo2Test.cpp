/*
 * Checks PeakSLInfo2<float>, which keeps for one window a table of spectra of windowed linear
 * chirps, one per slope step. It estimates a peak's frequency, phase, amplitude and slope from log
 * amplitudes and phases at three bins around it. init checks the window type, its parameter and
 * the slope count, sizes the bias correction and builds the table. The tests cover refusals, when
 * the table is rebuilt, its entries against a direct DFT, and estimates of stationary sinusoids
 * against their true values.
 */
#include "analysis/PeakSLInfo2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "ThrownMessage.h"
#include "fft/SWindow.h"

namespace {

using testing_support::thrownMessage;
using Est = PeakSLInfo2<float>;

SWindow makeWindow(char const* name, int L)
{
    SWindow w{grelm::allocator::aligned_allocator<float>()};
    w.init(name, L, 0.0f);
    return w;
}

TEST(PeakSLInfo2Test, ChirpOfSlopeZeroTurnsByAQuarterPerSample)
{
    grelm::Container::GrelmVector<Est::CplxD> out(5);
    // The chirp starts at -1 and each sample multiplies it by -i, so sample 4 is back at -1.
    Est::fmlinnt(0.0, out);
    std::complex<double> const expected[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int n = 0; n < 5; ++n) {
        EXPECT_NEAR(out[n].re, expected[n].real(), 1e-12) << n;
        EXPECT_NEAR(out[n].im, expected[n].imag(), 1e-12) << n;
    }
}

TEST(PeakSLInfo2Test, WindowTypesAndSizesThatAreRefused)
{
    SWindow const w = makeWindow("hanning", 64);
    // coefficients is the bias correction size an accepted call leaves: 9 for Hann and 0 for the
    // Gaussian.
    struct Case {
        lf_WindowType type;
        double parameter;
        int slopes;
        char const* error;  // null: accepted
        int coefficients;
    } const cases[] = {
        {lf_Hanning, 0.0, 4, nullptr, 9},
        {lf_Gaussian, 8.05, 4, nullptr, 0},
        {lf_Gaussian, 8.2, 4, "gaussian window with parameter 8.200000 is not supported", 0},
        {lf_Gaussian, 0.0, 4, "gaussian window with parameter 0.000000", 0},
        {lf_Rectangular, 0.0, 4, "selected window type is not supported for this anaysis mode", 0},
        {lf_Hanning, 0.0, 0, "the number of slopes must be at least 1", 0},
    };
    for (Case const& c : cases) {
        Est est;
        // Pre-filled with 3 entries so that both a refusal, which leaves none, and an accepted
        // call, which resizes it, show up.
        est.mBiasCorrection.resize(3, 1.0);
        std::string const text =
            thrownMessage([&] { est.init(w.window(), 128, 2, c.type, c.slopes, 5.0, c.parameter, nullptr); });
        if (c.error == nullptr) {
            EXPECT_EQ(text, "<nothing thrown>");
            EXPECT_EQ(est.mBiasCorrection.size(), c.coefficients);
        } else {
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
            // With no slopes only the message is checked, not the size.
            if (c.slopes > 0) {
                EXPECT_EQ(est.mBiasCorrection.size(), 0);
            }
        }
    }
    // The refused type is recorded: asking again raises nothing.
    Est est;
    EXPECT_NE(thrownMessage([&] { est.initBiasCorrection(lf_Rectangular, 0.0); }), "<nothing thrown>");
    EXPECT_EQ(thrownMessage([&] { est.initBiasCorrection(lf_Rectangular, 0.0); }), "<nothing thrown>");
}

TEST(PeakSLInfo2Test, TableIsBuiltOnceAndItsSizeIsFixed)
{
    SWindow const w = makeWindow("hanning", 64);
    Est est;
    // Size 128 and 200 slopes over a range of 5.0 give 200 entries of 128 / 2 + 1 = 65 bins and a
    // step of 5.0 / 200 = 0.025.
    est.init(w.window(), 128, 2, lf_Hanning, 200, 5.0, 0.0, nullptr);
    ASSERT_EQ(est.mSlopeSpectra.size(), 200);
    EXPECT_EQ(est.mSlopeSpectra[199].size(), 65);
    EXPECT_EQ(est.mCentreBin, 32);
    EXPECT_DOUBLE_EQ(est.mSlopeStep, 0.025);
    EXPECT_DOUBLE_EQ(est.mBinRadians, 2 * M_PI / 64);
    auto const* before = est.mSlopeSpectra[5].data();
    est.mSlopeSpectra[5][3] = {7.0f, 7.0f};
    // The same arguments keep the same buffer and the planted value, while a changed size raises.
    est.init(w.window(), 128, 2, lf_Hanning, 200, 5.0, 0.0, nullptr);
    EXPECT_EQ(est.mSlopeSpectra[5].data(), before);
    EXPECT_EQ(est.mSlopeSpectra[5][3].re, 7.0f) << "same arguments: nothing recomputed";
    std::string const text =
        thrownMessage([&] { est.init(w.window(), 256, 4, lf_Hanning, 200, 5.0, 0.0, nullptr); });
    EXPECT_NE(text.find("reinit of fftSize  should not happen"), std::string::npos) << text;

    Est flat;
    // A range of 0.0 gives a step of 0. Only entry 0 is then filled, and it is rebuilt on each
    // init.
    flat.init(w.window(), 128, 2, lf_Hanning, 3, 0.0, 0.0, nullptr);
    EXPECT_EQ(flat.mSlopeStep, 0.0);
    EXPECT_EQ(flat.mSlopeSpectra[0].size(), 65);
    EXPECT_EQ(flat.mSlopeSpectra[1].size(), 0) << "without slopes only entry 0 is computed";
    flat.mSlopeSpectra[0][3] = {7.0f, 7.0f};
    flat.init(w.window(), 128, 2, lf_Hanning, 3, 0.0, 0.0, nullptr);
    EXPECT_NE(flat.mSlopeSpectra[0][3].re, 7.0f) << "a table without slopes is recomputed every time";
}

// Entry k is the DFT of the chirp of slope k * step / L times w / sum(w),
// zero-padded to M, with the window's linear phase removed.
TEST(PeakSLInfo2Test, TableEntriesAreWindowedChirpSpectra)
{
    int const L = 48, M = 128;
    SWindow const w = makeWindow("blackman", L);
    Est est;
    // 20 slopes over 5.0 give a step of 0.25, so entry k holds the chirp of slope k * 0.25 / L
    // used below.
    est.init(w.window(), M, 2, lf_Blackman, 20, 5.0, 0.0, nullptr);
    double sum = 0;
    for (int n = 0; n < L; ++n)
        sum += w.window()[n];
    for (int k : {0, 7, 19}) {
        grelm::Container::GrelmVector<Est::CplxD> chirp(L);
        Est::fmlinnt(k * 0.25 / L, chirp);
        double largest = 0, error = 0;
        for (int m = 0; m <= M / 2; ++m) {
            std::complex<double> s = 0;
            for (int n = 0; n < L; ++n)
                s += std::complex<double>(chirp[n].re, chirp[n].im) * (w.window()[n] / sum) *
                     std::polar(1.0, -2 * M_PI * m * n / M);
            // Multiplying by exp(i pi m (L - 1) / M) removes the phase that the window's centre at
            // (L - 1) / 2 puts on bin m.
            s *= std::polar(1.0, m * (L - 1) * M_PI / M);
            auto const v = est.mSlopeSpectra[k][m];
            largest = std::max(largest, std::abs(s));
            error = std::max(error, std::abs(s - std::complex<double>(v.re, v.im)));
        }
        // The largest difference must stay under a millionth of the largest magnitude.
        EXPECT_LT(error, 1e-6 * largest) << "entry " << k;
    }
}

// Stationary sinusoids through the window: the interpolated estimate against
// the true frequency, the amplitude a sum(w) / 2 and the centre phase.
TEST(PeakSLInfo2Test, EstimatesOfStationarySinusoidsMatchTheory)
{
    // A fixed seed makes the 20 trials the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (char const* name : {"hanning", "hamming", "blackman"}) {
        for (int pad : {1, 2}) {
            int const L = 1024, N = L * pad;
            SWindow const w = makeWindow(name, L);
            Est est;
            est.init(w.window(), N * 2, 2, w.type(), 200, 5.0, 0.0, nullptr);
            double sum = 0;
            for (int n = 0; n < L; ++n)
                sum += w.window()[n];
            double worstF = 0, worstA = 0, worstP = 0;
            for (int trial = 0; trial < 20; ++trial) {
                // Bins run from 20 up to 300, or 580 when padded, which keeps all three bins well
                // inside the spectrum. k is the nearest bin, and j = -1..1 picks its neighbours.
                double const bin = 20 + 280 * unit(random) * pad;
                double const a = 0.1 + unit(random), phi = (2 * unit(random) - 1) * M_PI;
                // Times are measured from the window centre c, so phi is the phase the estimate
                // should return.
                double const omega = 2 * M_PI * bin / N, c = (L - 1) / 2.0;
                int const k = static_cast<int>(std::lround(bin));
                double logs[3], phases[3];
                for (int j = -1; j <= 1; ++j) {
                    std::complex<double> s = 0;
                    for (int n = 0; n < L; ++n)
                        s += a * std::cos(omega * (n - c) + phi) * double(w.window()[n]) *
                             std::polar(1.0, -2 * M_PI * (k + j) * (n - c) / N);
                    logs[j + 1] = std::log(std::abs(s));
                    phases[j + 1] = std::arg(s);
                }
                double f, ph, amp, slope;
                est.getAbeSmithEst(logs[0], logs[1], logs[2], phases[0], phases[1], phases[2], k, f, ph, amp, slope);
                // f is in cycles per sample, so f * N is in bins. Amplitude is compared in dB and
                // phase is wrapped to [-pi, pi].
                worstF = std::max(worstF, std::fabs(f * N - bin));
                worstA = std::max(worstA, std::fabs(20 * std::log10(amp / (a * sum / 2))));
                worstP = std::max(worstP, std::fabs(std::remainder(ph - phi, 2 * M_PI)));
            }
            // Padding to 2L tightens the bounds from 0.02 to 0.006 bins and from 0.5 to 0.05 dB.
            double const fTol = pad == 1 ? 0.02 : 0.006, aTol = pad == 1 ? 0.5 : 0.05;
            EXPECT_LT(worstF, fTol) << name << " N = " << pad << " L";
            EXPECT_LT(worstA, aTol) << name << " N = " << pad << " L";
            EXPECT_LT(worstP, 0.01) << name << " N = " << pad << " L";
        }
    }
}

} // namespace
