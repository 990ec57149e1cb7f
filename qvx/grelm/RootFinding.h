/*
 * Finds a root of f by Brent's method: the bracket [b, c] always has ends of opposite sign, with b
 * the best estimate and a the previous point. Each step takes an interpolated point when it stays
 * safely inside the bracket, and otherwise the bisection point. The search stops when half the
 * bracket falls within tol1 or f(b) is exactly zero.
 */
#pragma once

// Root of a scalar function inside a bracketing interval by Brent's method.

#include <cmath>
#include <limits>
#include <utility>

namespace grelm::base_algo {

// The root of f within interval (bounds in either order), or +infinity when
// the interval does not bracket one or maxiter iterations do not reach it.
template <class F>
double fzero(F const& f, std::pair<double, double> const& interval, double tol, int maxiter)
{
    constexpr double eps = 2.220446049250313e-16;
    double a = std::min(interval.first, interval.second);
    double b = std::max(interval.first, interval.second);
    double fa = f(a);
    double fb = f(b);
    if (fa * fb > 0)
        return std::numeric_limits<double>::infinity();
    double c = b;
    double fc = fb;
    double d = 0;
    double e = 0;
    for (int iter = 0; iter < maxiter; ++iter) {
        // When the new b has the sign of c the bracket is lost, so c goes back to the old point a
        // and the step history restarts at the full width.
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Swaps so that b has the smaller |f| and is the value returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double const tol1 = 2 * eps * std::fabs(b) + 0.5 * tol;
        double const xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0)
            return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double const s = fb / fa;
            double p;
            double q;
            // With only two distinct points this is a secant step; otherwise it is inverse
            // quadratic interpolation through a, b and c.
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                q = fa / fc;
                double const r = fb / fc;
                p = s * (2 * xm * q * (q - r) - (b - a) * (r - 1));
                q = (q - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            p = std::fabs(p);
            if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Every step moves at least tol1 toward c so that b keeps moving; e.g. f(x) = x on [-1, 1]
        // bisects straight to b = 0, where fb == 0 ends the search.
        b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
        fb = f(b);
    }
    return std::numeric_limits<double>::infinity();
}

} // namespace grelm::base_algo
