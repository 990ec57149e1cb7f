#include "math/Array.h"

#include <algorithm>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvx {

namespace {

// Plain loops over restrict-qualified arrays, which the compiler vectorises.
template <typename T>
void scaleInPlace(T* __restrict data, T k, unsigned long n) noexcept
{
    if (k == T(1))
        return;
    if (k == T(0)) {
        std::fill_n(data, n, T(0));
    } else if (k == T(-1)) {
        for (unsigned long i = 0; i < n; ++i)
            data[i] = -data[i];
    } else {
        for (unsigned long i = 0; i < n; ++i)
            data[i] *= k;
    }
}

template <typename T>
void scale(T* __restrict out, T const* __restrict in, T k, unsigned long n) noexcept
{
    if (k == T(1)) {
        std::copy_n(in, n, out);
    } else if (k == T(0)) {
        std::fill_n(out, n, T(0));
    } else if (k == T(-1)) {
        for (unsigned long i = 0; i < n; ++i)
            out[i] = -in[i];
    } else {
        for (unsigned long i = 0; i < n; ++i)
            out[i] = in[i] * k;
    }
}

template <typename T>
void scaleInto(T* out, T const* in, T k, unsigned long n) noexcept
{
    if (out == in)
        scaleInPlace(out, k, n);
    else
        scale(out, in, k, n);
}

} // namespace

void Array::Mul(double* data, double k, unsigned long n) noexcept { scaleInPlace(data, k, n); }
void Array::Mul(float* data, float k, unsigned long n) noexcept { scaleInPlace(data, k, n); }
void Array::Mul(double* out, double const* in, double k, unsigned long n) noexcept { scaleInto(out, in, k, n); }
void Array::Mul(float* out, float const* in, float k, unsigned long n) noexcept { scaleInto(out, in, k, n); }

void Array::Fill(float* data, float value, unsigned long n) noexcept
{
    std::fill_n(data, n, value);
}

// The host's signals are doubles and every processor's are floats: both
// conversions run on every channel of every block. The compiler leaves these
// loops scalar at the optimisation level the project builds with, so they
// take four samples per step by hand, in one instruction where the processor
// has AVX and in two without; the packed conversions round as the scalar
// ones do.
namespace {

#if defined(__x86_64__) || defined(__i386__)
bool hasAvx() noexcept
{
    static bool const avx = __builtin_cpu_supports("avx");
    return avx;
}

// Four samples a step in one register of four doubles.
template <typename Out, typename In>
__attribute__((target("avx"))) unsigned long convertAvx(Out* __restrict out, In const* __restrict in,
                                                         unsigned long n) noexcept
{
    unsigned long i = 0;
    for (; i + 4 <= n; i += 4) {
        if constexpr (std::is_same_v<Out, float>)
            _mm_storeu_ps(out + i, _mm256_cvtpd_ps(_mm256_loadu_pd(in + i)));
        else
            _mm256_storeu_pd(out + i, _mm256_cvtps_pd(_mm_loadu_ps(in + i)));
    }
    return i;
}
#endif

} // namespace

void Array::DoubleToSingle(float* __restrict out, double const* __restrict in, unsigned long n) noexcept
{
    unsigned long i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx())
        i = convertAvx(out, in, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128 const low = _mm_cvtpd_ps(_mm_loadu_pd(in + i));
        __m128 const high = _mm_cvtpd_ps(_mm_loadu_pd(in + i + 2));
        _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<float>(in[i]);
}

void Array::SingleToDouble(double* __restrict out, float const* __restrict in, unsigned long n) noexcept
{
    unsigned long i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx())
        i = convertAvx(out, in, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128 const samples = _mm_loadu_ps(in + i);
        _mm_storeu_pd(out + i, _mm_cvtps_pd(samples));
        _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(samples, samples)));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<double>(in[i]);
}

} // namespace kvx
