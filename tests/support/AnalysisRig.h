#pragma once

// A run record with one window of the analysed length, and a source frame of
// samples that tests fill, for driving the analysis modules directly.

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "framework/CodeE.h"
#include "framework/DataFrame.h"
#include "framework/Globals.h"

namespace qvx_test {

struct AnalysisRig {
    explicit AnalysisRig(int windowLength, double sampleRate = 48000.0, int track = 0)
        : globals(0, nullptr), L(windowLength), sr(sampleRate),
          source(windowLength, eSIGNAL, true, DataFrame::Allocator())
    {
        globals.buildWindowSet(track, windowLength, windowLength);
        globals.windowsBuilt[track].markBuilt();
        globals.channels = 1;
        source.mSampleRate = sr;
        source.mWindowLen = L;
        source.mSilent = false;
    }

    // Samples of a sine of amplitude a and frequency f, phase phi at the window centre,
    // starting at sample offset start of the signal.
    void sine(double a, double f, double phi, double start)
    {
        double const centre = (L - 1) / 2.0;
        for (int i = 0; i < L; ++i)
            source.mBD[i] = static_cast<float>(a * std::cos(2 * M_PI * f * (start + i - centre) / sr + phi));
    }

    Globals globals;
    int L;
    double sr;
    DataFrame source;
};

// Bin k of the DFT of size n of x (zero-padded), in double precision.
inline std::complex<double> dftBin(std::vector<double> const& x, int n, int k)
{
    std::complex<double> s = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        s += x[i] * std::polar(1.0, -2 * M_PI * k * double(i) / n);
    return s;
}

} // namespace qvx_test
