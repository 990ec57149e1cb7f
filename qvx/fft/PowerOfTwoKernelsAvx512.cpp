// AVX-512 build of the power-of-two kernels and the block operations, chosen at run
// time when the processor and the operating system have AVX-512F. Only the code
// between the push and pop of the target options uses it; the kernel tables below it
// are plain data.

#include <immintrin.h>
#include <type_traits>

#include "fft/FloatBlockKernelSet.h"
#include "fft/PowerOfTwoPlan.h"
#include "fft/PrimeRoots.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

namespace libfft_implementation {
namespace {

// Lane indices of the two-source permutes, built once at compile time: the first source's
// lanes are 0 … W − 1, the second's W … 2W − 1.
template <class Index, int W>
struct LaneTables {
    Index even[W], odd[W], low[W], high[W], reversed[W];
    // Rows i and i + h of a block transpose at level h: lanes of row i keep their value
    // where bit h of the column is clear and take row i + h's lane c − h where it is set.
    Index keepLow[4][W], keepHigh[4][W];

    constexpr LaneTables() : even(), odd(), low(), high(), reversed(), keepLow(), keepHigh()
    {
        for (int c = 0; c < W; ++c) {
            even[c] = 2 * c;
            odd[c] = 2 * c + 1;
            low[c] = (c % 2 == 0) ? c / 2 : W + c / 2;
            high[c] = (c % 2 == 0) ? W / 2 + c / 2 : W + W / 2 + c / 2;
            reversed[c] = W - 1 - c;
        }
        int level = 0;
        for (int h = W / 2; h >= 1; h /= 2, ++level) {
            for (int c = 0; c < W; ++c) {
                keepLow[level][c] = (c & h) == 0 ? c : W + c - h;
                keepHigh[level][c] = (c & h) == 0 ? c + h : W + c;
            }
        }
    }
};

constexpr LaneTables<int, 16> kLanes16{};
constexpr LaneTables<long long, 8> kLanes8{};

template <class Index, int W>
inline __attribute__((always_inline)) __m512i lanes(const Index (&table)[W])
{
    return _mm512_loadu_si512(table);
}

// The transpose of a W×W block of rows by halving levels: at each level h the rows i and
// i + h (bit h of i clear) swap their off-diagonal h×h blocks.
template <class S, class Index>
inline __attribute__((always_inline)) void blockTranspose(typename S::V* m, const LaneTables<Index, S::W>& tables)
{
    using V = typename S::V;
    constexpr int W = S::W;
    int level = 0;
    #pragma GCC unroll 4
    for (int h = W / 2; h >= 1; h /= 2, ++level) {
        const __m512i keepLow = lanes(tables.keepLow[level]);
        const __m512i keepHigh = lanes(tables.keepHigh[level]);
        #pragma GCC unroll 16
        for (int i = 0; i < W; ++i) {
            if ((i & h) != 0)
                continue;
            V lo = S::permute(m[i], keepLow, m[i + h]);
            V hi = S::permute(m[i], keepHigh, m[i + h]);
            m[i] = lo;
            m[i + h] = hi;
        }
    }
}

struct Avx512Float {
    using T = float;
    using V = __m512;
    static constexpr int W = 16;
    static inline __attribute__((always_inline)) V load(const T* p) { return _mm512_loadu_ps(p); }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm512_storeu_ps(p, v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm512_set1_ps(x); }
    // The zero-masked forms: the plain ones start from an undefined vector that the compiler warns of.
    static inline __attribute__((always_inline)) V min(V a, V b) { return _mm512_maskz_min_ps(0xFFFF, a, b); }
    static inline __attribute__((always_inline)) V max(V a, V b) { return _mm512_maskz_max_ps(0xFFFF, a, b); }
    static inline __attribute__((always_inline)) V reverse(V v)
    {
        return _mm512_permutex2var_ps(v, lanes(kLanes16.reversed), v);
    }
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        V lo = load(p), hi = load(p + W);
        r = _mm512_permutex2var_ps(lo, lanes(kLanes16.even), hi);
        i = _mm512_permutex2var_ps(lo, lanes(kLanes16.odd), hi);
    }
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i)
    {
        store(p, _mm512_permutex2var_ps(r, lanes(kLanes16.low), i));
        store(p + W, _mm512_permutex2var_ps(r, lanes(kLanes16.high), i));
    }
    static inline __attribute__((always_inline)) V permute(V a, __m512i idx, V b)
    {
        return _mm512_permutex2var_ps(a, idx, b);
    }
    static inline __attribute__((always_inline)) void transpose(V* m) { blockTranspose<Avx512Float>(m, kLanes16); }
};

struct Avx512Double {
    using T = double;
    using V = __m512d;
    static constexpr int W = 8;
    static inline __attribute__((always_inline)) V load(const T* p) { return _mm512_loadu_pd(p); }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm512_storeu_pd(p, v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm512_set1_pd(x); }
    static inline __attribute__((always_inline)) V reverse(V v)
    {
        return _mm512_permutex2var_pd(v, lanes(kLanes8.reversed), v);
    }
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        V lo = load(p), hi = load(p + W);
        r = _mm512_permutex2var_pd(lo, lanes(kLanes8.even), hi);
        i = _mm512_permutex2var_pd(lo, lanes(kLanes8.odd), hi);
    }
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i)
    {
        store(p, _mm512_permutex2var_pd(r, lanes(kLanes8.low), i));
        store(p + W, _mm512_permutex2var_pd(r, lanes(kLanes8.high), i));
    }
    static inline __attribute__((always_inline)) V permute(V a, __m512i idx, V b)
    {
        return _mm512_permutex2var_pd(a, idx, b);
    }
    static inline __attribute__((always_inline)) void transpose(V* m) { blockTranspose<Avx512Double>(m, kLanes8); }
};

} // namespace
} // namespace libfft_implementation

#include "fft/FloatBlockKernels.h"
#include "fft/PowerOfTwoKernels.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace libfft_implementation {

constinit const FftKernels<float> kAvx512KernelsFloat = kernelSet<Avx512Float>();
constinit const FftKernels<double> kAvx512KernelsDouble = kernelSet<Avx512Double>();
constinit const FloatBlockKernels kAvx512FloatBlocks = floatBlockKernelSet<Avx512Float>();

} // namespace libfft_implementation
