#pragma once

// The dynamic envelope-scaling model: how far the parts of an envelope above
// and below its cepstrally smoothed mean are scaled, as two curves over a
// frequency axis, with the work vectors that the scaling fills.

#include "grelm/GrelmVectorDC.h"
#include "grelm/cplx.h"

struct Globals;

namespace qvx_internal {

struct FBpf_DynScale {
    using Vector = grelm::Container::GrelmVectorDC<float>;

    Globals* mGlobals = nullptr;
    double mSampleRate = 0.0;
    Vector mFreqs;
    Vector mAboveMeanScale;
    Vector mBelowMeanScale;
    // Work: the real cepstrum (2n - 2 values; its first n hold the
    // interpolated above-mean scale once the smoothing is done) and the
    // dynamic mean envelope.
    Vector mScaleWorkA;
    Vector mScaleWorkB;
    // The cepstral window, 2n - 2 values for an n-bin envelope.
    Vector mLifter;
    // Work: the deviations from the mean and the interpolated below-mean scale.
    Vector mScaleWorkC;
    Vector mScaleWorkD;
    // Work: the spectrum of the envelope and of the windowed cepstrum.
    grelm::Container::GrelmVectorDC<grelm::grelm_cplx_class::cplx<float>> mScaleSpectrum;
};

} // namespace qvx_internal
