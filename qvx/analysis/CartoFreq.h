#pragma once

// Conversions of one packed real spectrum (DC, Nyquist, then the pairs of
// bins 1 to n/2 - 1) into amplitude/phase pairs with the phase referred to
// the window centre, and into a frequency per bin by reassignment or by the
// phase advance since the previous frame. They allocate nothing, read each
// bin before writing it (so the output may be the input), and trust their
// callers for sizes. The vector forms handle four bins a step; they need n a
// multiple of 8 and 16-byte aligned arrays, and fall back to the portable
// form otherwise.

#include "grelm/Tags.h"

// Reassigned frequency from the cross term fr_k = Im(Xd_k conj(X_k)).
// Reads n + 2 floats of spectrum. True when an inner bin had no amplitude.
bool cartofreqR(int windowLength, int n, double sampleRate, float const* spectrum, float* ampPha, float* freq,
                float const* freqReassign);

// Frequency from the phase advance over hop samples; prevPhase (n/2 + 1) is
// read and updated. A hop of 0 is fatal. True when an inner bin had no amplitude.
bool cartofreqVS(int windowLength, int n, double sampleRate, float const* spectrum, double hop, float* ampPha,
                 float* freq, float* prevPhase, grelm::false_tag);
bool cartofreqVS(int windowLength, int n, double sampleRate, float const* spectrum, double hop, float* ampPha,
                 float* freq, float* prevPhase, grelm::true_tag);

// Plain polar form, phases not referred to the window centre.
void carToPol(int n, float const* spectrum, float* ampPha, grelm::false_tag);
void carToPol(int n, float const* spectrum, float* ampPha, grelm::true_tag);

// Polar form with window-centre phases.
void carToPolDetrend(int windowLength, int n, float const* spectrum, float* ampPha);

// Amplitude/phase layout with every phase 0.
void carToAmpP0(int n, float const* spectrum, float* ampPha, grelm::false_tag);
void carToAmpP0(int n, float const* spectrum, float* ampPha, grelm::true_tag);

// The amplitudes of bins 0 to count - 1 (the Nyquist value is not used).
void carToAmpNP(int count, float const* spectrum, float* amp, grelm::false_tag);
void carToAmpNP(int count, float const* spectrum, float* amp, grelm::true_tag);

namespace qvx_internal {

// x - 2 pi rint(x / 2 pi) with the library's single-precision constants,
// halves to even.
inline float wrapRint(float x);

// |re + i im|: the root of the sum of squares, or, where that sum passes the
// largest float while both parts are finite, the larger part times the root
// of 1 plus the square of their ratio, so that a bin that fits in floats has
// a finite amplitude. A NaN or infinite part gives what the plain root gives.
inline float binMagnitude(float re, float im);

// The window-centre increment per bin: (L - 1) 2 pi / (2 n).
float windowCentreStep(int windowLength, int n);
// DC and Nyquist: a value v >= 0 is (v, 0), a negative one (-v, pi).
void realPair(float v, float* out);
// sr/2, or sr/2 - 0.1 when the Nyquist phase differs from the reference
// (its sign flipped).
float nyquistFrequency(double sampleRate, float phase, float reference);

} // namespace qvx_internal

#include <algorithm>
#include <cfloat>
#include <cmath>

inline float qvx_internal::wrapRint(float x) { return x - 6.2831855f * std::nearbyint(x * 0.15915494f); }

inline float qvx_internal::binMagnitude(float re, float im)
{
    float const p = re * re + im * im;
    float const big = std::max(std::fabs(re), std::fabs(im));
    if (!(p > FLT_MAX) || !(big <= FLT_MAX))
        return std::sqrt(p);
    float const ratio = std::min(std::fabs(re), std::fabs(im)) / big;
    return big * std::sqrt(1.0f + ratio * ratio);
}
