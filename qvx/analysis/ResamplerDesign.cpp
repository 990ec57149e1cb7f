/*
 * Picks the phase count, Kaiser beta and half-length for an attenuation and rate ratio, retrying 6
 * dB lower each pass until the window spans at most 8000 taps or the attenuation falls to 10 dB.
 */
#include "analysis/ResamplerDesign.h"

#include <cmath>

ResamplerDesign designResamplerFilter(double stopAtt, double rateRatio)
{
    ResamplerDesign d;
    double A = stopAtt;
    for (;;) {
        // Example A = 80: 10^2 = 100, (100 + 1) / 2 = 50, made odd below to 51 phases.
        int const e = (static_cast<int>(std::pow(10.0, A / 40.0)) + 1) / 2;
        d.filterOver = (e % 2 == 1) ? e : e + 1;
        if (A >= 50)
            d.kaiserBeta = 0.1102 * (A - 8.7);
        else if (A >= 21)
            d.kaiserBeta = 0.5842 * std::pow(A - 21, 0.4) + 0.07886 * (A - 21);
        else
            d.kaiserBeta = 0.0;
        d.transition =
            rateRatio > 1 ? 0.31415927f : static_cast<float>(rateRatio * 0.3141592653589793);
        // 1 / 2.285: Kaiser's order estimate for a transition in radians.
        d.halfLength = static_cast<int>(std::ceil((A - 8) * 0.437636761487965 / d.transition * 0.5));
        d.stopAtt = A;
        if (2 * d.halfLength <= 8000)
            break;
        A -= 6;
        d.stopAtt = A;
        if (A <= 10)
            break;
    }
    return d;
}
