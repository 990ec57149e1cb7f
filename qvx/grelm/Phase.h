#pragma once

// Phase unwrapping and wrapping into [-pi, pi], in single precision with the
// library's constants.

#include <cmath>

#include "grelm/Expression.h"

namespace grelm::sig_proc {

namespace detail {

inline float wrapOne(float x) { return x - 6.2831855f * std::round(x * 0.15915494f); }

} // namespace detail

// out_k = in_k minus the multiple of 2 pi that brings it within pi of out_k-1.
template <class In, class Out>
Out& unwrap(In const& in, Out& out)
{
    int const n = in.size();
    out.resize(n);
    out.setColumn(in.isColumn());
    if (n == 0)
        return out;
    out[0] = in[0];
    for (int k = 1; k < n; ++k) {
        float const x = in[k];
        float const d = x - out[k - 1];
        out[k] = std::fabs(d) > 3.1415927f ? x - 6.2831855f * std::round(d * 0.15915494f) : x;
    }
    return out;
}

// Every value brought into [-pi, pi] in place.
template <class V>
V& wrapPhase(V& v)
{
    for (int i = 0; i < v.size(); ++i)
        v[i] = detail::wrapOne(v[i]);
    return v;
}

// out = the wrapped values of an expression (such as a difference of phases).
template <class E, class Out>
Out& wrapPhase(E const& x, Out& out)
{
    auto const e = Expression::operand(x);
    out.try_to_adjust_size(e.rows(), e.cols());
    for (int i = 0; i < out.size(); ++i)
        out[i] = detail::wrapOne(static_cast<float>(e.template at<false>(i)));
    return out;
}

} // namespace grelm::sig_proc
