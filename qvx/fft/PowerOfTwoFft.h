#pragma once

#include <vector>

#include "fft/PowerOfTwoPlan.h"

namespace libfft_implementation {

// Instruction sets the power-of-two kernels are built for.
enum class SimdLevel { Scalar, Sse, Avx, Avx512 };

// The widest instruction set this processor and operating system run.
SimdLevel bestSimdLevel();

// Set-up of the vector transforms of one size n, a power of two or an even number with
// no prime factor above 13: twiddle tables for the complex transform of n points and, for
// multiples of four, for the real transform of n values (a complex transform of n/2
// points, split at its middle bin), and the kernels chosen for this processor. Immutable
// once built, so any number of threads may transform with it at once, each with its own
// work arrays.
template <class T>
class PowerOfTwoFft {
public:
    // Throws std::invalid_argument for a size it does not handle.
    explicit PowerOfTwoFft(int n, SimdLevel level = bestSimdLevel());

    // Whether the set-up takes size n for both its real and its complex transforms.
    static bool handles(int n);
    // Whether it takes size n for its complex transforms (twice an odd number too).
    static bool handlesComplex(int n);
    PowerOfTwoFft(const PowerOfTwoFft&) = delete;
    PowerOfTwoFft& operator=(const PowerOfTwoFft&) = delete;

    int size() const { return mSize; }
    // Whether the real transforms' half-size transform runs on a vector set rather than
    // on scalars; false where the set-up has no real transforms.
    bool realRunsOnVectors() const { return mHalf.kernels && mHalf.kernels->width > 1; }
    bool complexRunsOnVectors() const { return mComplex.kernels->width > 1; }

    // Values each of the two work arrays a transform needs.
    static long workSize(int n) { return 2L * n + kSplitGap; }

    // Same contract as the library's front end: the forward transforms are unscaled, the
    // inverse ones scaled by 1/n; input and output may be the same array.
    void realForward(const T* signal, T* spectrum, T* a, T* b) const;
    void realInverse(const T* spectrum, T* signal, T* a, T* b) const;
    // realInverse of the spectrum whose bins k = 1 … n/2 − 1 are first turned by
    // (turnCos, turnSin)[k − 1], as x·c − y·s, x·s + y·c, and, unless windowEven is
    // null, whose samples 2j and 2j + 1 are then multiplied by windowEven[j] and
    // windowOdd[j]: the same values as turning the spectrum, transforming it and
    // windowing the samples, without the passes in between.
    void realInverseTurned(const T* spectrum, const T* turnCos, const T* turnSin, const T* windowEven,
                           const T* windowOdd, T* signal, T* a, T* b) const;
    void complexForward(const T* signal, T* spectrum, T* a, T* b) const;
    void complexInverse(const T* spectrum, T* signal, T* a, T* b) const;

private:
    struct Layout {
        std::vector<RadixStage> stages;
        std::vector<T> twiddles;
        ComplexFftPlan<T> plan{};
        const FftKernels<T>* kernels = nullptr;
    };

    static void build(Layout& layout, int points, SimdLevel level);

    int mSize;
    // 1/n, made once: a division costs as much as a small transform's butterflies.
    T mInverseScale;
    Layout mComplex;
    Layout mHalf;
    std::vector<T> mPostRe;
    std::vector<T> mPostIm;
    RealFftPlan<T> mReal{};
};

extern template class PowerOfTwoFft<float>;
extern template class PowerOfTwoFft<double>;

} // namespace libfft_implementation
