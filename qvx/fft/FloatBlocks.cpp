#include "fft/FloatBlocks.h"

#include <xmmintrin.h>

#include <algorithm>

namespace libfft {

void multiplyInPlace(float* x, const float* w, long n)
{
    long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(w + i)));
    for (; i < n; ++i)
        x[i] *= w[i];
}

void addInPlace(float* acc, const float* x, long n)
{
    long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(acc + i, _mm_add_ps(_mm_loadu_ps(acc + i), _mm_loadu_ps(x + i)));
    for (; i < n; ++i)
        acc[i] += x[i];
}

void divide(float* out, const float* num, const float* den, long n)
{
    long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_loadu_ps(num + i), _mm_loadu_ps(den + i)));
    for (; i < n; ++i)
        out[i] = num[i] / den[i];
}

void minMax(const float* x, long n, float& smallest, float& largest)
{
    float lo = x[0], hi = x[0];
    long i = 0;
    if (n >= 4) {
        __m128 vlo = _mm_loadu_ps(x), vhi = vlo;
        for (i = 4; i + 4 <= n; i += 4) {
            __m128 const v = _mm_loadu_ps(x + i);
            vlo = _mm_min_ps(vlo, v);
            vhi = _mm_max_ps(vhi, v);
        }
        float l[4], h[4];
        _mm_storeu_ps(l, vlo);
        _mm_storeu_ps(h, vhi);
        lo = std::min({l[0], l[1], l[2], l[3]});
        hi = std::max({h[0], h[1], h[2], h[3]});
    }
    for (; i < n; ++i) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    smallest = lo;
    largest = hi;
}

} // namespace libfft
