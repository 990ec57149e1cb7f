#pragma once

// The records a caller takes out of a run that computes analysis data, one
// per queued result; each begins with the channel and the frame time.

#include <vector>

#include "framework/TaggedRecords.h"

namespace qvx_2_99_94 {

struct ComplexSpecInfo {
    using Queued = ComplexSpecInfoTagged;
    int channel = 0;
    double time = 0;
    std::vector<ComplexData> spectrum;
};

struct AmPhFrSpecInfo {
    using Queued = AmPhFrSpecInfoTagged;
    int channel = 0;
    double time = 0;
    int binCount = 0;
    std::vector<float> amplitudes;
    std::vector<float> phases;
    std::vector<float> frequencies;
};

struct F0Info {
    using Queued = F0InfoTagged;
    int channel = 0;
    double time = 0;
    float values[4] = {};
};

struct FormantInfo {
    using Queued = FormantInfoTagged;
    int channel = 0;
    double time = 0;
    float values[3] = {};
};

struct TransientInfo {
    using Queued = TransientInfoTagged;
    int channel = 0;
    double time = 0;
    double start = 0;
    double end = 0;
    float value3 = 0;
    float value4 = 0;
};

// A transient with its frequency bands, copied into the caller's arrays.
struct ExtendedTransientInfo : TransientInfo {
    float* lowerEdges = nullptr;
    float* upperEdges = nullptr;
    int capacity = 0;
    int bandCount = 0;
};

struct VufInfo {
    using Queued = VufInfoTagged;
    int channel = 0;
    double time = 0;
    float vuFrequency = 0;
};

} // namespace qvx_2_99_94
