#pragma once

#include <utility>

namespace qvx_internal {

// The maximum of the cubic through (0, y0), (1, y1), (2, y2), (3, y3), fitted
// to the logarithms when all samples are positive: (value, position 0 to 3).
// A fit without a maximum inside the four samples gives the larger of y1 and y2.
std::pair<float, float> lagrange(float y0, float y1, float y2, float y3);

} // namespace qvx_internal
