#pragma once

// Critical bands (Bark scale) over the bins of a spectrum, and the energy of
// a spectrum in each band.

#include "grelm/GrelmVector.h"
#include "grelm/Indices.h"

namespace grelm::sig_proc {

template <class T>
class BarkBands {
public:
    BarkBands() = default;

    // Appends the bands of binCount bins of binWidth Hz; bins above the last
    // edge below binCount belong to no band.
    void init(int binCount, T binWidth);

    // Band b holds the sum of x[i]^2 over its bins.
    Container::GrelmVector<T> const& getCritBandEner(Container::GrelmVector<T> const& x);

    Container::GrelmVector<grelm_indices::Range<int>> const& bands() const { return mBands; }

private:
    Container::GrelmVector<grelm_indices::Range<int>> mBands;
    Container::GrelmVector<T> mEnergy;
};

extern template class BarkBands<float>;

} // namespace grelm::sig_proc
