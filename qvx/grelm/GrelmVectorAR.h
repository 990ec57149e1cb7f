/*
 * Keeps up to N elements in an inline array with a size, column flag and text flag; other
 * containers, expressions and ranges are read through Expression::operand and copied in one
 * element at a time, and any size past N raises GrelmError.
 */
#pragma once

// Vector of at most N elements held inside the object: no store, no sharing.

#include <initializer_list>

#include "grelm/DenseVectorBase.h"

namespace grelm::Container {

template <class T, int N>
class GrelmVectorAR {
public:
    using value_type = T;
    using is_grelm_container = void;

    GrelmVectorAR() = default;
    // The size is set before the copy, so a list longer than N fails in resize before any element
    // is written.
    GrelmVectorAR(std::initializer_list<T> values)
    {
        resize(static_cast<int>(values.size()));
        int i = 0;
        for (T const& v : values)
            mElems[i++] = v;
    }
    GrelmVectorAR(GrelmVectorAR const&) = default;
    GrelmVectorAR& operator=(GrelmVectorAR const&) = default;

    template <class E>
        requires(Expression::GrelmExpr<E> || Expression::GrelmRange<E> || Expression::GrelmContainer<E>)
    GrelmVectorAR& operator=(E const& x)
    {
        auto const e = Expression::operand(x);
        // Only a 1-by-n or n-by-1 source fits; a 1-by-1 source keeps the current orientation,
        // because neither branch below fires for it.
        if (e.rows() > 1 && e.cols() > 1)
            GrelmError("2d resize of vector requested.");
        // Assigned values are never text, so a text vector loses that flag when it is overwritten.
        mText = false;
        if (e.rows() != 1)
            mColumn = true;
        else if (e.cols() != 1)
            mColumn = false;
        resize(e.rows() * e.cols());
        for (int i = 0; i < mSize; ++i)
            mElems[i] = static_cast<T>(e.template at<false>(i));
        return *this;
    }

    T* data() { return mElems; }
    T const* data() const { return mElems; }
    int size() const { return mSize; }
    int stride() const { return 1; }
    static constexpr int capacity() { return N; }
    bool isColumn() const { return mColumn; }
    bool isText() const { return mText; }
    void setColumn(bool column) { mColumn = column; }
    void setText(bool text) { mText = text; }
    int rows() const { return mColumn ? mSize : 1; }
    int cols() const { return mColumn ? 1 : mSize; }
    T& operator[](int i) { return mElems[i]; }
    T const& operator[](int i) const { return mElems[i]; }
    T* begin() { return mElems; }
    T* end() { return mElems + mSize; }
    T const* begin() const { return mElems; }
    T const* end() const { return mElems + mSize; }

    // Growing zeroes the new elements one by one; the capacity is never exceeded.
    void resize(int n)
    {
        if (n > N)
            GrelmError("GrelmVectorAR:: requested size exceeds the fixed capacity\n");
        if (n < 0)
            n = 0;
        // Only the newly exposed slots are zeroed: shrinking 3 -> 1 and growing back to 3 resets
        // elements 1 and 2 to T(); a negative size is clamped to 0.
        for (int i = mSize; i < n; ++i)
            mElems[i] = T();
        mSize = n;
    }

private:
    T mElems[N] = {};
    int mSize = 0;
    bool mColumn = false;
    bool mText = false;
};

} // namespace grelm::Container
