#pragma once

// The envelope processor of an analysis or synthesis channel. So far it holds
// the sizing and the glottal-source model that the source/filter separation
// needs; its configuration and transformation stages join it with them.

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/cplx.h"
#include "transform/LFGlottModel.h"

namespace qvx_internal {

class EnvelopeProcessor {
public:
    // The linear amplitude (and, when phase is given, the phase) of the
    // glottal source at bins 0..N/2 for a frame's f0 and voiced/unvoiced
    // cut-off (Hz) and the LF shape; a source level that is not positive is
    // found near the cut-off and written back. Frames the model cannot
    // describe get the neutral source (amplitude 1, phase 0).
    void createGlottalFormantEnvelope(float f0, float alpha, float asym, float te, float ta, float epsTa,
                                      float maxVoicedFreq, float& sourceLevel,
                                      grelm::Container::GrelmVectorDC<float>& env,
                                      grelm::Container::GrelmVectorDC<float>* phase);

    int mFftSize = 0;
    double mSampleRate = 0.0;
    double mSamplePeriod = 0.0;
    LFGlottModel mGlottModel;
    grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>> mWorkSpec;
};

} // namespace qvx_internal
