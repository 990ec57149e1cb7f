#include "analysis/RegionSums.h"

#include <emmintrin.h>

#include <algorithm>

void RegionSums::reserve(int bins) { mSums.reserve(4 * (bins + 1)); }

namespace {

// Adds one bin's four terms, or zeros where keep is clear: (power, time) and
// (spread, 0) are two pairs of sums in double.
inline void addBin(float const* bin, __m128 keep, __m128d& low, __m128d& high)
{
    __m128 const x = _mm_and_ps(_mm_loadu_ps(bin), keep);
    low = _mm_add_pd(low, _mm_cvtps_pd(x));
    high = _mm_add_pd(high, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
}

} // namespace

// Most regions hold one to four bins, and a loop whose count follows the
// region's length mispredicts its exit nearly every region. A region is
// summed instead in groups of four bins, those past its end entering as
// +0, which leaves a sum that starts at +0 as it is: each lane keeps its
// additions in rising bin order, and the results are those of a plain loop.
void RegionSums::sum(float const* terms, VectorDC<int> const& bounds, VectorDC<int> const& maxima)
{
    int const regions = std::max(std::min(maxima.size(), bounds.size() - 1), 0);
    mSums.resize(4 * regions);
    double* out = mSums.data();
    for (int k = 0; k < regions; ++k) {
        int const s = bounds[k], e = std::max(maxima[k], bounds[k + 1] - 1);
        __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
        for (int j = s; j < e; j += 4) {
            __m128i const left = _mm_set1_epi32(e - j);
            float const* bin = terms + 4 * j;
            addBin(bin, _mm_castsi128_ps(_mm_cmpgt_epi32(left, _mm_setzero_si128())), low, high);
            addBin(bin + 4, _mm_castsi128_ps(_mm_cmpgt_epi32(left, _mm_set1_epi32(1))), low, high);
            addBin(bin + 8, _mm_castsi128_ps(_mm_cmpgt_epi32(left, _mm_set1_epi32(2))), low, high);
            addBin(bin + 12, _mm_castsi128_ps(_mm_cmpgt_epi32(left, _mm_set1_epi32(3))), low, high);
        }
        _mm_storeu_pd(out + 4 * k, low);
        _mm_storeu_pd(out + 4 * k + 2, high);
    }
}
