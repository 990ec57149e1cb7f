#pragma once

// Reductions over containers and expressions, and zeros().

#include <type_traits>

#include "grelm/Expression.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"

namespace grelm::basic_ops {

namespace helper_functions {

// result = the sum of all elements, added one at a time in index order.
template <class X, class R>
    requires Expression::GrelmArg<X>
R& sum(X const& x, R& result)
{
    auto const e = Expression::operand(x);
    using V = typename decltype(e)::value_type;
    V total = V(0);
    int const n = e.rows() * e.cols();
    for (int i = 0; i < n; ++i)
        total = total + e.template at<false>(i);
    result = static_cast<R>(total);
    return result;
}

} // namespace helper_functions

using helper_functions::sum;

// The sum in the expression's value type.
template <class X>
    requires Expression::GrelmArg<X>
auto sum(X const& x)
{
    typename Expression::operand_t<X>::value_type result{};
    return helper_functions::sum(x, result);
}

namespace mima_supp {

struct comp_min {};
struct comp_max {};
struct want_value {};
struct want_index {};

// Minimum or maximum value, or the index of the maximum, in index order.
// Complex elements are compared (and returned) by their magnitudes.
template <class Comp, class Want, class X>
    requires Expression::GrelmArg<X>
auto get_elem(X const& x)
{
    auto const e = Expression::operand(x);
    using V = typename decltype(e)::value_type;
    int const n = e.rows() * e.cols();
    if (n == 0)
        GrelmError(Expression::GrelmExpr<X> ? "min/max_elem called for empty expression \n"
                                            : "min/max_elem called for empty vector \n");
    auto value = [&](int i) {
        if constexpr (is_cplx_v<V>)
            return grelm_cplx_class::abs(e.template at<false>(i));
        else
            return e.template at<false>(i);
    };
    auto best = value(0);
    int bestIndex = 0;
    for (int i = 1; i < n; ++i) {
        auto const v = value(i);
        if constexpr (std::is_same_v<Comp, comp_min>) {
            if (best > v) {
                best = v;
                bestIndex = i;
            }
        } else if (!(best >= v)) {
            best = best > v ? best : v;
            bestIndex = i;
        }
    }
    if constexpr (std::is_same_v<Want, want_index>)
        return bestIndex;
    else
        return best;
}

} // namespace mima_supp

template <class X>
auto min_elem(X const& x)
{
    return mima_supp::get_elem<mima_supp::comp_min, mima_supp::want_value>(x);
}
template <class X>
auto max_elem(X const& x)
{
    return mima_supp::get_elem<mima_supp::comp_max, mima_supp::want_value>(x);
}
template <class X>
int max_index(X const& x)
{
    return mima_supp::get_elem<mima_supp::comp_max, mima_supp::want_index>(x);
}

// Gives v the shape rows x cols (negative counts as 0) and sets every element to zero.
template <class V>
V& zeros(int rows, int cols, V& v)
{
    if (rows < 0)
        rows = 0;
    if (cols < 0)
        cols = 0;
    if (rows > 1 && cols > 1)
        v.errout(Container::detail::kOrientationMessage, "\n");
    v.setText(false);
    if (rows != 1)
        v.setColumn(true);
    else if (cols != 1)
        v.setColumn(false);
    v.resize(rows * cols);
    using T = typename V::value_type;
    for (int i = 0; i < v.size(); ++i)
        v[i] = T();
    return v;
}

} // namespace grelm::basic_ops
