/*
 * Pairs DenseVectorBase with deep_tag at copy construction and forwards every assignment to the
 * base, choosing the base routine by the kind of source.
 */
#pragma once

// Dense vector whose copies are deep: the copy owns a new store with the same
// elements and flags. Assignment copies elements.

#include "grelm/DenseVectorBase.h"
#include "grelm/DenseVectorViews.h"

namespace grelm::Container {

template <class T, class Tag = grelm_tag, class Opt = options_vec_on>
class GrelmVectorDC : public DenseVectorBase<T, GrelmVectorDC<T, Tag, Opt>> {
    using Base = DenseVectorBase<T, GrelmVectorDC<T, Tag, Opt>>;

public:
    static constexpr char const* kClassName = "GrelmVectorDC";
    static constexpr int kAdjustSizeLine = 1743;

    explicit GrelmVectorDC(typename Base::allocator_type const& alloc = {}) : Base(alloc) {}
    explicit GrelmVectorDC(int n, T const& value = T(), typename Base::allocator_type const& alloc = {})
        : Base(n, value, alloc)
    {
    }
    GrelmVectorDC(GrelmVectorDC const& other) : Base(other, typename Base::deep_tag{}) {}

    GrelmVectorDC& operator=(GrelmVectorDC const& other) { return this->assignFrom(other); }
    // The overloads are kept apart by concept: another GrelmVectorDC picks the non-template
    // overload, other containers go to assignFrom, expressions and index ranges go to
    // assignExpression, and a bare scalar matches none of them.
    template <class Src>
        requires Expression::GrelmContainer<Src>
    GrelmVectorDC& operator=(Src const& src)
    {
        return this->assignFrom(src);
    }
    template <class E>
        requires(Expression::GrelmExpr<E> || Expression::GrelmRange<E>)
    GrelmVectorDC& operator=(E const& e)
    {
        return this->assignExpression(e);
    }
};

} // namespace grelm::Container
