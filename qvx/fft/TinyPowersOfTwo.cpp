#include "fft/TinyPowersOfTwo.h"

#include <array>
#include <type_traits>

#include "fft/PowerOfTwoPlan.h"
#include "fft/PrimeRoots.h"

#include "fft/PowerOfTwoKernels.h"

namespace libfft_implementation {

namespace {

template <class T>
using Scalar = ScalarTraits<T>;

// The radix of the first pass the kernels run for M points. The narrowest vector set,
// which every x86-64 processor has (four floats or two doubles to a register), takes M
// points when its width divides M and M holds width² points, and starts with a pass of
// that radix, whose lanes compute what scalar passes of the same radices compute; smaller
// sizes run on the scalar set, in one pass of radix M.
template <class T, int M>
constexpr int firstRadix()
{
    constexpr int width = 16 / sizeof(T);
    return M % width == 0 && M >= width * width ? width : M;
}

// cos and sin of 2πm/M for M dividing 8, as the kernels' tables round them: the quarter
// turns exact, the eighths from the constant their butterflies use.
constexpr long double kRootHalf = 0.70710678118654752440L;
constexpr long double kEighthCos[8] = {1.0L, kRootHalf, 0.0L, -kRootHalf, -1.0L, -kRootHalf, 0.0L, kRootHalf};

template <int M>
constexpr long double rootCos(int m)
{
    return kEighthCos[m * (8 / M) % 8];
}

template <int M>
constexpr long double rootSin(int m)
{
    return kEighthCos[(m * (8 / M) + 6) % 8];
}

// The twiddles of the second pass over M points, laid out as the scalar passes read them:
// for each j of the first pass's span, radix − 1 pairs (cos, −sin) of 2πqj/M.
template <class T, int M>
struct TinyTwiddles {
    static constexpr int kSpan = firstRadix<T, M>(), kRadix = M / kSpan;
    static constexpr std::array<T, 2 * (kRadix - 1) * kSpan> values = [] {
        std::array<T, 2 * (kRadix - 1) * kSpan> w{};
        for (int j = 0; j < kSpan; ++j) {
            for (int q = 1; q < kRadix; ++q) {
                w[2 * (kRadix - 1) * j + 2 * (q - 1)] = static_cast<T>(rootCos<M>(q * j));
                w[2 * (kRadix - 1) * j + 2 * (q - 1) + 1] = static_cast<T>(-rootSin<M>(q * j));
            }
        }
        return w;
    }();
};

// One pass of radix R and span Span over M points, as radixPass runs it, unrolled.
template <class T, int M, int R, int Span, bool Inverse, class In, class Out>
inline __attribute__((always_inline)) void tinyPass(In in, Out out, const T* tw)
{
    constexpr int stride = M / R, length = R * Span, blocks = M / length;
    #pragma GCC unroll 8
    for (int k = 0; k < blocks; ++k) {
        #pragma GCC unroll 8
        for (int j = 0; j < Span; ++j)
            radixStep<Scalar<T>, R, Inverse>(in, out, j, k, stride, Span, length, tw);
    }
}

// The passes of a complex transform of M points from `in` to `out`.
template <class T, int M, bool Inverse, class In, class Out>
inline __attribute__((always_inline)) void tinyPasses(In in, Out out)
{
    constexpr int first = firstRadix<T, M>();
    if constexpr (first == M) {
        tinyPass<T, M, M, 1, Inverse>(in, out, nullptr);
    } else {
        T yr[M], yi[M];
        tinyPass<T, M, first, 1, Inverse>(in, SplitOut<Scalar<T>>{yr, yi}, nullptr);
        tinyPass<T, M, M / first, first, Inverse>(SplitIn<Scalar<T>>{yr, yi}, out, TinyTwiddles<T, M>::values.data());
    }
}

// The real transform of N values: its half-size transform's plan, and W^k / 2 for the
// split.
template <class T, int N>
struct TinyRealPlan {
    static constexpr int kHalf = N / 2, kPost = N / 4 > 0 ? N / 4 : 1;
    static constexpr std::array<T, kPost> postRe = [] {
        std::array<T, kPost> w{};
        for (int k = 0; k < N / 4; ++k)
            w[k] = static_cast<T>(0.5L * rootCos<N>(k));
        return w;
    }();
    static constexpr std::array<T, kPost> postIm = [] {
        std::array<T, kPost> w{};
        for (int k = 0; k < N / 4; ++k)
            w[k] = static_cast<T>(-0.5L * rootSin<N>(k));
        return w;
    }();
    static constexpr RealFftPlan<T> plan{{kHalf, false, 0, nullptr, nullptr}, postRe.data(), postIm.data()};
};

} // namespace

template <int N, class T>
void tinyPowerOfTwoComplexForward(const T* signal, T* spectrum)
{
    tinyPasses<T, N, false>(InterleavedIn<Scalar<T>>{signal}, InterleavedOut<Scalar<T>>{spectrum});
}

template <int N, class T>
void tinyPowerOfTwoComplexInverse(const T* spectrum, T* signal)
{
    tinyPasses<T, N, true>(ScaledInterleavedIn<Scalar<T>>{spectrum, T(1) / T(N)}, InterleavedOut<Scalar<T>>{signal});
}

template <int N, class T>
void tinyPowerOfTwoRealForward(const T* signal, T* spectrum)
{
    if constexpr (N == 2) {
        const T x0 = signal[0], x1 = signal[1];
        spectrum[0] = x0 + x1;
        spectrum[1] = x0 - x1;
    } else {
        using Plan = TinyRealPlan<T, N>;
        T zr[Plan::kHalf], zi[Plan::kHalf];
        tinyPasses<T, Plan::kHalf, false>(InterleavedIn<Scalar<T>>{signal}, SplitOut<Scalar<T>>{zr, zi});
        splitHalfTransform<Scalar<T>>(Plan::plan, zr, zi, spectrum);
    }
}

template <int N, class T>
void tinyPowerOfTwoRealInverse(const T* spectrum, T* signal)
{
    if constexpr (N == 2) {
        const T x0 = spectrum[0], x1 = spectrum[1];
        signal[0] = T(0.5) * (x0 + x1);
        signal[1] = T(0.5) * (x0 - x1);
    } else {
        using Plan = TinyRealPlan<T, N>;
        T zr[Plan::kHalf], zi[Plan::kHalf];
        mergeHalfTransform<Scalar<T>, false>(Plan::plan, spectrum, T(1) / T(N), nullptr, nullptr, zr, zi);
        tinyPasses<T, Plan::kHalf, true>(SplitIn<Scalar<T>>{zr, zi}, InterleavedOut<Scalar<T>>{signal});
    }
}

#define LIBFFT_TINY_POWER_OF_TWO(N, T)                                                                             \
    template void tinyPowerOfTwoComplexForward<N, T>(const T*, T*);                                                \
    template void tinyPowerOfTwoComplexInverse<N, T>(const T*, T*);                                                \
    template void tinyPowerOfTwoRealForward<N, T>(const T*, T*);                                                   \
    template void tinyPowerOfTwoRealInverse<N, T>(const T*, T*);

LIBFFT_TINY_POWER_OF_TWO(2, float)
LIBFFT_TINY_POWER_OF_TWO(4, float)
LIBFFT_TINY_POWER_OF_TWO(8, float)
LIBFFT_TINY_POWER_OF_TWO(2, double)
LIBFFT_TINY_POWER_OF_TWO(4, double)
LIBFFT_TINY_POWER_OF_TWO(8, double)

#undef LIBFFT_TINY_POWER_OF_TWO

} // namespace libfft_implementation
