#pragma once

// Linear prediction: the Levinson-Durbin recursion from an autocorrelation
// sequence to the coefficients of the optimal predictor, in double precision.

#include <cfloat>

#include "grelm/error.h"

namespace grelm::sig_proc {

// Fills a (whose size p + 1 the caller fixes) with 1, a_1 .. a_p and returns
// the final prediction error. The reflection coefficients are not kept.
template <class R, class A>
double levinson(R const& r, A& a)
{
    if (r.size() < a.size())
        GrelmError("levinson error: Input autocorr vector needs to contain at least as many elements as outvec.");
    if (a.size() < 1)
        GrelmError("levinson error: output vector needs to contain at least one element.");
    int const p = a.size() - 1;
    if (!(r[0] >= DBL_MIN) && r.size() < 2)
        GrelmError("levinson error: Input autocorr vector needs a second element when its first one is not a "
                   "positive normal number.");
    if (p > 0)
        a.setColumn(false);
    a[0] = 1.0;
    if (!(r[0] >= DBL_MIN)) {
        for (int l = 1; l <= p; ++l)
            a[l] = 0.0;
        return r[0] - r[1];
    }
    if (p == 0)
        return r[0];

    double const k1 = -r[1] / r[0];
    a[1] = k1;
    double err = r[0] + k1 * r[1];
    for (int m = 2; m <= p; ++m) {
        double f = r[m];
        for (int l = 1; l < m; ++l)
            f += a[l] * r[m - l];
        double const k = -f / err;
        // In place from both ends; the middle element of an odd count updates with itself.
        for (int lo = 1, hi = m - 1; lo <= hi; ++lo, --hi) {
            double const alo = a[lo];
            double const ahi = a[hi];
            a[lo] = alo + k * ahi;
            if (hi != lo)
                a[hi] = ahi + k * alo;
        }
        a[m] = k;
        err = err + f * k;
    }
    return err;
}

} // namespace grelm::sig_proc
