#pragma once

// Plain data shared between the power-of-two FFT and its kernels. The kernels are compiled
// once per instruction set, so this header holds no inline code of its own.

namespace libfft_implementation {

// One pass of the autosort (Stockham) transform: `radix` sub-transforms of length `span`
// combined into transforms of length radix·span; its twiddles start at `twiddle`: for each
// vector of the span, radix − 1 pairs of (real, imaginary) vectors.
struct RadixStage {
    int radix;
    int span;
    long twiddle;
};

// A complex transform of `points` points. When `transposeFirst` is set the first pass has
// the radix of the kernels' vector width and no twiddles; `stages` follow it.
template <class T>
struct ComplexFftPlan {
    int points;
    bool transposeFirst;
    int stageCount;
    const RadixStage* stages;
    const T* twiddles;
};

// A real transform of 2·half.points values; postRe/postIm hold 0.5·exp(-2πi·k/n).
template <class T>
struct RealFftPlan {
    ComplexFftPlan<T> half;
    const T* postRe;
    const T* postIm;
};

// Values between the real and the imaginary block of a split work buffer.
constexpr long kSplitGap = 24;

// Entry points of one kernel set. Work buffers a and b hold 2·points + kSplitGap values
// each, used as split (real block, gap, imaginary block) arrays.
template <class T>
struct FftKernels {
    int width;
    void (*complexForward)(const ComplexFftPlan<T>& plan, const T* in, T* out, T* a, T* b);
    void (*complexInverse)(const ComplexFftPlan<T>& plan, const T* in, T* out, T* a, T* b, T scale);
    void (*realForward)(const RealFftPlan<T>& plan, const T* in, T* out, T* a, T* b);
    void (*realInverse)(const RealFftPlan<T>& plan, const T* in, T* out, T* a, T* b, T scale);
    // realInverse of the spectrum whose bins 1 … n/2 − 1 are first turned by
    // (turnCos, turnSin)[k − 1], as x·c − y·s, x·s + y·c; unless windowEven is null,
    // sample 2j is then multiplied by windowEven[j] and sample 2j + 1 by windowOdd[j].
    void (*realInverseTurned)(const RealFftPlan<T>& plan, const T* in, T* out, T* a, T* b, T scale,
                              const T* turnCos, const T* turnSin, const T* windowEven, const T* windowOdd);
};

extern const FftKernels<float> kScalarKernelsFloat;
extern const FftKernels<double> kScalarKernelsDouble;
extern const FftKernels<float> kSseKernelsFloat;
extern const FftKernels<double> kSseKernelsDouble;
extern const FftKernels<float> kSsePairKernelsFloat;
extern const FftKernels<float> kAvxKernelsFloat;
extern const FftKernels<double> kAvxKernelsDouble;
extern const FftKernels<float> kAvx512KernelsFloat;
extern const FftKernels<double> kAvx512KernelsDouble;

} // namespace libfft_implementation
