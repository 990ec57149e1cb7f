/*
 * Turns each bin of a packed real spectrum by a rotation made once at construction and can follow
 * that with the inverse real transform and a window. The constructor splits the window into its
 * even and odd samples and keeps the cos and sin of each bin's rotation from
 * forEachDetrendRotation. apply multiplies bins 1 and up by those rotations. applyAndInvert first
 * tries the fused turned inverse through withPlans; when that does not run, it calls apply, then
 * realfft with direction −1, then windows the samples.
 */
#include "fft/PhaseDetrend.h"

#include <xmmintrin.h>

#include <algorithm>

#include "fft/DetrendRecurrence.h"
#include "fft/FftStrategies.h"
#include "fft/libfft.h"

namespace libfft {

PhaseDetrend::PhaseDetrend(int windowLength, int fftSize, int direction, const float* window)
    : mWindowLength(windowLength), mFftSize(fftSize)
{
    if (window) {
        // Samples past the window keep their value: times 1 is exact.
        std::size_t const half = static_cast<std::size_t>(std::max(fftSize + 1, 0) / 2);
        mWindowEven.assign(half, 1.f);
        mWindowOdd.assign(half, 1.f);
        for (int i = 0; i < std::min(windowLength, fftSize); ++i)
            (i % 2 == 0 ? mWindowEven : mWindowOdd)[static_cast<std::size_t>(i / 2)] = window[i];
    }
    // Bin 0 has no rotation, so fftSize 8 gives pairs 5 and four rotations, for bins 1 … 4, each
    // stored at k − 1.
    long const pairs = fftSize / 2 + 1;
    std::size_t const bins = static_cast<std::size_t>(pairs > 1 ? pairs - 1 : 0);
    mCos.resize(bins);
    mSin.resize(bins);
    forEachDetrendRotation(pairs, windowLength, fftSize, direction, [this](long k, double c, double s) {
        mCos[static_cast<std::size_t>(k - 1)] = static_cast<float>(c);
        mSin[static_cast<std::size_t>(k - 1)] = static_cast<float>(s);
    });
}

void PhaseDetrend::apply(const float* begin, const float* end, float* out) const
{
    const long pairs = (end - begin) / 2;
    if (pairs <= 0)
        return;
    // Bin 0 is copied unchanged.
    out[0] = begin[0];
    out[1] = begin[1];
    // Bounded by both the input and the table: 10 values give 5 pairs, so bins 1 … 4 are turned.
    const long turned = std::min<long>(pairs - 1, static_cast<long>(mCos.size()));
    const float* c = mCos.data();
    const float* s = mSin.data();
    long k = 1;
    // Four bins per step while k + 3 ≤ turned; with turned 6 the vectors take bins 1 … 4 and the
    // scalar loop takes bins 5 and 6. The shuffles split the eight loaded floats into real and
    // imaginary parts, and the unpacks interleave them again.
    for (; k + 4 <= turned + 1; k += 4) {
        __m128 const a = _mm_loadu_ps(begin + 2 * k), b = _mm_loadu_ps(begin + 2 * k + 4);
        __m128 const x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        __m128 const y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        __m128 const ck = _mm_loadu_ps(c + k - 1), sk = _mm_loadu_ps(s + k - 1);
        __m128 const re = _mm_sub_ps(_mm_mul_ps(x, ck), _mm_mul_ps(y, sk));
        __m128 const im = _mm_add_ps(_mm_mul_ps(x, sk), _mm_mul_ps(y, ck));
        _mm_storeu_ps(out + 2 * k, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(out + 2 * k + 4, _mm_unpackhi_ps(re, im));
    }
    for (; k <= turned; ++k) {
        const float x = begin[2 * k], y = begin[2 * k + 1];
        out[2 * k] = x * c[k - 1] - y * s[k - 1];
        out[2 * k + 1] = x * s[k - 1] + y * c[k - 1];
    }
}

void PhaseDetrend::applyAndInvert(const float* spectrum, float* signal, fft_list_s* plans) const
{
    // An empty even-sample vector means no window was given.
    bool const windowed = !mWindowEven.empty();
    auto const turned = [&](auto source) {
        return libfft_implementation::do_realinverse_turned(spectrum, mCos.data(), mSin.data(),
                                                            windowed ? mWindowEven.data() : nullptr,
                                                            mWindowOdd.data(), signal, mFftSize, source);
    };
    if (libfft_implementation::withPlans(plans, turned))
        return;
    apply(spectrum, spectrum + mFftSize, signal);
    realfft(signal, signal, mFftSize, -1, plans);
    // Only the first min(windowLength, fftSize) samples are windowed; the rest keep their values.
    for (int i = 0; windowed && i < std::min(mWindowLength, mFftSize); ++i)
        signal[i] *= (i % 2 == 0 ? mWindowEven : mWindowOdd)[static_cast<std::size_t>(i / 2)];
}

} // namespace libfft
