#pragma once

#include "common/String.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kvx {

// The ways a delay line can read its signal between two samples, by name.
class DelayInterpolationSettings {
public:
    enum class Mode : int32_t {
        nearest = 0,
        linear = 1,
        lagrange3 = 2,
        allpass = 3,  // first order
        nearestXfade = 4,
        hermite3 = 5,
        watte3 = 6,
        bspline3 = 7,
        parabolic = 8,
        allpass2 = 9,
        allpass3 = 10,
    };

    static StringMap<Mode> const& getInterpolationModeMap() noexcept;
    static bool IsValidInterpolationMode(String const& name) noexcept;
};

} // namespace kvx
