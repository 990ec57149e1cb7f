/*
 * getDelay divides the bins from just above half the fundamental up to mMaxFreq by the envelope
 * (exp of the log values, minus the envelope phase) and zeroes the rest. A real inverse FFT then
 * brings the result to time, and the lowest sample of a segment around the window centre is timed.
 * reserve sizes the three work vectors that getDelay resizes on each frame.
 */
#include "transform/EstimGCIData.h"

#include <algorithm>
#include <cmath>

#include "fft/FftTransforms.h"
#include "fft/SWindow.h"
#include "fft/libfft.h"
#include "grelm/error.h"

namespace qvx_internal {

void EstimGCIData::reserve(int N)
{
    mDetrendedPhase.reserve(N);
    mSourceSpec.reserve(N);
    mSegment.reserve(N);
}

float EstimGCIData::getDelay(Slice const& amp, Slice const& phase, grelm::Container::GrelmVectorDC<float> const& env,
                             grelm::Container::GrelmVectorDC<float> const& envPhase, SWindow const& window, float sr,
                             float f0)
{
    int const N = 2 * amp.size() - 2;
    auto const& w = window.window();
    int const W = w.size();
    double const cw = window.centre();

    // Example: 1.33 periods at 16000 Hz and f0 100 give half = round(106.4) = 106 and L = 212,
    // starting at floor(centre - 106) + 1.
    int const half = static_cast<int>(std::round(static_cast<double>(mWinPeriods) * sr * 0.5 / f0));
    int const L = 2 * half;
    int const s0 = static_cast<int>(std::floor(static_cast<float>(cw) - static_cast<float>(L) / 2.0f));
    int const s = s0 + 1;

    // Example: N = 1024, sr 16000 and f0 100 give kLo = floor(3.2) + 1 = 4 and kHi = min(256, 512)
    // = 256.
    int const kHi = std::min(static_cast<int>(std::ceil(mMaxFreq * static_cast<float>(N) / sr)), N / 2);
    int const kLo = static_cast<int>(std::floor((static_cast<float>(N) / sr) * f0 * 0.5f)) + 1;

    // The phases with the window's delay put back, so that time runs from its first sample.
    if (mDetrendedPhase.size() != kHi + 1)
        mDetrendedPhase.resize(kHi + 1);
    libfft::phdetrendph(phase.data(), phase.data() + static_cast<std::ptrdiff_t>(kHi) * phase.stride() + 1,
                        phase.stride(), mDetrendedPhase.data(), 1, W, N, -1);

    int const bins = N / 2 + 1;
    if (mSourceSpec.size() != bins)
        mSourceSpec.resize(bins);
    std::fill(mSourceSpec.begin(), mSourceSpec.end(), grelm::grelm_cplx_class::cplx<float>(0.0f, 0.0f));
    for (int k = kLo; k <= kHi; ++k) {
        float const a = amp[k] * std::exp(-env[k]);
        float const phi = mDetrendedPhase[k] - envPhase[k];
        mSourceSpec[k] = {a * std::cos(phi), a * std::sin(phi)};
    }
    // Before the in-place inverse, the Nyquist bin's real part goes into the DC slot's imaginary
    // part and the Nyquist slot is cleared.
    mSourceSpec[0].im = mSourceSpec[N / 2].re;
    mSourceSpec[N / 2] = {0.0f, 0.0f};
    grelm::sig_proc::realifft_vec(mSourceSpec, mSourceSpec, N, nullptr);
    // The inverse leaves real samples, which are read as consecutive floats of the complex buffer.
    float const* signal = reinterpret_cast<float const*>(mSourceSpec.data());

    // Only samples of the transformed frame, and of the window where it is divided out.
    int const first = std::max(s, 0);
    int last = std::min(s + L - 1, N - 1);
    if (mUnwindow)
        last = std::min(last, W - 1);
    int const count = std::max(last - first + 1, 0);
    if (mSegment.size() != count)
        mSegment.resize(count);
    for (int i = 0; i < count; ++i) {
        float v = signal[first + i];
        // Zero window samples are left undivided.
        if (mUnwindow && w[first + i] != 0.0f)
            v /= w[first + i];
        mSegment[i] = v;
    }
    if (count == 0)
        grelm::GrelmError("min/max_elem called for empty vector \n");
    int const q = static_cast<int>(std::min_element(mSegment.begin(), mSegment.end()) - mSegment.begin());
    // The index goes back to frame time and then to the window centre, so a closure before the
    // centre gives a negative delay.
    return static_cast<float>((q + first - cw) / sr);
}

} // namespace qvx_internal
