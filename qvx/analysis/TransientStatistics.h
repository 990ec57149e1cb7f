#pragma once

// The statistics of transient detection: Wilson score bounds of a proportion
// and the confidence lowered near a beat.

#include <cmath>

namespace qvx_internal {

// Bounds of the Wilson score interval of successes out of trials, with g
// the squared number of standard deviations.
inline double wilsonUpper(double successes, double trials, double g)
{
    return (2 * successes + g + std::sqrt(4 * g * successes * (1 - successes / trials) + g * g)) / (2 * (trials + g));
}

inline double wilsonLower(double successes, double trials, double g)
{
    return (2 * successes + g - std::sqrt(4 * g * successes * (1 - successes / trials) + g * g)) / (2 * (trials + g));
}

// g for a frame delta seconds from the nearer beat: z is lowered by up to
// weight, and never below 0 (a larger lowering would raise z again once
// squared).
inline double beatConfidence(double g, double delta, double weight, double width)
{
    double const z = std::sqrt(g) - weight * std::exp(-0.5 * (delta / width) * (delta / width));
    return z > 0.0 ? z * z : 0.0;
}

} // namespace qvx_internal
