/*
 * Stores many float arrays in one shared pool, each located by an inclusive start–end range in an
 * index. init shrinks an array in place, or clears its range, compacts the pool and places the
 * grown array after the packed data. The element views returned by operator() point into the pool,
 * so any later init or compact can move the data they show.
 */
#include "grelm/MultiArray.h"

#include <algorithm>

namespace grelm::Container {

MultiArray::MultiArray(allocator::aligned_allocator<float> const& alloc) : mPool(alloc) {}

MultiArray::MultiArray(MultiArray const& other) : mPool(other.mPool), mIndex(other.mIndex) {}

MultiArray& MultiArray::operator=(MultiArray const& other)
{
    mPool = other.mPool;
    mIndex = other.mIndex;
    return *this;
}

void MultiArray::reserve(int arrays, int elements)
{
    mIndex.reserve(arrays);
    mPool.reserve(elements);
}

void MultiArray::swap(MultiArray& other)
{
    mPool.swap(other.mPool);
    mIndex.swap(other.mIndex);
}

void MultiArray::init(int i, int n)
{
    // The index grows far enough to hold slot i. The new slots come from the Range default
    // constructor.
    if (mIndex.size() < i + 1)
        mIndex.resize(i + 1);
    int const len = mIndex[i].count();
    if (n == len)
        return;
    if (n < len) {
        // Shrinking keeps the start and drops the tail. The freed tail stays in the pool until the
        // next compact packs over it.
        mIndex[i] = grelm_indices::Range<int>(mIndex[i].start, mIndex[i].start + n - 1);
        return;
    }
    // The range is cleared before compacting, so compact does not keep this array's old elements.
    // A grown array's contents are therefore not preserved: it receives whatever pool floats lie
    // past the packed data.
    mIndex[i] = grelm_indices::Range<int>();
    int const used = compact();
    // The pool only ever grows here; compacting never shortens it.
    if (mPool.size() < used + n)
        mPool.resize(used + n);
    mIndex[i] = grelm_indices::Range<int>(used, used + n - 1);
}

// Each pass first extends packed over every array that already starts there. It then moves down
// the array with the lowest start beyond packed. For example, arrays at [0,2] and [5,6] give
// packed 3, then the second moves to [3,4] and packed becomes 5.
int MultiArray::compact()
{
    int packed = 0;
    for (;;) {
        bool advanced = true;
        while (advanced) {
            advanced = false;
            for (int k = 0; k < mIndex.size(); ++k)
                if (mIndex[k].count() > 0 && mIndex[k].start == packed) {
                    packed = mIndex[k].end + 1;
                    advanced = true;
                    break;
                }
        }
        int next = -1;
        for (int k = 0; k < mIndex.size(); ++k) {
            auto const& e = mIndex[k];
            // Empty ranges are skipped, as are starts at or past the pool's end.
            if (e.count() > 0 && e.start > packed && e.start < mPool.size() &&
                (next < 0 || e.start < mIndex[next].start))
                next = k;
        }
        if (next < 0)
            return packed;
        int const len = mIndex[next].count();
        float* p = mPool.data();
        // The destination lies before the source, so a forward copy is correct even when the two
        // overlap.
        std::copy(p + mIndex[next].start, p + mIndex[next].start + len, p + packed);
        mIndex[next] = grelm_indices::Range<int>(packed, packed + len - 1);
        packed += len;
    }
}

VectorRange<float, grelm_tag> MultiArray::operator()(int i)
{
    auto const& e = mIndex[i];
    // An empty array yields a zero-length view at the pool's base instead of reading its range's
    // start.
    return VectorRange<float, grelm_tag>(mPool.data() + (e.count() ? e.start : 0), e.count());
}

VectorRange<float const, grelm_tag> MultiArray::operator()(int i) const
{
    auto const& e = mIndex[i];
    return VectorRange<float const, grelm_tag>(mPool.data() + (e.count() ? e.start : 0), e.count());
}

} // namespace grelm::Container
