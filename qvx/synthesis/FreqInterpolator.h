#pragma once

// Spectra at half-bin spacing. A half-bin value is a short FIR filter over
// the bins around it; its kernel is the spectrum of a box (the analysis
// frame's extent) at the half-bin points, tapered by a Kaiser window so that
// a few taps reach a given stop-band attenuation. The filter's state and
// blocks are kept here, reserved at set-up, so that interpolating a frame's
// spectrum allocates nothing.

#include "framework/DataFrame.h"
#include "grelm/GrelmVector.h"

class FreqInterpolator {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;
    using Cplx = DataFrame::Cplx;
    using CplxVector = grelm::Container::GrelmVector<Cplx>;

    // Room for kernels of up to longestKernel taps over spectra of up to bins values.
    void setup(int longestKernel, int bins);

    // Half-bin interpolation of spectra of n-point FFTs: a symmetric kernel
    // of 2C taps for the half-bin points and the weight of the bins themselves.
    void designKernel(int n, FloatVector& kernel, float& centre, float attenuation, float transition);
    // Kernels taken from a window's own spectrum up to the end of its main
    // lobe: the real values at every half bin, and with a second vector the
    // half-bin taps alone in the symmetric layout of the designed kernel.
    void windowKernel(int n, FloatVector const& window, FloatVector& kernel);
    void windowKernel(int n, FloatVector const& window, FloatVector& kernel, FloatVector& halfBinKernel);

    // in (a bins) to 2a values at half-bin spacing, computed up to maxBin;
    // out may be in. Needs more than 2C + 2 bins and maxBin below a.
    template <class In>
    void interpolate2(FloatVector const& kernel, float centre, In const& in, CplxVector& out, int maxBin)
    {
        int const a = in.size();
        bool const same = static_cast<void const*>(&in) == static_cast<void const*>(&out);
        out.resize(2 * a);
        if (!same)
            for (int j = 0; j < a; ++j)
                out[j] = in[j];
        spreadAndInterpolate(kernel, centre, out, a, maxBin);
    }
    // The half-bin values alone: out[j] is the value at bin j + 1/2.
    static void interpolate1(FloatVector const& kernel, CplxVector const& in, CplxVector& out, int maxBin);

private:
    // Spreads the a bins at the start of out to the even positions and
    // writes the half-bin values at the odd ones.
    void spreadAndInterpolate(FloatVector const& kernel, float centre, CplxVector& out, int a, int maxBin);
    // Runs n values of mBlock through the filter in place.
    void filterBlock(FloatVector const& kernel, int n);

    // The spectrum a kernel is designed from.
    FloatVector mDesignSpectrum;
    // The filter's state and the block it runs over.
    CplxVector mFilterState;
    CplxVector mBlock;
};

// The kernel design's window: its odd length and Kaiser parameter for a
// stop-band attenuation (dB) and transition width (bins).
int freqInterpolWindowLength(float attenuation, float transition);
float freqInterpolKaiserBeta(float attenuation);
