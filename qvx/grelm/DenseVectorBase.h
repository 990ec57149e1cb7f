#pragma once

// The dense vector shared by GrelmVector and GrelmVectorDC: a data pointer,
// a size, row/column and text flags, and an element store with a use count
// shared by every vector that shares it. The two classes differ only in
// what their copy constructor does.
//
// A store whose use count is above one never changes its size: a vector that
// resizes such a store first takes a private copy of it, so no sharer is left
// with a data pointer into a block that the growth released. Writes that keep
// the size still reach every sharer.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "grelm/ExpressionCore.h"
#include "grelm/Indices.h"
#include "grelm/SharedStore.h"
#include "grelm/Tags.h"

namespace grelm::Container {

template <class T, class Opt>
class VectorRange;
template <class T, class Opt>
class VectorSlice;


template <class T, class Derived>
class DenseVectorBase {
public:
    using value_type = T;
    using is_grelm_container = void;
    using allocator_type = allocator::aligned_allocator<T>;

    T* data() { return mData; }
    T const* data() const { return mData; }
    int size() const { return mSize; }
    int stride() const { return 1; }
    bool empty() const { return mSize == 0; }
    bool isColumn() const { return mColumn; }
    bool isText() const { return mText; }
    void setColumn(bool column) { mColumn = column; }
    void setText(bool text) { mText = text; }
    int rows() const { return mColumn ? mSize : 1; }
    int cols() const { return mColumn ? 1 : mSize; }
    int use_count() const { return mStore.useCount(); }
    bool owner() const { return mStore.owner(); }
    int capacity() const { return static_cast<int>(mStore->capacity()); }

    T& operator[](int i) { return mData[i]; }
    T const& operator[](int i) const { return mData[i]; }
    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    T const* begin() const { return mData; }
    T const* end() const { return mData + mSize; }
    T& back() { return mData[mSize - 1]; }
    T const& back() const { return mData[mSize - 1]; }

    // Contiguous and strided views into this vector.
    VectorRange<T, grelm_tag> operator()(grelm_indices::Range<int> const& r);
    VectorRange<T const, grelm_tag> operator()(grelm_indices::Range<int> const& r) const;
    VectorSlice<T, grelm_tag> operator()(grelm_indices::Slice const& s);

    // Makes this vector share other's store.
    template <class D2>
    Derived& ref(DenseVectorBase<T, D2> const& other)
    {
        mStore.share(other.mStore);
        mColumn = other.mColumn;
        mText = other.mText;
        refresh();
        return self();
    }

    // Exchanges stores, sizes and flags; use counts stay as they were.
    template <class D2>
    void swap(DenseVectorBase<T, D2>& other) noexcept
    {
        mStore.swap(other.mStore);
        std::swap(mColumn, other.mColumn);
        std::swap(mText, other.mText);
        refresh();
        other.refresh();
    }

    // Detaches from the store: empty, unshared, flags kept.
    Derived& reinit()
    {
        SharedStore<T> fresh;
        mStore.swap(fresh);
        refresh();
        return self();
    }

    // New elements are value-initialised one by one, so that new inner
    // containers of a vector of containers never share a store.
    void resize(int n) { resizeStore(n, nullptr); }
    void resize(int n, T const& value) { resizeStore(n, &value); }

    // Shape given as rows x columns; a 2-D shape is refused and changes nothing.
    void try_to_adjust_size(int nrows, int ncols)
    {
        if (std::min(nrows, ncols) > 1)
            GrelmError("2d resize of vector requested.", Derived::kAdjustSizeLine, kDenseVectorHeader);
        resizeStore(nrows * ncols, nullptr);
        if (nrows > 1)
            mColumn = true;
        else if (ncols > 1)
            mColumn = false;
    }

    void reserve(int n)
    {
        if (n <= capacity())
            return;
        if (mStore.shared())
            mStore.detach(mStore->size(), mStore->size(), nullptr, static_cast<std::size_t>(n));
        else
            mStore->reserve(static_cast<std::size_t>(n));
        refresh();
    }

    // Size 0, text flag cleared, capacity kept.
    void clear()
    {
        resizeStore(0, nullptr);
        mText = false;
    }

    void push_back(T const& value)
    {
        if (mStore.shared()) {
            mStore.detach(mStore->size(), mStore->size() + 1, &value, 0);
        } else {
            mStore->push_back(value);
        }
        refresh();
    }

    [[noreturn]] void errout(char const* message, char const* detail) const
    {
        detail::containerError(Derived::kClassName, message, detail);
    }

    // Element copy from another container or view: both flags taken, resized when the sizes differ.
    template <class Src>
        requires Expression::GrelmContainer<Src>
    Derived& assignFrom(Src const& src)
    {
        if (static_cast<void const*>(&src) == static_cast<void const*>(this))
            return self();
        int const n = src.size();
        auto const* sp = src.data();
        int const step = src.stride();
        bool const column = src.isColumn();
        bool const text = src.isText();
        resizeStore(n, nullptr);
        mColumn = column;
        mText = text;
        if (static_cast<void const*>(sp) == static_cast<void const*>(mData))
            return self();
        // Contiguous elements of the same type move as one block, as the
        // element loop would move them (also when the source lies above).
        using S = std::remove_cv_t<std::remove_reference_t<decltype(*sp)>>;
        if constexpr (std::is_same_v<S, T> && std::is_trivially_copyable_v<T>) {
            if (step == 1 && n > 0 && (sp > mData || sp + n <= mData)) {
                std::memmove(mData, sp, static_cast<std::size_t>(n) * sizeof(T));
                return self();
            }
        }
        for (int i = 0; i < n; ++i)
            mData[i] = static_cast<T>(sp[static_cast<std::ptrdiff_t>(i) * step]);
        return self();
    }

    // Assignment of an expression (or an index range): a 2-D shape is refused.
    template <class E>
    Derived& assignExpression(E const& x)
    {
        auto const e = Expression::operand(x);
        int const r = e.rows();
        int const c = e.cols();
        if (r > 1 && c > 1)
            errout(detail::kOrientationMessage, "\n");
        mText = false;
        if (r != 1)
            mColumn = true;
        else if (c != 1)
            mColumn = false;
        resizeStore(r * c, nullptr);
        return op_expression_vec(e, assign_op{});
    }

    // Evaluates an expression into the elements; the vector already has its size.
    template <class E>
    Derived& op_expression_vec(E const& e, assign_op)
    {
        Expression::evaluateInto(mData, e.rows() * e.cols(), e);
        return self();
    }

    // A new store (object from malloc) holding n copies of value.
    static Store<T>* allocateBaseVec(allocator_type const&, int n, T const& value)
    {
        return detail::newStore<T>(static_cast<std::size_t>(std::max(n, 0)), &value);
    }

protected:
    explicit DenseVectorBase(allocator_type const& = allocator_type()) {}

    DenseVectorBase(int n, T const& value, allocator_type const& = allocator_type())
        : mStore(static_cast<std::size_t>(std::max(n, 0)), &value)
    {
        refresh();
    }

    struct share_tag {};
    struct deep_tag {};

    // Sharing copy: same store, use count + 1.
    DenseVectorBase(DenseVectorBase const& other, share_tag)
        : mData(other.mData), mSize(other.mSize), mColumn(other.mColumn), mText(other.mText), mStore(other.mStore)
    {
    }

    // Deep copy: a new store with the same elements and flags.
    DenseVectorBase(DenseVectorBase const& other, deep_tag) : mColumn(other.mColumn), mText(other.mText)
    {
        mStore->assign(other.begin(), other.end());
        refresh();
    }

    DenseVectorBase& operator=(DenseVectorBase const&) = delete;

private:
    template <class T2, class D2>
    friend class DenseVectorBase;

    Derived& self() { return static_cast<Derived&>(*this); }

    void refresh()
    {
        mSize = static_cast<int>(mStore->size());
        mData = mSize ? mStore->data() : nullptr;
    }

    void resizeStore(int n, T const* value)
    {
        std::size_t const count = static_cast<std::size_t>(std::max(n, 0));
        if (count == mStore->size())
            return;
        if (mStore.shared())
            mStore.detach(count, count, value, 0);
        else
            detail::growTo(*mStore, count, value);
        refresh();
    }

    T* mData = nullptr;
    int mSize = 0;
    bool mColumn = false;
    bool mText = false;
    SharedStore<T> mStore;
};

} // namespace grelm::Container
