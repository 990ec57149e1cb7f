#pragma once

// Linear interpolation of a sampled function: at one abscissa by bisection,
// or at an ascending vector of abscissas in one forward pass over table and
// queries together.

#include <type_traits>

#include "grelm/Expression.h"
#include "grelm/SharedStore.h"

namespace grelm::base_algo {

namespace detail {

template <class T>
constexpr auto machineEpsilon()
{
    if constexpr (std::is_same_v<T, double>)
        return 2.220446049250313e-16;
    else if constexpr (std::is_integral_v<T>)
        return 0.999;
    else
        return 1.1920929e-7f;
}

// Linear interpolation on [x0, x1]; the left value when the interval is narrower than eps.
template <class Q, class X, class Y, class E>
auto between(Q q, X x0, X x1, Y y0, Y y1, E eps)
{
    using R = std::common_type_t<decltype(q - x0), Y>;
    R const width = static_cast<R>(x1 - x0);
    if (!(width > static_cast<R>(eps)))
        return static_cast<R>(y0);
    return ((static_cast<R>(q - x0)) * static_cast<R>(y1) + static_cast<R>(y0) * static_cast<R>(x1 - q)) / width;
}

} // namespace detail

// The value at x of the function sampled at ascending xin with values yin.
template <class XIN, class YIN, class Q>
float interp1m(XIN const& xin, YIN const& yin, Q x)
{
    if (xin.size() != yin.size())
        GrelmError("interp1m: sizes of input containers xin and yin do not match!\n");
    int const n = xin.size();
    if (n == 0)
        GrelmError("interp1m: nothing to interpolate, input container xin is empty!\n");
    if (n == 1 || x <= xin[0])
        return static_cast<float>(yin[0]);
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        int const mid = (lo + hi) / 2;
        if (x > xin[mid])
            lo = mid;
        else
            hi = mid;
    }
    if (hi == n - 1 && x >= xin[hi])
        return static_cast<float>(yin[hi]);
    using X = std::remove_cvref_t<decltype(xin[0])>;
    return static_cast<float>(detail::between(x, xin[lo], xin[hi], yin[lo], yin[hi], detail::machineEpsilon<X>()));
}

// yout_k = the value at xout_k; xin may be an index range (abscissas first .. last).
template <class XIN, class YIN, class XOUT, class YOUT>
YOUT& interp1m(XIN const& xinArg, YIN const& yin, XOUT const& xoutArg, YOUT& yout)
{
    auto const xin = Expression::operand(xinArg);
    auto const xout = Expression::operand(xoutArg);
    int const nout = xout.rows() * xout.cols();
    int const nin = xin.rows() * xin.cols();
    if (yout.size() < nout)
        GrelmError("interp1m: output container does not hold enough elements for the result!\n");
    if (nout == 0)
        return yout;
    if (nin != yin.size())
        GrelmError("interp1m: sizes of input containers xin and yin do not match!\n");
    if (nin == 0)
        GrelmError("interp1m: nothing to interpolate, input containers xin is empty!\n");
    if constexpr (requires { yout.try_to_adjust_size(1, 1); }) {
        yout.try_to_adjust_size(xout.rows(), xout.cols());
    } else {
        if (xout.rows() > 1 && xout.cols() > 1)
            GrelmError("2d resize of vector requested.", 1020, kDenseVectorHeader);
        yout.setColumn(xout.rows() != 1);
    }
    if (nin == 1) {
        for (int k = 0; k < yout.size(); ++k)
            yout[k] = yin[0];
        return yout;
    }

    using X = typename decltype(xin)::value_type;
    auto const eps = detail::machineEpsilon<X>();
    int k = 0;
    for (; k < nout && xout.template at<false>(k) <= xin.template at<false>(0); ++k)
        yout[k] = yin[0];
    int i = 1;
    for (; k < nout; ++k) {
        auto const q = xout.template at<false>(k);
        while (i < nin && q > xin.template at<false>(i))
            ++i;
        if (i == nin)
            break;
        yout[k] = detail::between(q, xin.template at<false>(i - 1), xin.template at<false>(i), yin[i - 1], yin[i], eps);
    }
    for (; k < nout; ++k)
        yout[k] = yin[nin - 1];
    return yout;
}

} // namespace grelm::base_algo
