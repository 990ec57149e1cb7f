#pragma once

// A pool of variable-length float arrays kept one after another in one vector,
// with a table of the inclusive pool range that each array occupies.

#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"

namespace grelm::Container {

class MultiArray {
public:
    using Pool = GrelmVectorDC<float, grelm_tag, options_vec_on>;
    using Index = GrelmVectorDC<grelm_indices::Range<int>, grelm_tag, options_vec_on>;

    explicit MultiArray(allocator::aligned_allocator<float> const& alloc = {});
    MultiArray(MultiArray const& other);
    MultiArray& operator=(MultiArray const& other);

    // Gives array i exactly n elements; growing moves it to the end of the packed pool.
    void init(int i, int n);
    // Room for this many arrays of this many elements in all, so that arrays
    // up to it, and copies of a pool up to it, take nothing from the heap.
    void reserve(int arrays, int elements);
    // Exchanges pools and tables, room included.
    void swap(MultiArray& other);
    // Packs the arrays to the front of the pool in start order; returns the packed length.
    int compact();

    int count() const { return mIndex.size(); }
    int length(int i) const { return mIndex[i].count(); }
    // The elements of array i.
    VectorRange<float, grelm_tag> operator()(int i);
    VectorRange<float const, grelm_tag> operator()(int i) const;

    Pool const& pool() const { return mPool; }
    Index const& index() const { return mIndex; }

private:
    Pool mPool;
    Index mIndex;
};

} // namespace grelm::Container
