#pragma once

// The harmonic spectrum of a voiced frame: one complex amplitude per harmonic
// of the fundamental, from the interpolated spectral peak assigned to the
// harmonic where there is one and from the nearest bin otherwise, with how
// far the run of reliable (sinusoid-class) harmonics from the first reaches.

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorSlice.h"
#include "grelm/cplx.h"

namespace qvx_internal {

class EstimHarmonicsData {
public:
    using Slice = grelm::Container::VectorSlice<float>;
    using Classes = grelm::Container::GrelmVectorDC<signed char>;
    using CplxVector = grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>;

    // H = harmonics 0 .. min(sr / (2 f0), mMaxHarm); k = the last harmonic
    // of the unbroken run of reliable ones from harmonic 1 (0 for none).
    void getHarmonics(Slice const& amp, Slice const& phase, Classes const& classes, float sr, float f0, int& k,
                      CplxVector& H);
    // The peaks of bins 2 .. N/2 - 2 at or above the threshold; their count.
    int detectSpectralPeaks(Slice const& amp, Slice const& phase, Classes const& classes, float sr, int N,
                            float threshold);
    // Peak amplitudes, frequencies (Hz) and classes from a four-point cubic fit.
    void findPicsL(Slice const& amp, Classes const& classes, float sr, int first, int last, int N, float threshold);
    // Peak phases: the amplitude-weighted mean phase of the three nearest bins.
    void findPhase(Slice const& phase, Slice const& amp, float binWidth, int N);
    // Assigns to each harmonic 1 .. h - 1 the loudest peak nearest to it within
    // percent of f0 (at most half a spacing); the number of harmonics assigned.
    int seeve(float f0, float percent, float sr, int h);

    int mMaxHarm = -1;
    grelm::Container::GrelmVector<float> mPeakAmps;
    grelm::Container::GrelmVector<float> mPeakPhases;
    grelm::Container::GrelmVector<float> mPeakFreqs;
    grelm::Container::GrelmVector<signed char> mPeakClasses;
    grelm::Container::GrelmVector<int> mHarmPeak;
};

} // namespace qvx_internal
