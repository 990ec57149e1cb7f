/*
 * Defines multiplyPoints for float and double, each specialization forwarding to an SSE2 kernel
 * chosen at compile time by whether b is conjugated.
 */
#include "fft/ComplexProducts.h"

#include <emmintrin.h>

namespace libfft_implementation {

namespace {

// Multiplying by exactly 1 changes no value, so one body serves the unscaled products.
template <bool Conjugate>
void multiplyFloat(const float* a, const float* b, float* out, long count, float scale)
{
    // a·b = a·br + swap(a)·bi·(−1, 1); with conj b the signs turn round.
    const __m128 signs = Conjugate ? _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f) : _mm_set_ps(0.0f, -0.0f, 0.0f, -0.0f);
    const __m128 s = _mm_set1_ps(scale);
    long k = 0;
    // Two complex values per vector with unaligned loads; each pair is read before it is stored,
    // so out may be a.
    for (; k + 2 <= count; k += 2) {
        const __m128 x = _mm_loadu_ps(a + 2 * k), y = _mm_loadu_ps(b + 2 * k);
        // re repeats each point's br in both its lanes and im its bi; swapped exchanges ar and ai.
        const __m128 re = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 im = _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 swapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
        // xor with −0 negates lane 0 for a·b, giving ar·br − ai·bi and ai·br + ar·bi; for conj b
        // lane 1 is negated instead, giving ai·br − ar·bi.
        const __m128 product = _mm_add_ps(_mm_mul_ps(x, re), _mm_xor_ps(_mm_mul_ps(swapped, im), signs));
        _mm_storeu_ps(out + 2 * k, _mm_mul_ps(product, s));
    }
    // An odd count leaves one point; adding a negated product rounds as subtracting it does, so
    // this matches the vector lanes.
    for (; k < count; ++k) {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = Conjugate ? -b[2 * k + 1] : b[2 * k + 1];
        out[2 * k] = scale * (ar * br - ai * bi);
        out[2 * k + 1] = scale * (ai * br + ar * bi);
    }
}

template <bool Conjugate>
void multiplyDouble(const double* a, const double* b, double* out, long count, double scale)
{
    const __m128d signs = Conjugate ? _mm_set_pd(-0.0, 0.0) : _mm_set_pd(0.0, -0.0);
    const __m128d s = _mm_set1_pd(scale);
    // One complex value per vector, so no scalar tail is needed.
    for (long k = 0; k < count; ++k) {
        const __m128d x = _mm_loadu_pd(a + 2 * k), y = _mm_loadu_pd(b + 2 * k);
        const __m128d re = _mm_unpacklo_pd(y, y), im = _mm_unpackhi_pd(y, y);
        const __m128d swapped = _mm_shuffle_pd(x, x, 1);
        const __m128d product = _mm_add_pd(_mm_mul_pd(x, re), _mm_xor_pd(_mm_mul_pd(swapped, im), signs));
        _mm_storeu_pd(out + 2 * k, _mm_mul_pd(product, s));
    }
}

} // namespace

template <>
void multiplyPoints<false, float>(const float* a, const float* b, float* out, long count, float scale)
{
    multiplyFloat<false>(a, b, out, count, scale);
}

template <>
void multiplyPoints<true, float>(const float* a, const float* b, float* out, long count, float scale)
{
    multiplyFloat<true>(a, b, out, count, scale);
}

template <>
void multiplyPoints<false, double>(const double* a, const double* b, double* out, long count, double scale)
{
    multiplyDouble<false>(a, b, out, count, scale);
}

template <>
void multiplyPoints<true, double>(const double* a, const double* b, double* out, long count, double scale)
{
    multiplyDouble<true>(a, b, out, count, scale);
}

} // namespace libfft_implementation
