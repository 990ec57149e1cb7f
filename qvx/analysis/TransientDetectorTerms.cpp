// The energy-spread detection's terms of each bin.

#include <emmintrin.h>

#include "analysis/TransientDetector.h"

namespace {

constexpr float kFloatEps = 1.1920929e-7f;

} // namespace

// The terms the energy-spread detection sums over a peak region, four bins at
// a time: the power of each bin, its time term and its spread term divided
// by the power, each 0 for a bin at or below the floor (a 0 leaves a sum as
// it is, so the sums are those of the counted bins alone). They are kept bin
// by bin as (power, time, spread, 0), so that a region's sums read one
// group of four per bin; the region sums read a few zero bins past the last.
void TransientDetector::spreadTerms(float const* amp, float const* time, float const* spread, int n)
{
    int const count = mBinPower.size() + RegionSums::kBinsReadPast;
    mBinTerms.resize(4 * count);
    float* X = mBinTerms.data();
    __m128 const floor = _mm_set1_ps(kFloatEps), one = _mm_set1_ps(1.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 const a = _mm_loadu_ps(amp + i);
        __m128 const p = _mm_mul_ps(a, a);
        __m128 const counted = _mm_cmpgt_ps(p, floor);
        // Uncounted lanes divide by 1, and their quotient is dropped.
        __m128 const divisor = _mm_or_ps(_mm_and_ps(counted, p), _mm_andnot_ps(counted, one));
        __m128 P = _mm_and_ps(counted, p);
        __m128 T = _mm_and_ps(counted, _mm_loadu_ps(time + i));
        __m128 D = _mm_and_ps(counted, _mm_div_ps(_mm_loadu_ps(spread + i), divisor));
        __m128 Z = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(P, T, D, Z);
        _mm_storeu_ps(X + 4 * i, P);
        _mm_storeu_ps(X + 4 * i + 4, T);
        _mm_storeu_ps(X + 4 * i + 8, D);
        _mm_storeu_ps(X + 4 * i + 12, Z);
    }
    for (; i < n; ++i) {
        float const p = amp[i] * amp[i];
        bool const counted = p > kFloatEps;
        X[4 * i] = counted ? p : 0.0f;
        X[4 * i + 1] = counted ? time[i] : 0.0f;
        X[4 * i + 2] = counted ? spread[i] / p : 0.0f;
        X[4 * i + 3] = 0.0f;
    }
    for (; i < count; ++i)
        _mm_storeu_ps(X + 4 * i, _mm_setzero_ps());
}
