#pragma once

// Log-amplitude spectra for the envelope tests and benchmark: a synthetic
// vowel (harmonics shaped by two resonances) and white noise, both windowed
// by Hamming and transformed by the library's FFT.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "envelope/FrameEnvelope.h"
#include "envelope/TrueEnvData.h"
#include "fft/libfft.h"
#include "grelm/GrelmVectorDC.h"

namespace true_env_test {

inline constexpr double kSampleRate = 44100;

inline void configure(grelm::sig_proc::TrueEnvData<float>& e, int mode, int window = 0)
{
    grelm::sig_proc::configureTrueEnvelope(e, mode, false);
    e.mWinLength = window;
}

// |1 / ((1 - p z^-1)(1 - conj(p) z^-1))| at f Hz for a pole pair of centre
// frequency fc and bandwidth bw.
inline double resonance(double f, double fc, double bw)
{
    double const r = std::exp(-std::numbers::pi * bw / kSampleRate);
    std::complex<double> const z = std::polar(1.0, -2 * std::numbers::pi * f / kSampleRate);
    std::complex<double> const p = std::polar(r, 2 * std::numbers::pi * fc / kSampleRate);
    return 1.0 / std::abs((1.0 - p * z) * (1.0 - std::conj(p) * z));
}

// n samples at rate sr of a vowel: harmonics of f0 up to 10 kHz shaped by
// resonances at 500 and 2500 Hz.
inline void vowelSignal(float* x, int n, double sr, double f0)
{
    std::fill(x, x + n, 0.0f);
    for (int h = 1; h * f0 < 10000; ++h) {
        double const f = h * f0;
        double const a = resonance(f, 500, 150) * resonance(f, 2500, 200) * 1e-3;
        for (int i = 0; i < n; ++i)
            x[i] += static_cast<float>(a * std::cos(2 * std::numbers::pi * f * i / sr + 0.7 * h * h));
    }
}

inline grelm::Container::GrelmVectorDC<float> logSpectrum(std::vector<float> signal, int n)
{
    int const w = static_cast<int>(signal.size());
    std::vector<float> x(n + 2, 0.0f);
    for (int i = 0; i < w; ++i)
        x[i] = signal[i] * static_cast<float>(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (w - 1)));
    libfft::realfft(x.data(), x.data(), n, 1, nullptr);
    grelm::Container::GrelmVectorDC<float> out(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) {
        float const re = k == 0 ? x[0] : (k == n / 2 ? x[1] : x[2 * k]);
        float const im = (k == 0 || k == n / 2) ? 0.0f : x[2 * k + 1];
        out[k] = std::log(std::max(std::hypot(re, im), 1e-30f));
    }
    return out;
}

inline grelm::Container::GrelmVectorDC<float> vowelSpectrum(int n, double f0, int window)
{
    std::vector<float> s(window, 0.0f);
    for (int h = 1; h * f0 < 10000; ++h) {
        double const f = h * f0;
        double const a = resonance(f, 500, 150) * resonance(f, 2500, 200) * 1e-3;
        for (int i = 0; i < window; ++i)
            s[i] += static_cast<float>(a * std::cos(2 * std::numbers::pi * f * i / kSampleRate + 0.7 * h * h));
    }
    return logSpectrum(std::move(s), n);
}

inline grelm::Container::GrelmVectorDC<float> noiseSpectrum(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, 0.1f);
    std::vector<float> s(n);
    for (float& v : s)
        v = g(rng);
    return logSpectrum(std::move(s), n);
}

// The stores of every working vector, to show that none was reallocated.
template <class Out>
std::vector<float const*> storesOf(grelm::sig_proc::TrueEnvData<float> const& e, Out const& out)
{
    return {reinterpret_cast<float const*>(e.mTwiddle.data()),
            reinterpret_cast<float const*>(e.mZoomTwiddle.data()),
            e.mDecimIndex.data(), e.mFullIndex.data(), e.mWork.data(), e.mCepWork.data(), e.mZoomOut.data(),
            e.mEnvBuf.data(), e.mWarpGrid.data(), e.mWarpPos.data(), e.mSavedSpec.data(), e.mInterpOut.data(),
            e.mLifter.data(), e.mCepstrum.data(), e.mPhase.data(), out.data()};
}

} // namespace true_env_test
