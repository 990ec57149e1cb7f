#pragma once

// One-dimensional filtering in transposed direct form II: a rational filter
// B(z)/A(z) in double precision and an FIR filter with real coefficients over
// complex single-precision data. The state vector belongs to the caller, so a
// signal fed in pieces gives the same output as when fed at once.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "grelm/Expression.h"
#include "grelm/GrelmVector.h"

namespace grelm::sig_proc {

namespace detail {

inline constexpr double kDoubleEpsilon = 2.220446049250313e-16;

// Refuses an output shorter than the input (before anything is written).
inline void checkOutputSize(int nx, int ny)
{
    if (ny >= nx)
        return;
    std::fprintf(stderr, "filter_vec:: input size %d does not fit in output container of size %d \n", nx, ny);
    GrelmError("ERROR:: output vector size too small \n");
}

// The state must hold exactly the filter's order, and there must be coefficients.
inline void checkFilterShape(int nb, int na, int nz)
{
    if (nb < 1 || na < 1)
        GrelmError("filter_vec:: coefficient vectors must hold at least one element \n");
    int const order = std::max(na, nb) - 1;
    if (nz != order) {
        char text[160];
        std::snprintf(text, sizeof text, "filter_vec:: state vector holds %d elements where the filter needs %d \n",
                      nz, order);
        GrelmError(text);
    }
}

// Resizes an owning output to n elements; a view keeps its length.
template <class Y>
void fitOutput(Y& y, int n)
{
    if constexpr (requires { y.resize(n); })
        y.resize(n);
}

template <class Y, class X>
void takeInputOrientation(Y& y, X const& x)
{
    if (x.rows() * x.cols() > 1)
        y.setColumn(x.rows() != 1);
}

} // namespace detail

// Rational filter: y = B(z)/A(z) x with the state z carried across calls.
template <class B, class A, class X, class Z, class Y>
Y& filter_vec(B const& b, A const& a, X const& xin, Z& z, Y& y)
{
    auto const x = Expression::operand(xin);
    int const nx = x.rows() * x.cols();
    int const nb = b.size();
    int const na = a.size();
    detail::checkOutputSize(nx, y.size());
    if (nb == 1 && na == 1) {
        double const gain = (std::fabs(a[0] - 1.0) > detail::kDoubleEpsilon) ? b[0] / a[0] : b[0];
        detail::fitOutput(y, nx);
        detail::takeInputOrientation(y, x);
        for (int i = 0; i < nx; ++i)
            y[i] = gain * static_cast<double>(x.template at<false>(i));
        return y;
    }
    detail::checkFilterShape(nb, na, z.size());

    int const n = z.size();
    // Coefficients 0 .. n, zero beyond their vectors; normalised by a_0 unless it is 1.
    std::vector<double> bn(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> an(static_cast<std::size_t>(n) + 1, 0.0);
    bool const normalise = std::fabs(a[0] - 1.0) > detail::kDoubleEpsilon;
    for (int k = 0; k < nb; ++k)
        bn[k] = normalise ? b[k] / a[0] : b[k];
    for (int k = 1; k < na; ++k)
        an[k] = normalise ? a[k] / a[0] : a[k];

    for (int i = 0; i < nx; ++i) {
        double const xi = static_cast<double>(x.template at<false>(i));
        double const yi = bn[0] * xi + z[0];
        for (int k = 0; k < n - 1; ++k)
            z[k] = (z[k + 1] + bn[k + 1] * xi) - an[k + 1] * yi;
        z[n - 1] = bn[n] * xi - an[n] * yi;
        y[i] = yi;
    }
    return y;
}

// FIR filter with real single-precision coefficients over complex data.
template <class B, class X, class Z, class Y>
Y& filter_vec(B const& b, X const& xin, Z& z, Y& y)
{
    auto const x = Expression::operand(xin);
    int const nx = x.rows() * x.cols();
    int const nb = b.size();
    detail::checkOutputSize(nx, y.size());
    if (nb == 1) {
        detail::fitOutput(y, nx);
        detail::takeInputOrientation(y, x);
        for (int i = 0; i < nx; ++i)
            y[i] = b[0] * x.template at<false>(i);
        return y;
    }
    detail::checkFilterShape(nb, 1, z.size());

    int const n = z.size();
    for (int i = 0; i < nx; ++i) {
        auto const xi = x.template at<false>(i);
        auto const yi = b[0] * xi + z[0];
        for (int k = 0; k < n - 1; ++k)
            z[k] = b[k + 1] * xi + z[k + 1];
        z[n - 1] = b[n] * xi;
        y[i] = yi;
    }
    return y;
}

// The rational filter from a zero state; the final state is discarded.
template <class B, class A, class X>
Container::GrelmVector<double> filter(B const& b, A const& a, X const& xin)
{
    auto const x = Expression::operand(xin);
    int const nx = x.rows() * x.cols();
    Container::GrelmVector<double> z(std::max(a.size(), b.size()) - 1);
    Container::GrelmVector<double> y(nx);
    y.setColumn(x.rows() != 1 && nx > 1);
    filter_vec(b, a, xin, z, y);
    return y;
}

// Polynomial division: the quotient of b by a (first nb - na + 1 terms of B/A's
// impulse response); the remainder is not computed.
template <class B, class A, class Q>
Q& deconv(B const& b, A const& a, Q& q)
{
    int const nb = b.size();
    int const na = a.size();
    if (nb < na) {
        for (int i = 0; i < q.size(); ++i)
            q[i] = 0;
        return q;
    }
    Container::GrelmVector<double> impulse(nb - na + 1);
    impulse[0] = 1.0;
    q = filter(b, a, impulse);
    return q;
}

} // namespace grelm::sig_proc
