#pragma once

// Small vectors written as lists, and their elements read back as lists.

#include <type_traits>
#include <vector>

#include "grelm/GrelmVector.h"

namespace grelm_test {

template <class T = float>
grelm::Container::GrelmVector<T> vec(std::vector<T> const& values, bool column = false)
{
    grelm::Container::GrelmVector<T> v(static_cast<int>(values.size()));
    for (int i = 0; i < v.size(); ++i)
        v[i] = values[i];
    v.setColumn(column);
    return v;
}

inline grelm::Container::GrelmVector<double> dvec(std::vector<double> const& values) { return vec<double>(values); }

template <class V>
auto elems(V const& v)
{
    return std::vector<std::remove_cvref_t<decltype(v[0])>>(v.begin(), v.end());
}

} // namespace grelm_test
