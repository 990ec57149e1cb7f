#pragma once

// Non-owning strided view: element i lies at data + i * stride.

#include "grelm/ViewBase.h"

namespace grelm::Container {

template <class T, class Opt = grelm_tag>
class VectorSlice : public ViewBase<T, VectorSlice<T, Opt>> {
    using Base = ViewBase<T, VectorSlice<T, Opt>>;

public:
    static constexpr char const* kClassName = "VectorSlice";

    VectorSlice(T* data, int size, int stride, bool column = false, bool text = false)
        : Base(data, size, column, text), mStride(stride)
    {
    }
    // The elements of a contiguous store selected by a strided index.
    VectorSlice(T* base, grelm_indices::Slice const& s, bool column = false)
        : VectorSlice(s.count() ? base + s.start : nullptr, s.count(), s.step, column)
    {
    }
    VectorSlice(VectorSlice const&) = default;

    using Base::operator=;
    VectorSlice& operator=(VectorSlice const& src) { return Base::operator=(src); }

    int stride() const { return mStride; }

private:
    int mStride;
};

} // namespace grelm::Container
