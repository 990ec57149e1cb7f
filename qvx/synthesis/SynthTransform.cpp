/*
 * Turns a frame's spectrum into windowed samples. The phase rotations are built once per window in
 * setup() and reused on each call. A prebuilt rotation is used only when the window index, window
 * length and FFT size all match; otherwise the code falls back to libfft::phdetrendc.
 */
#include "synthesis/SynthTransform.h"

#include "fft/libfft.h"

void SynthTransform::setup(std::vector<SWindow> const& windows, int fftSize)
{
    mWindows = &windows;
    mFftSize = fftSize;
    mRotations.clear();
    for (SWindow const& w : windows)
        mRotations.emplace_back(w.window().size(), fftSize, -1, w.window().data());
    mPlans.resolve(fftSize);
}

libfft::PhaseDetrend const* SynthTransform::madeRotation(int winIndex, int winSize, int fftSize) const
{
    if (winIndex < 0 || winIndex >= static_cast<int>(mRotations.size()))
        return nullptr;
    libfft::PhaseDetrend const& d = mRotations[winIndex];
    return d.windowLength() == winSize && d.fftSize() == fftSize ? &d : nullptr;
}

void SynthTransform::detrend(float const* begin, float const* end, float* out, int winIndex, int winSize,
                             int fftSize) const
{
    // The prebuilt rotation also requires the input to span at most fftSize + 2 values.
    if (libfft::PhaseDetrend const* d = madeRotation(winIndex, winSize, fftSize); d && end - begin <= fftSize + 2) {
        d->apply(begin, end, out);
        return;
    }
    libfft::phdetrendc(begin, end, out, winSize, fftSize, -1);
}

void SynthTransform::detrendInvertAndWindow(float const* spectrum, float* samples, int winIndex, int winSize) const
{
    if (libfft::PhaseDetrend const* d = madeRotation(winIndex, winSize, mFftSize)) {
        d->applyAndInvert(spectrum, samples, mPlans.forSize(mFftSize));
        return;
    }
    libfft::phdetrendc(spectrum, spectrum + mFftSize + 2, samples, winSize, mFftSize, -1);
    invertAndWindow(samples, winIndex);
}

void SynthTransform::invertAndWindow(float* data, int winIndex) const
{
    // The window pointer is set only by setup(), which must therefore run first.
    libfft::realfft(data, data, mFftSize, -1, mPlans.forSize(mFftSize));
    (*mWindows)[winIndex].apply(data);
}
