/*
 * Adds only the copy policy to MatrixBase: the copy constructor passes share_tag, so a copy takes
 * the original's store, while assignment goes through Base::assign.
 */
#pragma once

// Column-major matrix whose copies share its store.

#include "grelm/MatrixBase.h"

namespace grelm::Container {

template <class T, class Tag = grelm_tag, class Opt = options_vec_on>
class GrelmMatrix : public MatrixBase<T, GrelmMatrix<T, Tag, Opt>> {
    using Base = MatrixBase<T, GrelmMatrix<T, Tag, Opt>>;

public:
    explicit GrelmMatrix(typename Base::allocator_type const& alloc = {}) : Base(alloc) {}
    GrelmMatrix(int nrows, int ncols, T const& fill, typename Base::allocator_type const& alloc = {})
        : Base(nrows, ncols, fill, alloc)
    {
    }
    GrelmMatrix(GrelmMatrix const& o) : Base(o, typename Base::share_tag{}) {}
    GrelmMatrix& operator=(GrelmMatrix const& o) { return this->assign(o); }
};

} // namespace grelm::Container
