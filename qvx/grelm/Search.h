#pragma once

// Indices of the true elements of a logical expression, and histogram counts.

#include "grelm/Expression.h"

namespace grelm::base_algo {

// ind = the zero-based indices of the true elements, in increasing order.
template <class C, class I>
I& find(C const& condition, I& ind)
{
    auto const cond = Expression::operand(condition);
    int const n = cond.rows() * cond.cols();
    ind.clear();
    ind.reserve(n);
    ind.setColumn(cond.rows() > 1);
    for (int i = 0; i < n; ++i)
        if (static_cast<bool>(cond.template at<false>(i)))
            ind.push_back(i);
    return ind;
}

// counts_k += the number of values with edges_k <= v < edges_k+1; a value equal
// to the last edge counts in the last bin, values outside are not counted.
template <class V, class E, class C>
void histc(V const& values, E const& edges, C& counts, bool clear)
{
    int const n = edges.size();
    if (counts.size() != n)
        GrelmError("histc:: edge and output array must have the same number of elements!");
    if (n == 0)
        GrelmError("histc:: edge array must hold at least one element!");
    if (clear)
        for (int k = 0; k < n; ++k)
            counts[k] = 0;
    for (int i = 0; i < values.size(); ++i) {
        auto const v = values[i];
        if (v == edges[n - 1]) {
            ++counts[n - 1];
            continue;
        }
        if (!(edges[0] <= v && v < edges[n - 1]))
            continue;
        int lo = 0;
        int hi = n - 1;
        while (hi - lo > 1) {
            int const mid = (lo + hi) / 2;
            if (edges[mid] <= v)
                lo = mid;
            else
                hi = mid;
        }
        ++counts[lo];
    }
}

} // namespace grelm::base_algo
