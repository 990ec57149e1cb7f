#pragma once

// phdetrendc for one window length and FFT size, applied frame after frame.
// phdetrendc makes each bin's rotation from the two before it, so every bin
// waits for the last, and turns it in double precision. Here the rotations
// are made once by the same recurrence and kept in single precision, and a
// frame is turned four bins at a time in single precision: the results
// differ from phdetrendc's by the rounding of single precision alone.

#include <vector>

#include "fft/libfft.h"

namespace libfft {

class PhaseDetrend {
public:
    // The rotations of the bins of a packed spectrum of fftSize + 2 values;
    // with window (windowLength values), applyAndInvert also windows.
    PhaseDetrend(int windowLength, int fftSize, int direction, const float* window = nullptr);

    // As phdetrendc(begin, end, out, windowLength, fftSize, direction), for
    // at most fftSize + 2 values. May work in place.
    void apply(const float* begin, const float* end, float* out) const;

    // realfft(signal, signal, fftSize, -1) of what apply(spectrum, spectrum +
    // fftSize, signal) makes, then its first windowLength samples multiplied
    // by the window if there is one, with the same values; for a power-of-two
    // size the transform turns the bins as it first reads them and windows
    // the samples as it writes them. signal holds fftSize values and may be
    // spectrum. The transform takes its plan from the holder (null: the
    // shared tables).
    void applyAndInvert(const float* spectrum, float* signal, fft_list_s* plans) const;

    int windowLength() const { return mWindowLength; }
    int fftSize() const { return mFftSize; }

private:
    int mWindowLength;
    int mFftSize;
    // cos and sin of the rotations of bins 1, 2, ...
    std::vector<float> mCos, mSin;
    // The window's even and odd samples, 1 past its length up to fftSize
    // (both empty without a window).
    std::vector<float> mWindowEven, mWindowOdd;
};

} // namespace libfft
