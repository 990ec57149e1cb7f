#pragma once

// Column-major matrix shared by GrelmMatrix and GrelmMatrixDC: element (r, c)
// lies at r + c * rows. Stores are shared exactly as those of the vectors,
// and a shared store is copied before a resize rearranges it.

#include <algorithm>

#include "grelm/SharedStore.h"
#include "grelm/Tags.h"

namespace grelm::Container {

template <class T, class Derived>
class MatrixBase {
public:
    using value_type = T;
    using allocator_type = allocator::aligned_allocator<T>;

    T* data() { return mData; }
    T const* data() const { return mData; }
    int rows() const { return mDims[0]; }
    int cols() const { return mDims[1]; }
    int const* dims() const { return mDims; }
    int size() const { return mDims[0] * mDims[1]; }
    bool isText() const { return mText; }
    int use_count() const { return mStore.useCount(); }
    T& operator()(int r, int c) { return mData[r + c * mDims[0]]; }
    T const& operator()(int r, int c) const { return mData[r + c * mDims[0]]; }
    T& operator[](int i) { return mData[i]; }
    T const& operator[](int i) const { return mData[i]; }

    static Store<T>* allocateBaseVec(allocator_type const&, int n, T const& value)
    {
        return detail::newStore<T>(static_cast<std::size_t>(std::max(n, 0)), &value);
    }

    // R0 x C0 to R x C: the common top-left block keeps its values, the rest gets fill.
    void resize(int nrows, int ncols, T const& fill)
    {
        int const r0 = mDims[0];
        int const c0 = mDims[1];
        nrows = std::max(nrows, 0);
        ncols = std::max(ncols, 0);
        if (nrows == r0 && ncols == c0)
            return;
        std::size_t const total = static_cast<std::size_t>(nrows) * static_cast<std::size_t>(ncols);
        std::size_t const grown = std::max(total, mStore->size());
        if (mStore.shared())
            mStore.detach(mStore->size(), grown, nullptr, 0);
        else
            mStore->resize(grown);
        mData = mStore->empty() ? nullptr : mStore->data();
        int const kr = std::min(r0, nrows);
        int const kc = std::min(c0, ncols);
        if (nrows > r0) {
            // Backwards so that nothing is overwritten before it is read.
            for (int c = kc - 1; c >= 1; --c)
                for (int r = kr - 1; r >= 0; --r)
                    mData[r + c * nrows] = mData[r + c * r0];
        } else if (nrows < r0) {
            for (int c = 1; c < kc; ++c)
                for (int r = 0; r < kr; ++r)
                    mData[r + c * nrows] = mData[r + c * r0];
        }
        for (int c = 0; c < ncols; ++c)
            for (int r = (c < kc ? kr : 0); r < nrows; ++r)
                mData[r + c * nrows] = fill;
        mStore->resize(total);
        mDims[0] = nrows;
        mDims[1] = ncols;
        mData = total ? mStore->data() : nullptr;
    }

    // Room for n elements, so that growing to that many (a column added to a
    // column-major matrix, say) takes no new block.
    void reserve(std::size_t n)
    {
        if (n <= mStore->capacity())
            return;
        if (mStore.shared())
            mStore.detach(mStore->size(), mStore->size(), nullptr, n);
        else
            mStore->reserve(n);
        mData = mStore->empty() ? nullptr : mStore->data();
    }

    // Element copy; the store is resized (no element kept) when the shapes differ.
    template <class D2>
    Derived& assign(MatrixBase<T, D2> const& other)
    {
        if (static_cast<void const*>(&other) == static_cast<void const*>(this))
            return static_cast<Derived&>(*this);
        if (other.mDims[0] != mDims[0] || other.mDims[1] != mDims[1]) {
            std::size_t const n = static_cast<std::size_t>(other.size());
            if (mStore.shared())
                mStore.detach(0, n, nullptr, 0);
            else
                mStore->resize(n);
            mDims[0] = other.mDims[0];
            mDims[1] = other.mDims[1];
            mData = mStore->empty() ? nullptr : mStore->data();
        }
        mText = other.mText;
        std::copy(other.mData, other.mData + other.size(), mData);
        return static_cast<Derived&>(*this);
    }

protected:
    explicit MatrixBase(allocator_type const& = allocator_type()) {}

    MatrixBase(int nrows, int ncols, T const& fill, allocator_type const&)
        : mStore(static_cast<std::size_t>(std::max(nrows, 0)) * static_cast<std::size_t>(std::max(ncols, 0)), &fill),
          mDims{std::max(nrows, 0), std::max(ncols, 0)}
    {
        mData = mStore->empty() ? nullptr : mStore->data();
    }

    struct share_tag {};
    struct deep_tag {};

    MatrixBase(MatrixBase const& o, share_tag)
        : mStore(o.mStore), mData(o.mData), mDims{o.mDims[0], o.mDims[1]}, mText(o.mText)
    {
    }

    MatrixBase(MatrixBase const& o, deep_tag) : mDims{o.mDims[0], o.mDims[1]}, mText(o.mText)
    {
        mStore->assign(o.mStore->begin(), o.mStore->end());
        mData = mStore->empty() ? nullptr : mStore->data();
    }

    MatrixBase& operator=(MatrixBase const&) = delete;

private:
    template <class T2, class D2>
    friend class MatrixBase;

    SharedStore<T> mStore;
    T* mData = nullptr;
    int mDims[2] = {0, 1};
    bool mText = false;
};

} // namespace grelm::Container
