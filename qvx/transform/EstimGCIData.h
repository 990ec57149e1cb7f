#pragma once

// The glottal closure instant of a voiced frame: the frame's spectrum divided
// by its envelope is the source spectrum; back in time, the most negative
// sample within about 1.33 periods around the analysis window's centre marks
// the closure.

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorSlice.h"
#include "grelm/cplx.h"

class SWindow;

namespace qvx_internal {

class EstimGCIData {
public:
    using Slice = grelm::Container::VectorSlice<float>;

    // The closure's delay in seconds from the window's centre. env holds
    // natural-log amplitudes and envPhase phases per bin; the frame's phases
    // are referred to the window's centre.
    float getDelay(Slice const& amp, Slice const& phase, grelm::Container::GrelmVectorDC<float> const& env,
                   grelm::Container::GrelmVectorDC<float> const& envPhase, SWindow const& window, float sr, float f0);
    // Room for frames of FFT size N, so that they allocate nothing.
    void reserve(int N);

    float mWinPeriods = 1.33f;
    float mMaxFreq = 4000.0f;
    grelm::Container::GrelmVector<float> mDetrendedPhase;
    grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>> mSourceSpec;
    grelm::Container::GrelmVector<float> mSegment;
    bool mUnwindow = true;
};

} // namespace qvx_internal
