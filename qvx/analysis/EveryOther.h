#pragma once

// Copies out of a frame's amplitude and phase store, where the amplitudes
// and the phases each lie every other float.

#include <emmintrin.h>

#include "grelm/VectorSlice.h"

namespace qvx_internal {

// out[i] = a[i] for every element of the slice; a slice of stride 2 is taken
// four elements at a time, the last group stopping short of its last
// element so that nothing past it is read.
inline void copyEveryOther(float* out, grelm::Container::VectorSlice<float> const& a)
{
    int const n = a.size();
    int i = 0;
    if (a.stride() == 2) {
        float const* x = a.data();
        for (; i + 4 < n; i += 4) {
            __m128 const low = _mm_loadu_ps(x + 2 * i), high = _mm_loadu_ps(x + 2 * i + 4);
            _mm_storeu_ps(out + i, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        }
    }
    for (; i < n; ++i)
        out[i] = a[i];
}

} // namespace qvx_internal
