/*
 * Computes the cosine and sine of a rational fraction of a turn by folding it into the first
 * octant, evaluating std::cos and std::sin there, then swapping and negating back.
 */
#include "fft/UnitRoots.h"

#include <cmath>

namespace libfft_implementation {

void unitRoot(long num, long den, long double& c, long double& s)
{
    num %= den;
    const long double pi = 3.141592653589793238462643383279502884L;
    bool negSin = false;
    // Example: 3/8 folds to 2/16 with the cosine negated, giving (−cos π/4, sin π/4).
    if (2 * num > den) {
        num = den - num;
        negSin = true;
    }
    bool negCos = false;
    if (4 * num > den) {
        num = den - 2 * num;
        den *= 2;
        negCos = true;
    }
    // now 0 <= num/den <= 1/4
    bool swap = false;
    if (8 * num > den) {
        num = den - 4 * num;
        den *= 4;
        swap = true;
    }
    const long double angle = 2 * pi * static_cast<long double>(num) / static_cast<long double>(den);
    long double cc = std::cos(angle), ss = std::sin(angle);
    if (swap) {
        long double t = cc;
        cc = ss;
        ss = t;
    }
    c = negCos ? -cc : cc;
    s = negSin ? -ss : ss;
}

} // namespace libfft_implementation
