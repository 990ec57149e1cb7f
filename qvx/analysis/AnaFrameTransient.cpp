// A frame's transient state: cleared, handed on from the frame before and
// widened to whole peak regions, and the energy share of a set of bins.

#include <algorithm>
#include <cmath>

#include "analysis/AnaFrame.h"
#include "grelm/QVXError.h"

namespace {

// Matches the header's initial times, so a reset frame's times equal a new frame's.
constexpr double kNoTime = 4611686018427387904.0;

} // namespace

void AnaFrame::resetState()
{
    // Flags 1 to 5 only; entry 0 keeps its value.
    for (TransFlag f : {kAttack, kComplete, kRelease, kSynchronised, kAfterSilence})
        mTransState[f] = false;
    mTransTime = 0.0;
    mTransMin = kNoTime;
    mTransMax = -kNoTime;
    mTransLevelA = 0.0f;
    mTransLevelB = 0.0f;
    // The transient bins take the candidate bins' length, all clear.
    mTransBins.resize(mTransBinsC.size());
    for (int i = 0; i < mTransBins.size(); ++i)
        mTransBins[i] = false;
}

void AnaFrame::extendTransient(Vector<BoolEl> const& from, bool join, bool)
{
    if (join) {
        int const n = from.size();
        mTransBins.resize(n);
        for (int i = 0; i < n; ++i)
            mTransBins[i] = (i < mTransBinsC.size() && mTransBinsC[i]) || from[i];
    } else {
        mTransBins.resize(from.size());
        for (int i = 0; i < from.size(); ++i)
            mTransBins[i] = from[i];
    }
    mTransBins.setColumn(from.isColumn());
    auto const& bounds = regionBounds();
    int const bins = mTransBins.size();
    // Each peak whose own bin is set widens to its whole region, clipped to the vector: peak 12
    // with bounds 10 and 15 sets bins 10 to 14.
    for (int i = 0; i < mPeakPos.size() && i + 1 < bounds.size(); ++i) {
        int const p = mPeakPos[i];
        if (p < 0 || p >= bins || !mTransBins[p])
            continue;
        int const last = std::min(std::max(p, bounds[i + 1] - 1), bins - 1);
        for (int k = std::max(std::min(bounds[i], p), 0); k <= last; ++k)
            mTransBins[k] = true;
    }
}

float AnaFrame::extendState(AnaFrame* from, grelm::grelm_indices::Range<int> const& band, bool join, bool flag)
{
    for (TransFlag f : {kAttack, kComplete, kRelease, kSynchronised, kAfterSilence})
        mTransState[f] = from->mTransState[f];
    mTransTime = from->mTransTime;
    mTransMin = from->mTransMin;
    mTransMax = from->mTransMax;
    mTransLevelB = from->mTransLevelB;
    mTransLevelA = from->mTransLevelA;
    extendTransient(from->mTransBins, join, flag);
    // Checked after the state is already taken from the source, so a throw leaves it handed on.
    if (band.end < band.start)
        throw qvx_2_99_94::InternalError("extendState", "transDetBand not allowed to be empty\n", -1);
    float largest = 0.0f;
    // Clipped to the band and to both vectors, so a band wider than the frame reads only the bins
    // there are.
    int const last = std::min({band.end, mAmp.size() - 1, mTransBins.size() - 1});
    for (int k = std::max(band.start, 0); k <= last; ++k)
        if (mTransBins[k])
            largest = std::max(largest, std::fabs(mAmp[k]));
    // The level only rises: the source's level stays when the scaled largest flagged amplitude in
    // this band is smaller.
    mTransLevelB = std::max(mTransLevelB, largest * mAmpScale);
    return mTransLevelB;
}

bool AnaFrame::isStrongAttack(Vector<BoolEl> const& bins, float share) const
{
    if (mEndOfData)
        return false;
    if (share <= 0.0f)
        return true;
    float in = 0.0f, out = 0.0f;
    // Starts at bin 1, so DC is left out, and bins past the flags count outside. Energies of 3
    // inside and 1 outside with a share of 0.5 give 3 > 2, which is true.
    for (int k = 1; k < mAmp.size(); ++k) {
        float const e = mAmp[k] * mAmp[k];
        if (k < bins.size() && bins[k])
            in += e;
        else
            out += e;
    }
    return in > share * (in + out);
}
