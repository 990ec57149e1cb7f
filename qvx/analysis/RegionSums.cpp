#include "analysis/RegionSums.h"

#include <emmintrin.h>

#include <algorithm>

void RegionSums::reserve(int bins) { mSums.reserve(4 * (bins + 1)); }

// A bin's four terms are one load; (power, time) and (spread, 0) are two
// pairs of sums in double, each lane its own sum in rising order.
void RegionSums::sum(float const* terms, VectorDC<int> const& bounds, VectorDC<int> const& maxima)
{
    int const regions = std::max(std::min(maxima.size(), bounds.size() - 1), 0);
    mSums.resize(4 * regions);
    for (int k = 0; k < regions; ++k) {
        int const s = bounds[k], e = std::max(maxima[k], bounds[k + 1] - 1);
        __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
        for (int j = s; j < e; ++j) {
            __m128 const x = _mm_loadu_ps(terms + 4 * j);
            low = _mm_add_pd(low, _mm_cvtps_pd(x));
            high = _mm_add_pd(high, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
        }
        _mm_storeu_pd(mSums.data() + 4 * k, low);
        _mm_storeu_pd(mSums.data() + 4 * k + 2, high);
    }
}
