#pragma once

// The last steps of decoding a frame: the window-centre rotation of its
// spectrum, the inverse FFT and the synthesis window. The rotations and the
// transform plan are made when the channel connects, one per window of the
// run's set, so that decoding on the audio thread only applies them.

#include <vector>

#include "fft/PhaseDetrend.h"
#include "fft/PlanCaches.h"
#include "fft/SWindow.h"

class SynthTransform {
public:
    // The rotations of every window of the set at fftSize, and the plan of
    // its inverse transform; the set outlives this stage.
    void setup(std::vector<SWindow> const& windows, int fftSize);

    // phdetrendc(begin, end, out, winSize, fftSize, -1) for a frame of the
    // window at winIndex, with the rotations made at set-up when they fit.
    void detrend(float const* begin, float const* end, float* out, int winIndex, int winSize, int fftSize) const;
    // detrend() of a spectrum of fftSize + 2 values, the inverse FFT into
    // samples (fftSize values, may be spectrum) and the window at winIndex.
    void detrendInvertAndWindow(float const* spectrum, float* samples, int winIndex, int winSize) const;
    // The inverse FFT of a packed spectrum in place and the window at winIndex.
    void invertAndWindow(float* data, int winIndex) const;

    // The plans of this channel's transforms: the stages that transform other
    // sizes resolve theirs here at set-up too.
    libfft::PlanCaches& plans() { return mPlans; }
    libfft::PlanCaches const& plans() const { return mPlans; }

private:
    libfft::PhaseDetrend const* madeRotation(int winIndex, int winSize, int fftSize) const;

    std::vector<SWindow> const* mWindows = nullptr;
    std::vector<libfft::PhaseDetrend> mRotations;
    libfft::PlanCaches mPlans;
    int mFftSize = 0;
};
