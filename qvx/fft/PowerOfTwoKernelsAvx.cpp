// AVX build of the power-of-two kernels and the block operations, chosen at run time
// when the processor has AVX. Only the code between the push and pop of the target
// options uses AVX; the kernel tables below it are plain data.

#include <immintrin.h>
#include <type_traits>

#include "fft/FloatBlockKernelSet.h"
#include "fft/PowerOfTwoPlan.h"
#include "fft/PrimeRoots.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace libfft_implementation {
namespace {

// Describes eight floats in one __m256 for the kernel templates. Loads and stores are unaligned,
// so buffers need no 32-byte alignment. Only this type supplies min and max, and only it is passed
// to floatBlockKernelSet below.
struct AvxFloat {
    using T = float;
    using V = __m256;
    // Lane count: each vector holds eight floats, so a complex deinterleave reads sixteen floats
    // and the transpose works on eight rows.
    static constexpr int W = 8;
    static inline __attribute__((always_inline)) V load(const T* p) { return _mm256_loadu_ps(p); }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm256_storeu_ps(p, v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm256_set1_ps(x); }
    static inline __attribute__((always_inline)) V min(V a, V b) { return _mm256_min_ps(a, b); }
    static inline __attribute__((always_inline)) V max(V a, V b) { return _mm256_max_ps(a, b); }
    // Swapping the 128-bit halves and then reversing within each half gives full reversal: lanes
    // 0…7 become 4,5,6,7,0,1,2,3 and then 7,6,5,4,3,2,1,0.
    static inline __attribute__((always_inline)) V reverse(V v)
    {
        V swapped = _mm256_permute2f128_ps(v, v, 1);
        return _mm256_permute_ps(swapped, _MM_SHUFFLE(0, 1, 2, 3));
    }
    // Splits sixteen floats r0 i0 … r7 i7 into a vector of r and a vector of i. The half-permutes
    // give a = r0 i0 r1 i1 | r4 i4 r5 i5 and b = r2 i2 r3 i3 | r6 i6 r7 i7. Taking elements 0 and
    // 2 of each half then yields r0…r3 | r4…r7.
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        V lo = load(p), hi = load(p + 8);
        V a = _mm256_permute2f128_ps(lo, hi, 0x20);
        V b = _mm256_permute2f128_ps(lo, hi, 0x31);
        r = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        i = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // Inverse of deinterleave. Unpacking gives r0 i0 r1 i1 | r4 i4 r5 i5 and r2 i2 r3 i3 | r6 i6
    // r7 i7. Joining the low halves and then the high halves restores the pair order over sixteen
    // floats.
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i)
    {
        V lo = _mm256_unpacklo_ps(r, i), hi = _mm256_unpackhi_ps(r, i);
        store(p, _mm256_permute2f128_ps(lo, hi, 0x20));
        store(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    }
    // Transposes m[0..7] in place as an 8×8 matrix: afterwards lane k of m[j] holds the old lane j
    // of m[k].
    static inline __attribute__((always_inline)) void transpose(V* m)
    {
        V t0 = _mm256_unpacklo_ps(m[0], m[1]), t1 = _mm256_unpackhi_ps(m[0], m[1]);
        V t2 = _mm256_unpacklo_ps(m[2], m[3]), t3 = _mm256_unpackhi_ps(m[2], m[3]);
        V t4 = _mm256_unpacklo_ps(m[4], m[5]), t5 = _mm256_unpackhi_ps(m[4], m[5]);
        V t6 = _mm256_unpacklo_ps(m[6], m[7]), t7 = _mm256_unpackhi_ps(m[6], m[7]);
        // 0x44 takes elements 0 and 1 of each source in every 128-bit half, and 0xEE takes
        // elements 2 and 3. This gathers four-element column pieces.
        V u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
        V u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
        V u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
        V u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
        // 0x20 joins the low halves of u and u+4 to give rows 0–3. 0x31 joins the high halves to
        // give rows 4–7.
        m[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
        m[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
        m[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
        m[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
        m[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
        m[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
        m[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
        m[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
    }
};

// Describes four doubles in one __m256d. It has no min or max, so it serves the kernelSet tables
// only.
struct AvxDouble {
    using T = double;
    using V = __m256d;
    static constexpr int W = 4;
    static inline __attribute__((always_inline)) V load(const T* p) { return _mm256_loadu_pd(p); }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm256_storeu_pd(p, v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm256_set1_pd(x); }
    // The halves swap to 2,3,0,1. Then mask 0x5 swaps the two elements within each half, giving
    // 3,2,1,0.
    static inline __attribute__((always_inline)) V reverse(V v)
    {
        V swapped = _mm256_permute2f128_pd(v, v, 1);
        return _mm256_permute_pd(swapped, 0x5);
    }
    // Eight doubles r0 i0 … r3 i3 become a = r0 i0 | r2 i2 and b = r1 i1 | r3 i3. Unpacking the
    // low elements gives r0 r1 | r2 r3, and unpacking the high elements gives the i values.
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        V lo = load(p), hi = load(p + 4);
        V a = _mm256_permute2f128_pd(lo, hi, 0x20);
        V b = _mm256_permute2f128_pd(lo, hi, 0x31);
        r = _mm256_unpacklo_pd(a, b);
        i = _mm256_unpackhi_pd(a, b);
    }
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i)
    {
        V lo = _mm256_unpacklo_pd(r, i), hi = _mm256_unpackhi_pd(r, i);
        store(p, _mm256_permute2f128_pd(lo, hi, 0x20));
        store(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
    // Performs the same in-place transpose for a 4×4 block. One unpack stage and one half-permute
    // stage are enough.
    static inline __attribute__((always_inline)) void transpose(V* m)
    {
        V t0 = _mm256_unpacklo_pd(m[0], m[1]), t1 = _mm256_unpackhi_pd(m[0], m[1]);
        V t2 = _mm256_unpacklo_pd(m[2], m[3]), t3 = _mm256_unpackhi_pd(m[2], m[3]);
        m[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
        m[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
        m[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
        m[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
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

// constinit requires constant initialization, so no code runs at load time. These tables can
// therefore exist on processors without AVX, and they are only used when chosen at run time.
constinit const FftKernels<float> kAvxKernelsFloat = kernelSet<AvxFloat>();
constinit const FftKernels<double> kAvxKernelsDouble = kernelSet<AvxDouble>();
constinit const FloatBlockKernels kAvxFloatBlocks = floatBlockKernelSet<AvxFloat>();

} // namespace libfft_implementation
