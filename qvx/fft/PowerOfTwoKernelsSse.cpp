// Scalar and SSE2 builds of the power-of-two kernels, and the SSE build of the block
// operations: the baseline of every x86-64 machine.

#include <emmintrin.h>
#include <type_traits>
#include <xmmintrin.h>

#include "fft/FloatBlockKernelSet.h"
#include "fft/PowerOfTwoPlan.h"
#include "fft/PrimeRoots.h"

namespace libfft_implementation {
namespace {

// Traits of four floats per 128-bit register, with unaligned loads and stores; the complex, real
// and block kernel tables below are instantiated with it.
struct SseFloat {
    using T = float;
    using V = __m128;
    static constexpr int W = 4;
    static inline __attribute__((always_inline)) V load(const T* p) { return _mm_loadu_ps(p); }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm_storeu_ps(p, v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm_set1_ps(x); }
    static inline __attribute__((always_inline)) V min(V a, V b) { return _mm_min_ps(a, b); }
    static inline __attribute__((always_inline)) V max(V a, V b) { return _mm_max_ps(a, b); }
    // _MM_SHUFFLE(0, 1, 2, 3) takes lanes 3, 2, 1, 0, so v0 v1 v2 v3 becomes v3 v2 v1 v0.
    static inline __attribute__((always_inline)) V reverse(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
    // Splits four interleaved complex values r0 i0 … r3 i3 into r0 r1 r2 r3 and i0 i1 i2 i3: the
    // even lanes of both halves, then the odd ones.
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        V lo = load(p), hi = load(p + 4);
        r = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        i = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // Inverse of deinterleave: unpacklo gives r0 i0 r1 i1 and unpackhi r2 i2 r3 i3, written as
    // eight consecutive floats.
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i)
    {
        store(p, _mm_unpacklo_ps(r, i));
        store(p + 4, _mm_unpackhi_ps(r, i));
    }
    // Transposes the 4×4 block held in m[0] … m[3] in place, so m must point to four vectors.
    static inline __attribute__((always_inline)) void transpose(V* m) { _MM_TRANSPOSE4_PS(m[0], m[1], m[2], m[3]); }
};

// Two floats in the low half of a register, for the sizes that only two lanes divide:
// twice an odd number of points.
struct SsePairFloat {
    using T = float;
    using V = __m128;
    static constexpr int W = 2;
    static inline __attribute__((always_inline)) V load(const T* p)
    {
        // Reads only two floats into the low lanes and zeroes the upper two, so a load never
        // reaches past the pair.
        return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm_set1_ps(x); }
    // Swaps lanes 0 and 1 and leaves the unused upper lanes where they are.
    static inline __attribute__((always_inline)) V reverse(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 0, 1)); }
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        // One 16-byte load of r0 i0 r1 i1; the shuffle leaves r0 r1, or i0 i1, in the low lanes
        // and an unused copy above them.
        V both = _mm_loadu_ps(p);
        r = _mm_shuffle_ps(both, both, _MM_SHUFFLE(2, 0, 2, 0));
        i = _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i) { _mm_storeu_ps(p, _mm_unpacklo_ps(r, i)); }
    static inline __attribute__((always_inline)) void transpose(V* m)
    {
        // For rows a0 a1 and b0 b1, unpacklo yields a0 b0 a1 b1; m[0] keeps it, with a0 b0 low,
        // and movehl moves a1 b1 down into m[1]'s low lanes.
        V pairs = _mm_unpacklo_ps(m[0], m[1]);
        m[0] = pairs;
        m[1] = _mm_movehl_ps(pairs, pairs);
    }
};

struct SseDouble {
    using T = double;
    using V = __m128d;
    static constexpr int W = 2;
    static inline __attribute__((always_inline)) V load(const T* p) { return _mm_loadu_pd(p); }
    static inline __attribute__((always_inline)) void store(T* p, V v) { _mm_storeu_pd(p, v); }
    static inline __attribute__((always_inline)) V set1(T x) { return _mm_set1_pd(x); }
    static inline __attribute__((always_inline)) V reverse(V v) { return _mm_shuffle_pd(v, v, 1); }
    // Two complex values r0 i0 r1 i1 become r0 r1 and i0 i1.
    static inline __attribute__((always_inline)) void deinterleave(const T* p, V& r, V& i)
    {
        V lo = load(p), hi = load(p + 2);
        r = _mm_unpacklo_pd(lo, hi);
        i = _mm_unpackhi_pd(lo, hi);
    }
    static inline __attribute__((always_inline)) void interleave(T* p, V r, V i)
    {
        store(p, _mm_unpacklo_pd(r, i));
        store(p + 2, _mm_unpackhi_pd(r, i));
    }
    // The new m[0] waits in a temporary because m[1] is still built from the old m[0].
    static inline __attribute__((always_inline)) void transpose(V* m)
    {
        V a = _mm_unpacklo_pd(m[0], m[1]);
        m[1] = _mm_unpackhi_pd(m[0], m[1]);
        m[0] = a;
    }
};

} // namespace
} // namespace libfft_implementation

#include "fft/FloatBlockKernels.h"
#include "fft/PowerOfTwoKernels.h"

namespace libfft_implementation {

// constinit makes these tables constant-initialised, so they are complete before any dynamic
// initialiser reads them through the extern declarations.
constinit const FftKernels<float> kScalarKernelsFloat = kernelSet<ScalarTraits<float>>();
constinit const FftKernels<double> kScalarKernelsDouble = kernelSet<ScalarTraits<double>>();
constinit const FftKernels<float> kSseKernelsFloat = kernelSet<SseFloat>();
constinit const FftKernels<float> kSsePairKernelsFloat = kernelSet<SsePairFloat>();
constinit const FftKernels<double> kSseKernelsDouble = kernelSet<SseDouble>();
constinit const FloatBlockKernels kSseFloatBlocks = floatBlockKernelSet<SseFloat>();

} // namespace libfft_implementation
