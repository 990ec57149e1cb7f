#pragma once

// An analysis frame made by hand from a signal, as the analysis leaves it
// for the peak stage: centred complex spectrum, amplitudes and phases,
// frequencies, peaks with their regions and classes, on a run record whose
// window set has its peak estimators.

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "AnalysisRig.h"
#include "analysis/PeakEstimators.h"
#include "analysis/PeakProcessor.h"
#include "analysis/PeakSLInfo2.h"
#include "framework/DataFrameAna.h"
#include "grelm/MinMaxLists.h"

namespace qvx_test {

// The values of a strided view.
template <class View>
std::vector<float> copyOf(View const& v)
{
    std::vector<float> out(v.size());
    for (int i = 0; i < v.size(); ++i)
        out[i] = v[i];
    return out;
}

struct PeakFrameRig {
    PeakFrameRig(int windowLength, int fftSize, double sampleRate = 44100.0)
        : rig(windowLength, sampleRate), N(fftSize), frame(fftSize + 2, 0x800, DataFrame::Allocator()),
          proc(&rig.globals, rig.globals.analyseur[0], 0, 0)
    {
        bindPeakEstimators(rig.globals, 0, N, 200, 5.0, 2, "test");
        est = rig.globals.peakInfos[0][0].get();
        proc.setSize(N, sampleRate);
        window = &rig.globals.windows[0][0];
    }

    // Fills the frame with the spectrum of signal (L samples) and classes
    // every peak as a sinusoid when sinusoid(bin) says so.
    void analyse(std::function<double(int)> const& signal, std::function<bool(int)> const& sinusoid)
    {
        int const L = rig.L, half = N / 2;
        auto const& w = window->window();
        std::vector<std::complex<double>> X(half + 1);
        double const c = (L - 1) / 2.0;
        for (int k = 0; k <= half; ++k) {
            std::complex<double> s = 0;
            for (int n = 0; n < L; ++n)
                s += signal(n) * double(w[n]) * std::polar(1.0, -2 * M_PI * k * (n - c) / N);
            X[k] = s;
        }
        frame.mSampleRate = rig.sr;
        frame.mWindowLen = L;
        frame.mHop2 = L / 4.0;
        frame.mWinEnergyNorm = window->normfactEnergy();
        frame.mSilent = false;
        frame.mCplx.resize(half);
        frame.mCplx[0] = {static_cast<float>(X[0].real()), static_cast<float>(X[half].real())};
        for (int k = 1; k < half; ++k)
            frame.mCplx[k] = {static_cast<float>(X[k].real()), static_cast<float>(X[k].imag())};
        frame.mOriCplxRefPos = 1;
        frame.mFreq.resize(half + 1);
        for (int k = 0; k <= half; ++k) {
            frame.mAmp[k] = static_cast<float>(std::abs(X[k]));
            frame.mPha[k] = static_cast<float>(std::arg(X[k]));
            frame.mFreq[k] = static_cast<float>(k * rig.sr / N);
        }
        getMinMaxLists(frame.mAmp, frame.mPeakBounds, frame.mPeakPos);
        // As the analysis gives them, regions tile bins 1 to N/2 - 1.
        frame.mPeakBounds[0] = std::max(frame.mPeakBounds[0], 1);
        frame.mPeakBounds[frame.mPeakBounds.size() - 1] = half;
        frame.mBinClass.resize(half + 1);
        for (int k = 0; k <= half; ++k)
            frame.mBinClass[k] = 0;
        for (int i = 0; i < frame.mPeakPos.size(); ++i)
            if (sinusoid(frame.mPeakPos[i]))
                frame.mBinClass[frame.mPeakPos[i]] = 63;
        frame.mSyncOffset.resize(half + 1);
        for (int k = 0; k <= half; ++k)
            frame.mSyncOffset[k] = 0;
    }

    // The peak index whose bin is nearest to bin.
    int peakNear(double bin) const
    {
        int best = 0;
        for (int i = 1; i < frame.mPeakPos.size(); ++i)
            if (std::fabs(frame.mPeakPos[i] - bin) < std::fabs(frame.mPeakPos[best] - bin))
                best = i;
        return best;
    }

    AnalysisRig rig;
    int N;
    DataFrameAna frame;
    PeakProcessor proc;
    PeakSLInfo2<float> const* est = nullptr;
    SWindow const* window = nullptr;
};

} // namespace qvx_test
