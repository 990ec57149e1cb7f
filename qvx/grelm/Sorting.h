#pragma once

// Sorting with the permutation, ascending or descending, and medians that
// sort only the lower half of the data.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "grelm/GrelmMatrix.h"
#include "grelm/error.h"

namespace grelm::base_algo {

namespace detail {

inline bool descending(char const* mode) { return mode && (mode[0] == 'D' || mode[0] == 'd'); }

} // namespace detail

// ind = the permutation that sorts datain along dim (1 columns, 2 rows); an
// unstable sort, so equal values may come in any order.
template <class D, class I>
I& sortind(D const& datain, I& ind, int dim, char const* mode)
{
    int const n = datain.size();
    ind.try_to_adjust_size(datain.rows(), datain.cols());
    if (dim != 2)
        dim = 1;
    std::iota(ind.begin(), ind.end(), 0);
    bool const alongDim = n > 1 && (dim == 2 ? !datain.isColumn() : datain.isColumn());
    if (!alongDim)
        return ind;
    if (detail::descending(mode))
        std::sort(ind.begin(), ind.end(), [&](int a, int b) { return datain[a] > datain[b]; });
    else
        std::sort(ind.begin(), ind.end(), [&](int a, int b) { return datain[a] < datain[b]; });
    return ind;
}

// dataout = datain sorted, ind = the permutation; dataout may not be datain.
template <class D, class O, class I>
void sort(D const& datain, O& dataout, I& ind, char const* mode)
{
    if (datain.size() > 0 && static_cast<void const*>(datain.data()) == static_cast<void const*>(dataout.data()))
        throw error("grelm::error", "sort (const Tin& datain, Tout& dataout, Tind& outind...) called with inplace "
                                    "arguments\n");
    int const dim = (datain.isColumn() && datain.size() > 1) ? 1 : 2;
    sortind(datain, ind, dim, mode);
    dataout.try_to_adjust_size(datain.rows(), datain.cols());
    for (int k = 0; k < datain.size(); ++k)
        dataout[k] = datain[ind[k]];
}

// A new matrix of v's shape holding its values in ascending order.
template <class V>
Container::GrelmMatrix<double> sort(V const& v)
{
    Container::GrelmMatrix<double> m(v.rows(), v.cols(), 0.0);
    std::copy(v.begin(), v.end(), m.data());
    std::sort(m.data(), m.data() + m.size());
    return m;
}

} // namespace grelm::base_algo

namespace grelm::basic_ops::helper_median {

// The middle value (the mean of the two middle values for an even count), NaN when empty.
template <class V, class M>
M& median(V const& v, M& m)
{
    int const n = v.size();
    if (n == 0)
        return m = std::numeric_limits<M>::quiet_NaN();
    std::vector<M> lower(static_cast<std::size_t>(n / 2 + 1));
    std::partial_sort_copy(v.begin(), v.end(), lower.begin(), lower.end());
    m = (n % 2) ? lower[n / 2] : (lower[n / 2 - 1] + lower[n / 2]) * M(0.5);
    return m;
}

// The same with the indices of the lower and upper middle values (equal for
// an odd count; -1 for an empty vector).
template <class V, class M>
M& median(V const& v, M& m, int& ilo, int& ihi)
{
    int const n = v.size();
    if (n == 0) {
        ilo = ihi = -1;
        return m = std::numeric_limits<M>::quiet_NaN();
    }
    std::vector<int> all(static_cast<std::size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> lower(static_cast<std::size_t>(n / 2 + 1));
    std::partial_sort_copy(all.begin(), all.end(), lower.begin(), lower.end(),
                           [&](int a, int b) { return v[a] < v[b]; });
    ihi = lower[n / 2];
    ilo = (n % 2) ? ihi : lower[n / 2 - 1];
    m = (n % 2) ? static_cast<M>(v[ihi]) : (static_cast<M>(v[ilo]) + static_cast<M>(v[ihi])) * M(0.5);
    return m;
}

} // namespace grelm::basic_ops::helper_median
