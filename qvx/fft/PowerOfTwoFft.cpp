#include "fft/PowerOfTwoFft.h"

#include <stdexcept>

#include "fft/UnitRoots.h"

namespace libfft_implementation {

SimdLevel bestSimdLevel()
{
    // Asked once: plans of several threads may be built at the same time.
    static const SimdLevel level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return SimdLevel::Avx512;
        return __builtin_cpu_supports("avx") ? SimdLevel::Avx : SimdLevel::Sse;
    }();
    return level;
}

namespace {

const FftKernels<float>& kernelsFor(SimdLevel level, float)
{
    switch (level) {
    case SimdLevel::Avx512:
        return kAvx512KernelsFloat;
    case SimdLevel::Avx:
        return kAvxKernelsFloat;
    case SimdLevel::Sse:
        return kSseKernelsFloat;
    default:
        return kScalarKernelsFloat;
    }
}

const FftKernels<double>& kernelsFor(SimdLevel level, double)
{
    switch (level) {
    case SimdLevel::Avx512:
        return kAvx512KernelsDouble;
    case SimdLevel::Avx:
        return kAvxKernelsDouble;
    case SimdLevel::Sse:
        return kSseKernelsDouble;
    default:
        return kScalarKernelsDouble;
    }
}

// The set of two lanes of a sample type; the SSE set of doubles has two lanes already.
const FftKernels<float>* pairKernels(float)
{
    return &kSsePairKernelsFloat;
}

const FftKernels<double>* pairKernels(double)
{
    return nullptr;
}

int log2Of(int n)
{
    int l = 0;
    while ((1 << (l + 1)) <= n)
        ++l;
    return l;
}

} // namespace

template <class T>
void PowerOfTwoFft<T>::build(Layout& layout, int points, SimdLevel level)
{
    layout.stages.clear();
    layout.twiddles.clear();
    // The first vector pass runs across sub-transforms of `width` points each, so a vector
    // set needs its width to divide the size and the size to hold width² points.
    const bool vectors = level != SimdLevel::Scalar;
    while (level != SimdLevel::Scalar) {
        const int width = kernelsFor(level, T()).width;
        if (points % width == 0 && points >= width * width)
            break;
        level = static_cast<SimdLevel>(static_cast<int>(level) - 1);
    }
    const FftKernels<T>* kernels = &kernelsFor(level, T());
    // Twice an odd number fills no vector of four; powers of two keep their sets, and so
    // their values.
    if (vectors && kernels->width == 1 && pairKernels(T()) && points % 4 == 2 && points > 2)
        kernels = pairKernels(T());
    layout.kernels = kernels;
    if (points < 2) {
        layout.plan = ComplexFftPlan<T>{points, false, 0, nullptr, nullptr};
        return;
    }
    const int width = kernels->width;
    const bool transposeFirst = width > 1;
    long span = transposeFirst ? width : 1;
    int rest = points / static_cast<int>(span);
    int remainingLog = 0;
    while (rest % 2 == 0) {
        rest /= 2;
        ++remainingLog;
    }
    // Radix 8 as far as it goes (every pass reads and writes the whole array once), with
    // the remainder of the halvings in radix-4 or radix-2 passes first, then the odd
    // prime factors.
    std::vector<int> radices;
    while (remainingLog > 0) {
        int radix = 8;
        if (remainingLog % 3 == 2)
            radix = 4;
        else if (remainingLog % 3 == 1)
            radix = remainingLog >= 4 ? 4 : 2;
        radices.push_back(radix);
        remainingLog -= log2Of(radix);
    }
    for (int odd : {3, 5, 7, 11, 13}) {
        for (; rest % odd == 0; rest /= odd)
            radices.push_back(odd);
    }
    if (rest != 1)
        throw std::invalid_argument("FFT size with a prime factor above 13");
    for (int radix : radices) {
        RadixStage stage{radix, static_cast<int>(span), static_cast<long>(layout.twiddles.size())};
        // The passes read the twiddles of one vector of outputs from one place: for each
        // vector of j, radix − 1 pairs of a vector of real parts and one of imaginary parts.
        // After the first vector pass every span is a multiple of the width.
        const long w = width;
        const std::size_t first = layout.twiddles.size();
        layout.twiddles.resize(first + 2 * (radix - 1) * span);
        for (long j = 0; j < span; ++j) {
            for (int q = 1; q < radix; ++q) {
                long double c, s;
                unitRoot(q * j, radix * span, c, s);
                const std::size_t re = first + 2 * (radix - 1) * (j - j % w) + 2 * w * (q - 1) + j % w;
                layout.twiddles[re] = static_cast<T>(c);
                layout.twiddles[re + w] = static_cast<T>(-s);
            }
        }
        layout.stages.push_back(stage);
        span *= radix;
    }
    layout.plan = ComplexFftPlan<T>{points, transposeFirst, static_cast<int>(layout.stages.size()),
                                    layout.stages.data(), layout.twiddles.data()};
}

template <class T>
bool PowerOfTwoFft<T>::handlesComplex(int n)
{
    if (n < 1)
        return false;
    if ((n & (n - 1)) == 0)
        return true;
    if (n % 2 != 0)
        return false;
    for (int factor : {2, 3, 5, 7, 11, 13})
        while (n % factor == 0)
            n /= factor;
    return n == 1;
}

template <class T>
bool PowerOfTwoFft<T>::handles(int n)
{
    return handlesComplex(n) && (n % 4 == 0 || n <= 2);
}

template <class T>
PowerOfTwoFft<T>::PowerOfTwoFft(int n, SimdLevel level) : mSize(n), mInverseScale(static_cast<T>(1.0 / n))
{
    if (!handlesComplex(n))
        throw std::invalid_argument("FFT size without a vector set-up");
    build(mComplex, n, level);
    if (!handles(n))
        return;
    const int h = n / 2;
    build(mHalf, h, level);
    const int quarter = h / 2 > 0 ? h / 2 : 1;
    mPostRe.assign(quarter, T(0));
    mPostIm.assign(quarter, T(0));
    for (int k = 0; k < h / 2; ++k) {
        long double c, s;
        unitRoot(k, n, c, s);
        mPostRe[k] = static_cast<T>(0.5L * c);
        mPostIm[k] = static_cast<T>(-0.5L * s);
    }
    mReal = RealFftPlan<T>{mHalf.plan, mPostRe.data(), mPostIm.data()};
}

template <class T>
void PowerOfTwoFft<T>::realForward(const T* signal, T* spectrum, T* a, T* b) const
{
    if (mSize <= 2) {
        if (mSize == 2) {
            const T x0 = signal[0], x1 = signal[1];
            spectrum[0] = x0 + x1;
            spectrum[1] = x0 - x1;
        } else if (mSize == 1) {
            spectrum[0] = signal[0];
        }
        return;
    }
    mHalf.kernels->realForward(mReal, signal, spectrum, a, b);
}

template <class T>
void PowerOfTwoFft<T>::realInverse(const T* spectrum, T* signal, T* a, T* b) const
{
    if (mSize <= 2) {
        if (mSize == 2) {
            const T x0 = spectrum[0], x1 = spectrum[1];
            signal[0] = T(0.5) * (x0 + x1);
            signal[1] = T(0.5) * (x0 - x1);
        } else if (mSize == 1) {
            signal[0] = spectrum[0];
        }
        return;
    }
    mHalf.kernels->realInverse(mReal, spectrum, signal, a, b, mInverseScale);
}

template <class T>
void PowerOfTwoFft<T>::realInverseTurned(const T* spectrum, const T* turnCos, const T* turnSin, const T* windowEven,
                                         const T* windowOdd, T* signal, T* a, T* b) const
{
    // Sizes up to 2 have no bin to turn.
    if (mSize <= 2) {
        realInverse(spectrum, signal, a, b);
        for (int i = 0; windowEven && i < mSize; ++i)
            signal[i] *= i % 2 == 0 ? windowEven[i / 2] : windowOdd[i / 2];
        return;
    }
    mHalf.kernels->realInverseTurned(mReal, spectrum, signal, a, b, mInverseScale, turnCos, turnSin,
                                     windowEven, windowOdd);
}

template <class T>
void PowerOfTwoFft<T>::complexForward(const T* signal, T* spectrum, T* a, T* b) const
{
    if (mSize < 2) {
        if (mSize == 1) {
            spectrum[0] = signal[0];
            spectrum[1] = signal[1];
        }
        return;
    }
    mComplex.kernels->complexForward(mComplex.plan, signal, spectrum, a, b);
}

template <class T>
void PowerOfTwoFft<T>::complexInverse(const T* spectrum, T* signal, T* a, T* b) const
{
    if (mSize < 2) {
        if (mSize == 1) {
            signal[0] = spectrum[0];
            signal[1] = spectrum[1];
        }
        return;
    }
    mComplex.kernels->complexInverse(mComplex.plan, spectrum, signal, a, b, mInverseScale);
}

template class PowerOfTwoFft<float>;
template class PowerOfTwoFft<double>;

} // namespace libfft_implementation
