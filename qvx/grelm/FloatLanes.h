#pragma once

// Four single-precision lanes of the vector unit, in the compiler's portable
// vector type: element-wise operators, no alignment asked of the memory they
// are loaded from.

#include <cstring>

namespace grelm {

using FloatLanes = float __attribute__((vector_size(16)));

inline FloatLanes loadLanes(float const* p)
{
    FloatLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(float* p, FloatLanes v) { std::memcpy(p, &v, sizeof v); }

// Pairwise, so that the result does not depend on how the lanes were filled.
inline float laneSum(FloatLanes v) { return (v[0] + v[1]) + (v[2] + v[3]); }

} // namespace grelm
