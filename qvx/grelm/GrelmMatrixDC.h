/*
 * Differs from GrelmMatrix in its copy constructor, which passes deep_tag to MatrixBase instead of
 * share_tag; assignment takes the same assign path in both classes.
 */
#pragma once

// Column-major matrix whose copies are deep.

#include "grelm/MatrixBase.h"

namespace grelm::Container {

template <class T, class Tag = grelm_tag, class Opt = options_vec_on>
class GrelmMatrixDC : public MatrixBase<T, GrelmMatrixDC<T, Tag, Opt>> {
    using Base = MatrixBase<T, GrelmMatrixDC<T, Tag, Opt>>;

public:
    explicit GrelmMatrixDC(typename Base::allocator_type const& alloc = {}) : Base(alloc) {}
    GrelmMatrixDC(int nrows, int ncols, T const& fill, typename Base::allocator_type const& alloc = {})
        : Base(nrows, ncols, fill, alloc)
    {
    }
    GrelmMatrixDC(GrelmMatrixDC const& o) : Base(o, typename Base::deep_tag{}) {}
    GrelmMatrixDC& operator=(GrelmMatrixDC const& o) { return this->assign(o); }
};

} // namespace grelm::Container
