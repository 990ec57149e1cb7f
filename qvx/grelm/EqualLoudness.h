#pragma once

// The equal-loudness contours of ISO 226:2003 as tables over frequency, and
// per-bin weights derived from them at one loudness level. The tables close
// with a point at 18 kHz that repeats the 20 Hz values, so that interpolation
// up to the Nyquist frequency of common rates rises towards the high
// threshold instead of extrapolating.

#include "grelm/GrelmVector.h"

template <class T>
class EqualLoudness {
public:
    using Vector = grelm::Container::GrelmVector<T>;

    // Points of the tables: the standard's 29 frequencies and the closing one.
    static constexpr int kTablePoints = 30;

    EqualLoudness();

    // The contour of ISO 226:2003 at the loudness level phon (held to 0..90)
    // and, for n bins of binWidth Hz, the amplitude weights (1 at the most
    // sensitive bin) and power weights; with normalise each set sums to 1.
    void setWeights(int n, float binWidth, float phon, bool normalise);

    Vector frequencies;
    Vector alphaF;
    Vector lU;
    Vector tF;
    Vector aF;
    Vector contour;
    T level = T(0);
    Vector binContour;
    // Per bin, the amplitude weights.
    Vector binWeights;
    // Per bin, the power weights (an energy weighting), which the mean level
    // of an envelope reads.
    Vector mPowWeights;
};

extern template class EqualLoudness<float>;
