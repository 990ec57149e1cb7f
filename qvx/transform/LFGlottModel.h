#pragma once

// The Liljencrants-Fant model of one period (length 1) of the glottal flow
// derivative. getGlottPars solves the model's two implicit equations for a
// shape (asymmetry, closure instant te, return phase ta) and keeps the last
// solution, since callers ask for the same shape frame after frame.

#include "grelm/GrelmVector.h"

namespace qvx_internal {

class LFGlottModel {
public:
    LFGlottModel() = default;

    // Returns the open-phase growth rate alpha and writes epsilon * ta into
    // epsTa (1 for an abrupt closure, ta <= 0). Out-of-range shapes throw
    // ParameterError, equations that cannot be solved InternalError; neither
    // touches the cache.
    float getGlottPars(float asym, float te, float ta, float& epsTa);

    grelm::Container::GrelmVector<float> mAngFreqs;
    float mAsym = -1.0f;
    float mTe = -1.0f;
    float mTa = -1.0f;
    float mAlpha = -1.0f;
    float mEpsTa = -1.0f;
};

} // namespace qvx_internal
