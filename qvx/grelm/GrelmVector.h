#pragma once

// Dense vector whose copies share its store: copying (and returning by value)
// is O(1) and the copy sees the same elements. Assignment copies elements.

#include "grelm/DenseVectorBase.h"
#include "grelm/DenseVectorViews.h"

namespace grelm::Container {

template <class T, class Tag = grelm_tag, class Opt = options_vec_on>
class GrelmVector : public DenseVectorBase<T, GrelmVector<T, Tag, Opt>> {
    using Base = DenseVectorBase<T, GrelmVector<T, Tag, Opt>>;

public:
    static constexpr char const* kClassName = "GrelmVector";
    static constexpr int kAdjustSizeLine = 1020;

    explicit GrelmVector(typename Base::allocator_type const& alloc = {}) : Base(alloc) {}
    explicit GrelmVector(int n, T const& value = T(), typename Base::allocator_type const& alloc = {})
        : Base(n, value, alloc)
    {
    }
    GrelmVector(GrelmVector const& other) : Base(other, typename Base::share_tag{}) {}

    GrelmVector& operator=(GrelmVector const& other) { return this->assignFrom(other); }
    template <class Src>
        requires Expression::GrelmContainer<Src>
    GrelmVector& operator=(Src const& src)
    {
        return this->assignFrom(src);
    }
    template <class E>
        requires(Expression::GrelmExpr<E> || Expression::GrelmRange<E>)
    GrelmVector& operator=(E const& e)
    {
        return this->assignExpression(e);
    }
};

} // namespace grelm::Container
