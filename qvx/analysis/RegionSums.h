#pragma once

// The sums of per-bin terms over the peak regions of a spectrum frame: for
// region k, the bins [bounds[k], max(maxima[k], bounds[k + 1] - 1)), summed
// in double bin by bin in rising order, each of the first three of the four
// floats a bin holds. Made for the transient detection's energy spread.

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"

class RegionSums {
public:
    template <class T>
    using VectorDC = grelm::Container::GrelmVectorDC<T>;

    // Room for frames of up to the given number of bins, so that summing allocates nothing.
    void reserve(int bins);
    // Bins past a region's end that sum() reads (and does not count).
    static constexpr int kBinsReadPast = 3;

    // terms holds four floats per bin, up to kBinsReadPast bins past the
    // last region's end.
    void sum(float const* terms, VectorDC<int> const& bounds, VectorDC<int> const& maxima);
    // The three sums of region k.
    double const* region(int k) const { return mSums.data() + 4 * k; }

private:
    // Per region its sums, four places each (the last unused).
    grelm::Container::GrelmVector<double> mSums;
};
