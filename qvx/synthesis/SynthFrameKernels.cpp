#include "synthesis/SynthFrameKernels.h"

#include <emmintrin.h>

namespace {

// Sine and cosine of four angles: the angle less the nearest multiple of
// pi/2 (taken off in three parts, exact for the phases a frame holds), then
// minimax polynomials on [-pi/4, pi/4], swapped and negated by quadrant.
void sinCos4(__m128 x, __m128& sine, __m128& cosine)
{
    __m128i const quadrant = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.63661977f)));
    __m128 const j = _mm_cvtepi32_ps(quadrant);
    __m128 y = _mm_sub_ps(x, _mm_mul_ps(j, _mm_set1_ps(1.5703125f)));
    y = _mm_sub_ps(y, _mm_mul_ps(j, _mm_set1_ps(4.837512969970703125e-4f)));
    y = _mm_sub_ps(y, _mm_mul_ps(j, _mm_set1_ps(7.54978995489188216e-8f)));
    __m128 const z = _mm_mul_ps(y, y);

    __m128 s = _mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(-1.9515295891e-4f)), _mm_set1_ps(8.3321608736e-3f));
    s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(-1.6666654611e-1f));
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), y), y);

    __m128 c = _mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(2.443315711809948e-5f)), _mm_set1_ps(-1.388731625493765e-3f));
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(4.166664568298827e-2f));
    c = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(c, z), z), _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(z, _mm_set1_ps(0.5f))));

    __m128i const one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    __m128 const swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quadrant, one), one));
    __m128 const sineSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(quadrant, two), 30));
    __m128 const cosineSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(quadrant, one), two), 30));
    __m128 const sinePart = _mm_or_ps(_mm_and_ps(swap, c), _mm_andnot_ps(swap, s));
    __m128 const cosinePart = _mm_or_ps(_mm_and_ps(swap, s), _mm_andnot_ps(swap, c));
    sine = _mm_xor_ps(sinePart, sineSign);
    cosine = _mm_xor_ps(cosinePart, cosineSign);
}

} // namespace

namespace qvx_internal {

void advancePhases4(int count, float const* freq, float* phase, float factor)
{
    __m128 const twoPi = _mm_set1_ps(6.2831855f), inverse = _mm_set1_ps(0.15915494f), scale = _mm_set1_ps(factor);
    for (int k = 0; k < count; k += 4) {
        __m128 const x = _mm_add_ps(_mm_loadu_ps(phase + k), _mm_mul_ps(_mm_loadu_ps(freq + k), scale));
        __m128 const turns = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(x, inverse)));
        _mm_storeu_ps(phase + k, _mm_sub_ps(x, _mm_mul_ps(twoPi, turns)));
    }
}

void polarToPairs4(int count, float const* amp, float const* phase, float* out)
{
    for (int k = 0; k < count; k += 4) {
        __m128 const a = _mm_loadu_ps(amp + k);
        __m128 sine, cosine;
        sinCos4(_mm_loadu_ps(phase + k), sine, cosine);
        // A negative amplitude is a bin whose sign a remix turned: it sounds
        // as its magnitude turned by pi. Zero and NaN give nothing.
        __m128 const usable = _mm_or_ps(_mm_cmpgt_ps(a, _mm_setzero_ps()), _mm_cmplt_ps(a, _mm_setzero_ps()));
        __m128 const re = _mm_and_ps(usable, _mm_mul_ps(a, cosine));
        __m128 const im = _mm_and_ps(usable, _mm_mul_ps(a, sine));
        _mm_storeu_ps(out + 2 * k, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(out + 2 * k + 4, _mm_unpackhi_ps(re, im));
    }
}

} // namespace qvx_internal
