/*
 * Splits a spectrum's bins into critical bands at fixed edge frequencies and sums the squared bin
 * values of each band; init must build the bands before getCritBandEner reads them.
 */
#include "envelope/BarkBands.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace grelm::sig_proc {

namespace {

// Band edges in Hz; there is no edge between 7700 and 12000 Hz.
constexpr std::array<double, 25> kEdges = {100,  200,  300,  400,  510,  630,  770,  920,  1080,
                                           1270, 1480, 1720, 2000, 2320, 2700, 3150, 3700, 4400,
                                           5300, 6400, 7700, 12000, 15000, 20500, 27000};

// Rounds a frequency to its nearest bin, so two close edges can land on one bin and give an empty
// band.
int edgeBin(double hz, double width) { return static_cast<int>(std::nearbyint(hz / width)); }

} // namespace

template <class T>
void BarkBands<T>::init(int binCount, T binWidth)
{
    // The first band is always there, but never reaches past the spectrum.
    int prev = edgeBin(kEdges[0], binWidth);
    mBands.push_back(grelm_indices::Range<int>(0, std::min(prev, binCount) - 1));
    // Each edge below binCount closes a band at the bin before it; the edges rise, so once one
    // falls past the spectrum all later ones do too. With 50 Hz bins and 100 bins, band 0 is bins
    // 0 to 1, 200 Hz opens bin 4, and 4400 Hz (bin 88) is the last edge kept, so bins 88 to 99 are
    // in no band.
    for (std::size_t j = 1; j < kEdges.size(); ++j) {
        int const e = edgeBin(kEdges[j], binWidth);
        if (e < binCount) {
            mBands.push_back(grelm_indices::Range<int>(prev, e - 1));
            prev = e;
        }
    }
}

template <class T>
Container::GrelmVector<T> const& BarkBands<T>::getCritBandEner(Container::GrelmVector<T> const& x)
{
    mEnergy.resize(mBands.size());
    for (int b = 0; b < mBands.size(); ++b) {
        T sum = 0;
        for (int i = mBands[b].start; i <= mBands[b].end; ++i)
            sum += x[i] * x[i];
        mEnergy[b] = sum;
    }
    return mEnergy;
}

template class BarkBands<float>;

} // namespace grelm::sig_proc
