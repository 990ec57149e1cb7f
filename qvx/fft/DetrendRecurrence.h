#pragma once

// The rotations exp(±i·k·θ), θ = (a − 1)·2π / (2b), of bins 1 .. pairs − 1: the
// linear phase of a window of a samples centred in a frame of b. Made by the
// Chebyshev recurrence in double precision, which phdetrendc applies as it
// goes and PhaseDetrend keeps: the two give the same values bit for bit.

#include <cmath>

namespace libfft {

template <class F>
void forEachDetrendRotation(long pairs, int windowLength, int fftSize, int direction, F&& f)
{
    constexpr double kTwoPi = 6.283185307179586;
    const double theta = static_cast<double>(windowLength - 1) * kTwoPi / static_cast<double>(2 * fftSize);
    const double c = std::cos(theta);
    const double s = std::sin(direction < 0 ? -theta : theta);
    double cPrev = 1.0, sPrev = 0.0, cCur = c, sCur = s;
    for (long k = 1; k < pairs; ++k) {
        if (k >= 2) {
            const double cNext = 2.0 * c * cCur - cPrev;
            const double sNext = 2.0 * c * sCur - sPrev;
            cPrev = cCur;
            sPrev = sCur;
            cCur = cNext;
            sCur = sNext;
        }
        f(k, cCur, sCur);
    }
}

} // namespace libfft
