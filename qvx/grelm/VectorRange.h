#pragma once

// Non-owning view of a contiguous stretch of elements.

#include "grelm/ViewBase.h"

namespace grelm::Container {

template <class T, class Opt = grelm_tag>
class VectorRange : public ViewBase<T, VectorRange<T, Opt>> {
    using Base = ViewBase<T, VectorRange<T, Opt>>;

public:
    static constexpr char const* kClassName = "VectorRange";

    VectorRange(T* data, int size, bool column = false, bool text = false) : Base(data, size, column, text) {}
    // A view of a whole container (its orientation taken over).
    template <class C>
        requires(Expression::GrelmContainer<C> && !std::is_same_v<std::remove_cvref_t<C>, VectorRange>)
    explicit VectorRange(C& c) : Base(c.data(), c.size(), c.isColumn(), c.isText())
    {
    }
    VectorRange(VectorRange const&) = default;
    template <class U, class O2>
        requires std::is_convertible_v<U*, T*>
    VectorRange(VectorRange<U, O2> const& o) : Base(o.data(), o.size(), o.isColumn(), o.isText())
    {
    }

    using Base::operator=;
    VectorRange& operator=(VectorRange const& src) { return Base::operator=(src); }

    int stride() const { return 1; }
    T* begin() const { return this->data(); }
    T* end() const { return this->data() + this->size(); }

    // Evaluates an expression into the elements; the view already has its size.
    template <class E>
    VectorRange& op_expression_vec(E const& e, assign_op)
    {
        Expression::evaluateInto(this->data(), e.rows() * e.cols(), e);
        return *this;
    }
};

} // namespace grelm::Container
