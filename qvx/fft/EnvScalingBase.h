#pragma once

// What the envelope scaling reads of the run's weighting: the equal-loudness
// weights, the number of bins they were built for and the mean-level mode.

#include "grelm/EqualLoudness.h"
#include "grelm/SpectralUtilities.h"

namespace qvx_internal {

struct EnvScalingBase : EqualLoudness<float> {
    // 0 until the weights are built.
    int mNumBins = 0;
    MeanEnv_Mode_E mMeanMode = MeanEnv_Loudness;
};

} // namespace qvx_internal
