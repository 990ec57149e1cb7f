/*
 * Designs and applies short FIR kernels that give a spectrum's values halfway between its bins,
 * either from a Kaiser-tapered box spectrum or from a window's own main lobe. Both designs work in
 * the shared mDesignSpectrum buffer. interpolate2 spreads the bins to even slots and streams them
 * through mBlock and mFilterState, whose capacity setup reserves, while interpolate1 convolves
 * directly. The filter state carries from the warm-up block to the main and flush blocks, so their
 * order matters.
 */
#include "synthesis/FreqInterpolator.h"

#include <algorithm>
#include <cmath>

#include "fft/libfft.h"
#include "grelm/Filters.h"

namespace {

constexpr float kFloatEps = 1.1920929e-07f;

} // namespace

// Example: 80 dB over 1 bin gives 5.01, rounded to 5; (5-1)/2 is even, so L becomes 7. L always
// ends with L % 4 == 3, so designKernel's taper samples 0, 2, ..., L-1 span the window exactly.
int freqInterpolWindowLength(float attenuation, float transition)
{
    float const a = attenuation - 8.f;
    int L = static_cast<int>(std::nearbyint(a * 0.437636761487965 / transition * 0.15915494309189535));
    if (L % 2 == 0)
        ++L;
    if (((L - 1) / 2) % 2 == 0)
        L += 2;
    return L;
}

float freqInterpolKaiserBeta(float attenuation)
{
    float const a = attenuation - 21.f;
    return 0.5842f * std::pow(a, 0.4f) + 0.07886f * a;
}

void FreqInterpolator::setup(int longestKernel, int bins)
{
    mFilterState.reserve(longestKernel);
    // The warm-up block holds kernel size + 2 values, so the block must fit both that and a full
    // spectrum.
    mBlock.reserve(std::max(bins, longestKernel + 2));
}

void FreqInterpolator::designKernel(int n, FloatVector& kernel, float& centre, float attenuation, float transition)
{
    // The spectrum of a box of n samples of height 2 over 2n points.
    mDesignSpectrum.resize(2 * n);
    std::fill(mDesignSpectrum.begin(), mDesignSpectrum.begin() + n, 2.f);
    std::fill(mDesignSpectrum.begin() + n, mDesignSpectrum.end(), 0.f);
    float* box = mDesignSpectrum.data();
    libfft::realfft(box, box, 2 * n, 1, nullptr);
    box[1] = 0.f;

    int const L = freqInterpolWindowLength(attenuation, transition);
    FloatVector w(L);
    libfft::window(lf_Kaiser, L, w.data(), freqInterpolKaiserBeta(attenuation), nullptr, nullptr, nullptr, nullptr);
    // The box's centre becomes the phase reference: its spectrum turns real.
    libfft::phdetrendc(box, box + 2 * std::min(L, n), box, n, 2 * n, 1);

    int const C = (L - 2) / 4 + 1;
    kernel.resize(2 * C);
    for (int j = 0; j < C; ++j)
        kernel[C + j] = kernel[C - 1 - j] = box[2 * (2 * j + 1)];
    float const scale = 2.f * n;
    centre = box[0] * w[(L - 1) / 2] / scale;
    for (int i = 0; i < 2 * C; ++i)
        kernel[i] *= w[2 * i] / scale;
}

void FreqInterpolator::windowKernel(int n, FloatVector const& window, FloatVector& kernel)
{
    int const L = window.size();
    mDesignSpectrum.resize(2 * n);
    std::fill(mDesignSpectrum.begin(), mDesignSpectrum.end(), 0.f);
    std::copy(window.begin(), window.begin() + std::min(L, 2 * n), mDesignSpectrum.begin());
    float* X = mDesignSpectrum.data();
    libfft::realfft(X, X, 2 * n, 1, nullptr);
    X[1] = 0.f;
    libfft::phdetrendc(X, X + 2 * n, X, L, 2 * n, 1);
    // The main lobe ends where the real part first stops being positive.
    int end = 1;
    while (end < n && X[2 * end] > 0.f)
        ++end;
    float const peak = X[0] != 0.f ? X[0] : 1.f;
    kernel.resize(end);
    for (int k = 0; k < end; ++k)
        kernel[k] = X[2 * k] / peak;
}

void FreqInterpolator::windowKernel(int n, FloatVector const& window, FloatVector& kernel,
                                    FloatVector& halfBinKernel)
{
    windowKernel(n, window, kernel);
    // Odd entries lie at offsets 1/2, 3/2, ...; a one-value kernel gives an empty half-bin kernel.
    int const C = kernel.size() / 2;
    halfBinKernel.resize(2 * C);
    for (int j = 0; j < C; ++j)
        halfBinKernel[C + j] = halfBinKernel[C - 1 - j] = kernel[2 * j + 1];
}

void FreqInterpolator::filterBlock(FloatVector const& kernel, int n)
{
    if (n > 0)
        grelm::sig_proc::filter_vec(kernel, mBlock, mFilterState, mBlock);
}

void FreqInterpolator::spreadAndInterpolate(FloatVector const& kernel, float centre, CplxVector& out, int a,
                                            int maxBin)
{
    for (int j = a - 1; j >= 0; --j) {
        out[2 * j] = out[j];
        out[2 * j + 1] = Cplx(0.f, 0.f);
    }
    int const d = kernel.size();
    int const e = std::min(a - 1, maxBin);
    mFilterState.resize(d - 1);

    // Warm-up: the mirror image below DC, then the bins before the first
    // output; their outputs are not kept.
    mBlock.resize(d + 2);
    for (int i = 0; i < d + 2; ++i)
        mBlock[i] = grelm::grelm_cplx_class::conj(out[2 * (d + 2 - i)]);
    filterBlock(kernel, d + 2);
    int const lead = std::min(d / 2, a);
    mBlock.resize(lead);
    for (int i = 0; i < lead; ++i)
        mBlock[i] = out[2 * i];
    filterBlock(kernel, lead);

    int last = -1;
    int const count = e - d / 2 + 1;
    if (count > 0) {
        mBlock.resize(count);
        for (int j = 0; j < count; ++j)
            mBlock[j] = out[2 * (d / 2 + j)];
        filterBlock(kernel, count);
        for (int j = 0; j < count; ++j)
            out[2 * j + 1] = mBlock[j];
        last = 2 * (count - 1) + 1;
    }
    // Flush with zeros: the spectrum ends at bin e.
    int const top = std::min(last + 2 * d + 2, 2 * a - 1);
    int const first = last + 2;
    int const tail = first <= top ? (top - first) / 2 + 1 : 0;
    mBlock.resize(tail);
    for (int i = 0; i < tail; ++i)
        mBlock[i] = Cplx(0.f, 0.f);
    filterBlock(kernel, tail);
    for (int i = 0; i < tail; ++i)
        out[first + 2 * i] = mBlock[i];

    if (std::fabs(centre - 1.f) > 2 * kFloatEps)
        for (int j = 0; j <= maxBin && j < a; ++j)
            out[2 * j] = out[2 * j] * centre;
}

void FreqInterpolator::interpolate1(FloatVector const& kernel, CplxVector const& in, CplxVector& out, int maxBin)
{
    int const a = in.size();
    int const d = kernel.size();
    int const e = std::min(a - 1, maxBin);
    // Bins below zero read as their conjugate mirror; bins above min(a-1, maxBin), or mirrors at a
    // or beyond, read as zero.
    auto bin = [&](int k) {
        if (k < 0)
            return -k < a ? grelm::grelm_cplx_class::conj(in[-k]) : Cplx(0.f, 0.f);
        return k <= e ? in[k] : Cplx(0.f, 0.f);
    };
    out.resize(a);
    for (int j = 0; j < a; ++j) {
        Cplx sum(0.f, 0.f);
        for (int m = 0; m < d; ++m)
            sum += kernel[m] * bin(j + d / 2 - m);
        out[j] = sum;
    }
}

