// Kernels of the element-wise block operations (FloatBlocks.h), written once
// over the float traits of the power-of-two FFT kernels (S::V a vector of S::W
// floats with +, *, /, load, store, min and max) and compiled in the same
// units, once per instruction set. Every element takes one rounding per
// operation, the plain loop's, whatever the width. Internal linkage on
// purpose: a unit compiled for a wider instruction set must not lend its copy
// to the baseline code. Include only after the intrinsics headers, inside the
// unit's target region; it includes nothing itself.

#define LIBFFT_BLOCK_INLINE inline __attribute__((always_inline))

namespace libfft_implementation {
namespace {

template <class S, class Op, class Tail>
LIBFFT_BLOCK_INLINE void elementWise(float* out, const float* a, const float* b, long n, Op op, Tail tail)
{
    long i = 0;
    for (; i + S::W <= n; i += S::W)
        S::store(out + i, op(S::load(a + i), S::load(b + i)));
    for (; i < n; ++i)
        out[i] = tail(a[i], b[i]);
}

template <class S>
void multiplyInPlaceKernel(float* x, const float* w, long n)
{
    elementWise<S>(x, x, w, n, [](auto p, auto q) { return p * q; }, [](float p, float q) { return p * q; });
}

template <class S>
void addInPlaceKernel(float* acc, const float* x, long n)
{
    elementWise<S>(acc, acc, x, n, [](auto p, auto q) { return p + q; }, [](float p, float q) { return p + q; });
}

template <class S>
void divideKernel(float* out, const float* num, const float* den, long n)
{
    elementWise<S>(out, num, den, n, [](auto p, auto q) { return p / q; }, [](float p, float q) { return p / q; });
}

template <class S>
void minMaxKernel(const float* x, long n, float& smallest, float& largest)
{
    float lo = x[0], hi = x[0];
    long i = 0;
    if (n >= S::W) {
        typename S::V vlo = S::load(x), vhi = vlo;
        for (i = S::W; i + S::W <= n; i += S::W) {
            typename S::V const v = S::load(x + i);
            vlo = S::min(vlo, v);
            vhi = S::max(vhi, v);
        }
        float l[S::W], h[S::W];
        S::store(l, vlo);
        S::store(h, vhi);
        for (int j = 0; j < S::W; ++j) {
            lo = l[j] < lo ? l[j] : lo;
            hi = h[j] > hi ? h[j] : hi;
        }
    }
    for (; i < n; ++i) {
        lo = x[i] < lo ? x[i] : lo;
        hi = x[i] > hi ? x[i] : hi;
    }
    smallest = lo;
    largest = hi;
}

template <class S>
constexpr FloatBlockKernels floatBlockKernelSet()
{
    return FloatBlockKernels{&multiplyInPlaceKernel<S>, &addInPlaceKernel<S>, &divideKernel<S>, &minMaxKernel<S>};
}

} // namespace
} // namespace libfft_implementation

#undef LIBFFT_BLOCK_INLINE
