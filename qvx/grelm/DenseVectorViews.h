#pragma once

// Views taken from a dense vector by an index range or a strided index.

#include "grelm/DenseVectorBase.h"
#include "grelm/VectorRange.h"
#include "grelm/VectorSlice.h"

namespace grelm::Container {

template <class T, class Derived>
VectorRange<T, grelm_tag> DenseVectorBase<T, Derived>::operator()(grelm_indices::Range<int> const& r)
{
    return VectorRange<T, grelm_tag>(mData + r.start, r.count(), mColumn);
}

template <class T, class Derived>
VectorRange<T const, grelm_tag> DenseVectorBase<T, Derived>::operator()(grelm_indices::Range<int> const& r) const
{
    return VectorRange<T const, grelm_tag>(mData + r.start, r.count(), mColumn);
}

template <class T, class Derived>
VectorSlice<T, grelm_tag> DenseVectorBase<T, Derived>::operator()(grelm_indices::Slice const& s)
{
    return VectorSlice<T, grelm_tag>(mData, s, mColumn);
}

} // namespace grelm::Container
