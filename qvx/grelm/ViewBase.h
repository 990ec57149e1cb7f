#pragma once

// What the two views share: a data pointer, a count, row/column and text
// flags, and element-wise assignment into the viewed storage. A view never
// allocates, never frees and never changes its size; it is valid as long as
// the storage it points into.

#include <type_traits>

#include "grelm/ExpressionCore.h"
#include "grelm/SharedStore.h"
#include "grelm/Tags.h"

namespace grelm::Container {

template <class T, class Derived>
class ViewBase {
public:
    using value_type = std::remove_cv_t<T>;
    using is_grelm_container = void;

    T* data() const { return mData; }
    int size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    bool isColumn() const { return mColumn; }
    bool isText() const { return mText; }
    void setColumn(bool column) { mColumn = column; }
    int rows() const { return mColumn ? mSize : 1; }
    int cols() const { return mColumn ? 1 : mSize; }
    T& operator[](int i) const { return mData[static_cast<std::ptrdiff_t>(i) * self().stride()]; }

    // Every element set to value.
    Derived& operator=(value_type const& value)
    {
        for (int i = 0; i < mSize; ++i)
            (*this)[i] = value;
        return self();
    }

    // Element copy into the viewed storage.
    template <class Src>
        requires Expression::GrelmContainer<Src>
    Derived& operator=(Src const& src)
    {
        int const n = src.size();
        auto const* sp = src.data();
        int const step = src.stride();
        if (static_cast<void const*>(sp) == static_cast<void const*>(mData) && step == self().stride())
            return self();
        for (int i = 0; i < n; ++i)
            (*this)[i] = static_cast<value_type>(sp[static_cast<std::ptrdiff_t>(i) * step]);
        return self();
    }

    // Evaluation of an expression; the view takes its orientation, never its size.
    template <class E>
        requires(Expression::GrelmExpr<E> || Expression::GrelmRange<E>)
    Derived& operator=(E const& x)
    {
        auto const e = Expression::operand(x);
        takeShape(e.rows(), e.cols());
        Expression::evaluateIntoStrided(mData, e.rows() * e.cols(), self().stride(), e);
        return self();
    }

    // A one-dimensional shape only sets the orientation; a 2-D one is refused.
    void takeShape(int r, int c)
    {
        if (r > 1 && c > 1)
            errout(detail::kOrientationMessage, "\n");
        if (r != 1)
            mColumn = true;
        else if (c != 1)
            mColumn = false;
    }

    [[noreturn]] void errout(char const* message, char const* detail) const
    {
        detail::containerError(Derived::kClassName, message, detail);
    }

protected:
    ViewBase(T* data, int size, bool column, bool text)
        : mData(size ? data : nullptr), mSize(size), mColumn(column), mText(text)
    {
    }
    ViewBase(ViewBase const&) = default;
    ViewBase& operator=(ViewBase const&) = delete;

private:
    Derived const& self() const { return static_cast<Derived const&>(*this); }
    Derived& self() { return static_cast<Derived&>(*this); }

    T* mData;
    int mSize;
    bool mColumn;
    bool mText;
};

} // namespace grelm::Container
