#pragma once

// Line spectral frequencies of a prediction polynomial A(z) = a_0 + ... + a_p z^-p:
// the angles of the roots of its sum and difference polynomials, found either
// by simultaneous refinement in x = 2 cos(w) (even orders; warm-startable
// from the previous frame) or as eigenvalues of companion matrices.

#include <cmath>
#include <numbers>
#include <vector>

#include "grelm/Filters.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorAR.h"
#include "grelm/Polynomials.h"
#include "grelm/Sorting.h"

namespace grelm::sig_proc {

namespace detail {

// Monomial coefficients in x = 2 cos(w) of c[0] + sum over k of c[k] 2 cos(k w).
inline std::vector<double> chebyshevToMonomial(std::vector<double> const& c)
{
    std::size_t const n = c.size() - 1;
    std::vector<double> out(n + 1, 0.0);
    out[0] = c[0];
    // t_k holds 2 cos(k w) as a polynomial in x: t_0 = 2, t_1 = x, t_k = x t_k-1 - t_k-2.
    std::vector<double> previous(n + 1, 0.0);
    std::vector<double> current(n + 1, 0.0);
    previous[0] = 2.0;
    if (n >= 1)
        current[1] = 1.0;
    for (std::size_t k = 1; k <= n; ++k) {
        for (std::size_t j = 0; j <= k; ++j)
            out[j] += c[k] * current[j];
        std::vector<double> next(n + 1, 0.0);
        for (std::size_t j = 0; j + 1 <= n; ++j)
            next[j + 1] = current[j];
        for (std::size_t j = 0; j <= n; ++j)
            next[j] -= previous[j];
        previous.swap(current);
        current.swap(next);
    }
    return out;
}

// Weierstrass sweeps on the monic polynomial f (coefficient k of x^k).
template <class V>
void refineRoots(std::vector<double> const& f, V& x, double tol, int maxiter)
{
    int const n = static_cast<int>(f.size()) - 1;
    for (int sweep = 0; sweep < std::max(maxiter, 1); ++sweep) {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            double value = f[static_cast<std::size_t>(n)];
            for (int k = n - 1; k >= 0; --k)
                value = value * x[i] + f[static_cast<std::size_t>(k)];
            double denominator = f[static_cast<std::size_t>(n)];
            for (int j = 0; j < n; ++j)
                if (j != i)
                    denominator *= x[i] - x[j];
            double const d = value / denominator;
            x[i] = x[i] - d;
            sum += d * d;
        }
        if (sum <= tol)
            return;
    }
}

template <class V>
void coldStart(V& x, int n)
{
    x.resize(n);
    for (int i = 0; i < n; ++i)
        x[i] = (2.0 * (i + 0.5) / n - 1.0) / 0.5;
}

} // namespace detail

// Even orders only. xP and xQ hold the root estimates in x = 2 cos(w) on
// return, and are the starting values when warm is set (estimates of the
// wrong count are started cold instead). tol = -1 selects eps^2.
template <class A, class L, class X>
void poly2lsf_newton(A const& a, L& lsf, X& xP, X& xQ, double tol, int maxiter, bool warm)
{
    int const p = a.size() - 1;
    if (p % 2 != 0)
        GrelmError("poly2lsf_newton::Odd order not yet implemented");
    int const n = p / 2;
    std::vector<double> P(static_cast<std::size_t>(n) + 1);
    std::vector<double> Q(static_cast<std::size_t>(n) + 1);
    P[static_cast<std::size_t>(n)] = Q[static_cast<std::size_t>(n)] = 1.0;
    for (int i = 0; i < n; ++i) {
        P[static_cast<std::size_t>(n - 1 - i)] = a[1 + i] + a[p - i];
        Q[static_cast<std::size_t>(n - 1 - i)] = a[1 + i] - a[p - i];
    }
    // Divide out the trivial roots at z = -1 and z = 1.
    for (int i = 1; i <= n; ++i) {
        P[static_cast<std::size_t>(n - i)] -= P[static_cast<std::size_t>(n - i + 1)];
        Q[static_cast<std::size_t>(n - i)] += Q[static_cast<std::size_t>(n - i + 1)];
    }
    std::vector<double> const fP = detail::chebyshevToMonomial(P);
    std::vector<double> const fQ = detail::chebyshevToMonomial(Q);
    if (!warm || xP.size() != n || xQ.size() != n) {
        detail::coldStart(xP, n);
        detail::coldStart(xQ, n);
    }
    if (tol == -1)
        tol = 4.930380657631324e-32;
    detail::refineRoots(fP, xP, tol, maxiter);
    detail::refineRoots(fQ, xQ, tol, maxiter);
    for (X const* v : {&xP, &xQ})
        for (int i = 0; i < n; ++i)
            if (std::isnan((*v)[i]) || std::fabs((*v)[i] / 2) > 1)
                GrelmError("Divergence occured in Newton's method for LSF computation");
    lsf.resize(2 * n);
    for (int i = 0; i < n; ++i) {
        lsf[i] = std::acos(xP[i] / 2);
        lsf[n + i] = std::acos(xQ[i] / 2);
    }
    std::sort(lsf.begin(), lsf.end());
}

// Any order: the angles of the roots of the sum and difference polynomials.
template <class A, class L>
L& poly2lsf_cm(A const& ain, L& lsf)
{
    int const na = ain.size();
    int const p = na - 1;
    Container::GrelmVector<double> a1(na + 1, 0.0);
    for (int i = 0; i < na; ++i)
        a1[i] = ain[0] != 1.0 ? ain[i] / ain[0] : ain[i];
    Container::GrelmVector<double> difference(na + 1);
    Container::GrelmVector<double> sum(na + 1);
    for (int i = 0; i <= na; ++i) {
        difference[i] = a1[i] - a1[na - i];
        sum[i] = a1[i] + a1[na - i];
    }
    Container::GrelmVector<double> P;
    Container::GrelmVector<double> Q;
    if (p % 2 == 0) {
        deconv(difference, Container::GrelmVectorAR<double, 3>{1, -1}, P);
        deconv(sum, Container::GrelmVectorAR<double, 3>{1, 1}, Q);
    } else {
        deconv(difference, Container::GrelmVectorAR<double, 3>{1, 0, -1}, P);
        Q = sum;
    }
    Container::GrelmVector<grelm_cplx_class::cplx<double>> rP;
    Container::GrelmVector<grelm_cplx_class::cplx<double>> rQ;
    base_algo::roots(P, rP);
    base_algo::roots(Q, rQ);
    Container::GrelmVector<double> angles;
    for (auto const* r : {&rP, &rQ})
        for (int i = 0; i < r->size(); i += 2) {
            auto const z = (*r)[i];
            if (z.re != 0)
                angles.push_back(std::atan2(z.im, z.re));
            else
                angles.push_back(z.im > 0 ? std::numbers::pi / 2 : z.im < 0 ? -std::numbers::pi / 2 : 0.0);
        }
    auto const sorted = base_algo::sort(angles);
    lsf.resize(angles.size());
    for (int i = 0; i < angles.size(); ++i)
        lsf[i] = sorted[i];
    return lsf;
}

} // namespace grelm::sig_proc
