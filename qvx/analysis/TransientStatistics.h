#pragma once

// The statistics of transient detection: Wilson score bounds of a proportion
// and the confidence lowered near a beat.

#include <emmintrin.h>

#include <cmath>

namespace qvx_internal {

// Bounds of the Wilson score interval of successes out of trials, with g
// the squared number of standard deviations, for two proportions at once:
// (2s + g -+ sqrt(4gs(1 - s/t) + g^2)) / (2(t + g)), each lane with the
// operations of the one-proportion form in its order, so that each gives
// that form's value.
template <bool Upper>
inline __m128d wilsonBounds(__m128d s, __m128d t, double g)
{
    __m128d const G = _mm_set1_pd(g), two = _mm_set1_pd(2.0);
    __m128d const a = _mm_add_pd(_mm_mul_pd(two, s), G);
    __m128d const share = _mm_sub_pd(_mm_set1_pd(1.0), _mm_div_pd(s, t));
    __m128d const v = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(4.0), G), s), share), _mm_mul_pd(G, G));
    __m128d const root = _mm_sqrt_pd(v);
    return _mm_div_pd(Upper ? _mm_add_pd(a, root) : _mm_sub_pd(a, root), _mm_mul_pd(two, _mm_add_pd(t, G)));
}

inline double wilsonUpper(double successes, double trials, double g)
{
    return _mm_cvtsd_f64(wilsonBounds<true>(_mm_set_sd(successes), _mm_set_sd(trials), g));
}

inline double wilsonLower(double successes, double trials, double g)
{
    return _mm_cvtsd_f64(wilsonBounds<false>(_mm_set_sd(successes), _mm_set_sd(trials), g));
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
