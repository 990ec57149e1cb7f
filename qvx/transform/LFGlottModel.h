#pragma once

// The Liljencrants-Fant model of one period (length 1) of the glottal flow
// derivative. getGlottPars solves the model's two implicit equations for a
// shape (asymmetry, closure instant te, return phase ta) and keeps the last
// solution, since callers ask for the same shape frame after frame.

#include "grelm/GrelmVector.h"
#include "grelm/Indices.h"
#include "grelm/cplx.h"

namespace qvx_internal {

class LFGlottModel {
public:
    LFGlottModel() = default;

    // Returns the open-phase growth rate alpha and writes epsilon * ta into
    // epsTa (1 for an abrupt closure, ta <= 0). Out-of-range shapes throw
    // ParameterError, equations that cannot be solved InternalError; neither
    // touches the cache.
    float getGlottPars(float asym, float te, float ta, float& epsTa);
    // The timing parameters of the shape value Rd from the published
    // regressions (with the extended Rgp law from Rd 1.8476 and the
    // return-phase law above 2.7), then solved as getGlottPars does.
    float getGlottParsFromRd(float Rd, float& asym, float& te, float& ta, float& epsTa);

    // The grid at harmonics a..b (none when b < a), or at the given
    // multiples of the fundamental, as angular frequencies per period.
    void setWFreqs(grelm::grelm_indices::Range<int> const& harmonics);
    void setWFreqs(grelm::Container::GrelmVector<float> const& multiples);

    // out = the spectrum of one LF derivative pulse (negative peak Ee) at the
    // grid frequencies; the first point (frequency 0) is 0. Only the
    // derivative form exists (flow must be false).
    void createLFModelSpectrum(float te, float asym, float ta, float Ee, float alpha, float epsTa, bool flow,
                               grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>& out) const;

    grelm::Container::GrelmVector<float> mAngFreqs;
    float mAsym = -1.0f;
    float mTe = -1.0f;
    float mTa = -1.0f;
    float mAlpha = -1.0f;
    float mEpsTa = -1.0f;
};

} // namespace qvx_internal
