#pragma once

// Magnitude spectra for the F0 estimator's tests: Hann-window main lobes of
// harmonics, and an estimator configured as the F0 analysis sets it up.

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "envelope/F0.h"

namespace f0_test {

constexpr int kFft = 2048;
constexpr int kBins = kFft / 2 + 1;
constexpr float kRate = 44100.0f;

// Harmonics h f0 (h = 1 .. count) of amplitude 1/h, each the main lobe and
// first side lobes of a Hann window's transform, magnitudes added.
inline std::vector<VelmoraF0::struct_fft> harmonicSpectrum(double f0, int count)
{
    std::vector<VelmoraF0::struct_fft> X(kBins, VelmoraF0::struct_fft{0.0f, 0.0f});
    for (int h = 1; h <= count; ++h) {
        double const centre = h * f0 * kFft / kRate;
        if (centre > kBins - 4)
            break;
        for (int k = static_cast<int>(centre) - 3; k <= static_cast<int>(centre) + 4; ++k) {
            if (k < 0 || k >= kBins)
                continue;
            double const d = k - centre;
            double const w = std::fabs(d) < 1e-9        ? 1.0
                             : std::fabs(std::fabs(d) - 1.0) < 1e-9 ? 0.5
                                                          : std::sin(std::numbers::pi * d) / (std::numbers::pi * d) /
                                                                (1.0 - d * d);
            X[static_cast<std::size_t>(k)].ampl += static_cast<float>(0.5 * std::fabs(w) / h);
        }
    }
    return X;
}

enum class Route { histogram, score, dip, viterbi };

// The estimator as the F0 analysis configures it for "fm<fmin>,fM<fmax>" at 44.1 kHz, N 2048.
inline std::unique_ptr<VelmoraF0::F0> estimator(Route route, float fmin = 150.0f, float fmax = 400.0f,
                                                unsigned long count = 1)
{
    auto f0 = std::make_unique<VelmoraF0::F0>();
    f0->initConfig();
    f0->resetParams();
    f0->setAmpThreshParam(50);
    f0->setUseHistoFlag(route == Route::histogram);
    f0->setHarmThreshParam(0.3);
    f0->setDelta_f0Param(0.4f);
    f0->setSubDivParam(4.0);
    f0->setFreqParams(3500, fmin, fmax, -1);
    if (route == Route::score)
        f0->setScoreParams(0.26, 0.14, 40, count, 0.5);
    if (route == Route::dip) {
        f0->setDIPParams(1, 1, 1, 1, 0.5, 229, count);
        f0->setUsePeakSalience(true);
    }
    if (route == Route::viterbi)
        f0->setViterbiparams(0.3, 0.9, 0, 0.5, count);
    f0->setSRateParam(kRate);
    f0->setFFTSizeParam(kFft, kBins);
    f0->completeInitialisations();
    f0->adjustArrays();
    return f0;
}

} // namespace f0_test
