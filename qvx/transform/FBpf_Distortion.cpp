/*
 * Sizes, fills from interleaved file values and interpolates the paired source and target
 * frequency vectors of one warping entry.
 */
#include "transform/FBpf_Distortion.h"

namespace qvx_internal {

void FBpf_Distortion::resize(int K)
{
    mSourceFreqs.resize(K, 0.0f);
    mTargetFreqs.resize(K, 0.0f);
}

void FBpf_Distortion::reserve(int K)
{
    mSourceFreqs.reserve(K);
    mTargetFreqs.reserve(K);
}

// Even j goes to the source vector and odd j to the target, both at index j / 2, so j = 5 sets
// target point 2.
void FBpf_Distortion::storeValue(int j, float value)
{
    (j % 2 == 0 ? mSourceFreqs : mTargetFreqs)[j / 2] = value;
}

void FBpf_Distortion::interpolate(FBpf_Distortion const& a, FBpf_Distortion const& b, double x)
{
    interpolateCurve(mSourceFreqs, a.mSourceFreqs, b.mSourceFreqs, a.mTime, b.mTime, x);
    interpolateCurve(mTargetFreqs, a.mTargetFreqs, b.mTargetFreqs, a.mTime, b.mTime, x);
}

} // namespace qvx_internal
