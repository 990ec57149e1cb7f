/*
 * Locks the bins of each peak region to a centre bin by writing each bin's signed distance to that
 * centre into mSyncOffset, so a nonzero entry marks a bin locked to another bin and zero marks a
 * free bin or a centre. process clears the offsets, measures how far each bin's frequency estimate
 * lies from its bin centre, and then locks every region between consecutive bounds: findCentre
 * picks the centre, attach walks outward from it, and forceZeroBinSync ties zero-amplitude bins
 * with no centre to a neighbour. For transient frames, regions whose peak is a transient bin are
 * restored from saved values instead, bins beyond a transient bin are pointed at the bin beside
 * it, and completeMinMaxPos rebuilds the peak lists over runs of transient peaks. markRestarts
 * then sets the frame's restart mask from its transient bins. The flags in mZeroBins carry over
 * from frame to frame, while the other members are per-frame scratch.
 */
#include "analysis/PhaseLocking.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/CodeE.h"

namespace {

// This is the floor on the tolerance that limits divides by, and the amplitude given to transient
// bins that have no saved amplitude.
constexpr float kEps = 1.1920929e-7f;

using IntVec = grelm::Container::GrelmVectorDC<int>;

// The region bounds the locking uses: adjusted minima when there are any.
IntVec const& regionBounds(AnaFrame const* frame)
{
    return frame->mPeakBoundsAlt.empty() ? frame->mPeakBounds : frame->mPeakBoundsAlt;
}

} // namespace

// d[k] = |f_k N/sr - k|, the distance of a bin's frequency from its centre, in bins.
void calcFreqBinDiff(grelm::Container::GrelmVectorDC<float> const& freq, float binsPerHz,
                     grelm::Container::GrelmVector<float>& dev, grelm::false_tag)
{
    // Example: with 1024 bins at 48 kHz, a bin-10 estimate of 480 Hz sits at 10.24, so d = 0.24.
    dev.resize(freq.size());
    for (int k = 0; k < freq.size(); ++k)
        dev[k] = std::fabs(freq[k] * binsPerHz - static_cast<float>(k));
}

// Four at a time; the last element is 0. Sizes or addresses the vector unit
// cannot take use the portable form.
void calcFreqBinDiff(grelm::Container::GrelmVectorDC<float> const& freq, float binsPerHz,
                     grelm::Container::GrelmVector<float>& dev, grelm::true_tag)
{
    int const n = freq.size();
    dev.resize(n);
    auto aligned = [](void const* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; };
    // The vector path needs n - 1 to be a multiple of 8 and both buffers to be 16-byte aligned.
    // The fallback also zeroes the last element, so both paths agree.
    if (n < 1 || (n - 1) % 8 != 0 || !aligned(freq.data()) || !aligned(dev.data())) {
        calcFreqBinDiff(freq, binsPerHz, dev, grelm::false_tag{});
        if (n > 0)
            dev[n - 1] = 0.0f;
        return;
    }
    __m128 const scale = _mm_set1_ps(binsPerHz);
    __m128 const step = _mm_set1_ps(4.0f);
    __m128 const sign = _mm_set1_ps(-0.0f);
    __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    // The first n - 1 elements are processed four per step, which is 128 steps for 513 bins.
    // Clearing the sign bit gives the absolute value.
    for (int k = 0; k + 4 <= n - 1; k += 4) {
        __m128 const v = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(freq.data() + k), scale), index);
        _mm_store_ps(dev.data() + k, _mm_andnot_ps(sign, v));
        index = _mm_add_ps(index, step);
    }
    dev[n - 1] = 0.0f;
}

namespace {

// c is -1 until a centre is found. lowT and highT bound the centre's span between transient bins.
struct Centre {
    int c = -1;
    bool anyZero = false;
    int lowT = 0;
    int highT = 0;
};

// The bin of the region [start, end) whose frequency is a fixed point of
// the estimate with the largest amplitude; the peak's own bin when none is.
Centre findCentre(AnaFrame const* f, grelm::Container::GrelmVector<float> const& d,
                  grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl> const& zeroBins, int k, int start,
                  int end, float T, bool transients)
{
    Centre r;
    auto const& trans = f->mTransBins;
    // lowT starts at start only when start itself is a transient bin, and one below the region
    // otherwise. highT left at end means there is no transient bin above.
    r.lowT = (transients && trans[start]) ? start : start - 1;
    r.highT = end;
    int lastTrans = r.lowT;
    float best = 0.0f, prev = T;
    // Candidates exclude both edge bins, so d[j+1] stays inside the region. A candidate's distance
    // must be below T and no larger than either neighbour's; the first candidate is compared
    // against T instead of its left neighbour. It must be neither a zero bin nor a transient bin,
    // and louder than every earlier candidate, so its amplitude must be above 0.
    for (int j = start + 1; j <= end - 2; ++j) {
        bool const zero = !zeroBins.empty() && zeroBins[j];
        bool const transBin = transients && trans[j];
        if (d[j] < T && d[j] <= d[j + 1] && d[j] <= prev && !zero && !transBin && f->mAmp[j] > best) {
            r.c = j;
            best = f->mAmp[j];
            // A new centre found after a transient bin resets the span: lowT becomes the last
            // transient bin below it, and highT is sought again above it.
            if (transients && r.highT < end) {
                r.lowT = lastTrans;
                r.highT = end;
            }
        }
        if (transBin) {
            lastTrans = j;
            // highT keeps the first transient bin met since the span was last reset.
            if (r.highT == end)
                r.highT = j;
        }
        if (zero)
            r.anyZero = true;
        prev = d[j];
    }
    if (transients && r.highT == end && trans[end - 1])
        r.highT = end - 1;
    // Candidates start above start, so with a non-negative start c ends below 1 only through this
    // fallback, for a peak at bin 0; callers treat that as no centre.
    if (r.c < 0)
        r.c = f->mPeakPos[k];
    return r;
}

struct Stops {
    int down, up;
};

// Attaches the bins around centre c to it; returns the first bins the walks left.
template <class Limits>
Stops attach(AnaFrame* f, Centre const& centre, int start, int end, Limits const& lim)
{
    int const c = centre.c;
    // The walks stay inside the region and within 127 bins below and 128 bins above the centre,
    // which is the range of a signed char offset.
    int const lo = std::max(c - 127, start), hi = std::min(c + 128, end - 1);
    auto& off = f->mSyncOffset;
    float const fc = f->mFreq[c];
    // For a classified centre, any bin louder than A joins. A is the louder edge plus a tenth of
    // its gap to the centre, so edges 0.1 and 0.2 with a centre of 1.2 give 0.3.
    bool const byAmplitude = !f->mBinClass.empty() && f->mBinClass[c] != 0;
    float A = 0.0f;
    if (byAmplitude) {
        A = std::max(f->mAmp[start], f->mAmp[end - 1]);
        A = A + 0.1f * (f->mAmp[c] - A);
    }
    // Otherwise a bin joins when q, its frequency difference from the centre in bins divided by
    // the tolerance, is below R and above the signed bin distance. With tolerance 0.5, a bin two
    // below the centre whose frequency lies three bins lower gives q = -6, which is not above -2,
    // so the walk stops. A region containing zero bins attaches every bin in reach.
    auto follows = [&](int j, float q, float distance) {
        if (centre.anyZero)
            return true;
        if (byAmplitude && f->mAmp[j] > A)
            return true;
        return q < lim.R && q > distance;
    };
    int j = c - 1;
    for (; j >= lo; --j) {
        if (!follows(j, (f->mFreq[j] - fc) * lim.S, static_cast<float>(j - c)))
            break;
        // Offsets point from a bin to its centre, positive below it and negative above it; the
        // centre keeps 0.
        off[j] = static_cast<signed char>(c - j);
    }
    // Each walk stops at the first bin that fails, or one past its limit.
    Stops stops{j, 0};
    j = c + 1;
    for (; j <= hi; ++j) {
        if (!follows(j, (fc - f->mFreq[j]) * lim.S, static_cast<float>(c - j)))
            break;
        off[j] = static_cast<signed char>(c - j);
    }
    stops.up = j;
    return stops;
}

void zeroBookkeeping(AnaFrame const* f, grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>& zeroBins,
                     int first, int last)
{
    // After locking, each bin's flag in the region says whether it has amplitude 0, or is false
    // when the frame has no zero bins.
    if (f->mHasZeroBins) {
        for (int j = first; j <= last; ++j)
            zeroBins[j] = f->mAmp[j] == 0.0f;
    } else if (!zeroBins.empty()) {
        for (int j = first; j <= last; ++j)
            zeroBins[j] = false;
    }
}

void sizeZeroBins(AnaFrame const* f, grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>& zeroBins)
{
    // New flags start false.
    if (f->mHasZeroBins && zeroBins.size() != f->mPha.size())
        zeroBins.resize(f->mPha.size(), false);
}

} // namespace

// A zero bin with no offset joins the louder of its neighbours that have positive amplitude, the
// left one on a tie. It takes that neighbour's offset plus one step, so it points at the same
// centre. With no such neighbour it stays pending.
int forceZeroBinSync(AnaFrame* frame, grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>& zeroBins,
                     int first, int last)
{
    if (first > last)
        return 0;
    auto& off = frame->mSyncOffset;
    int count = 0;
    bool pending = false;
    // A bin's flag is rewritten only after the next bin has read it as its left neighbour. A
    // pending bin counts as unresolved. Every other bin in the range has its flag recomputed from
    // its amplitude, or cleared, and is counted when the flag is still set.
    auto finalise = [&](int j, bool stillPending) {
        if (stillPending) {
            ++count;
            return;
        }
        zeroBins[j] = frame->mHasZeroBins ? frame->mAmp[j] <= 0.0f : false;
        count += zeroBins[j] ? 1 : 0;
    };
    for (int j = first; j <= last; ++j) {
        bool nowPending = false;
        if (zeroBins[j] && off[j] == 0) {
            bool const left = j > first && !zeroBins[j - 1] && frame->mAmp[j - 1] > 0.0f;
            bool const right = j < last && !zeroBins[j + 1] && frame->mAmp[j + 1] > 0.0f;
            if (left || right) {
                int const dir = (left ? frame->mAmp[j - 1] : 0.0f) < (right ? frame->mAmp[j + 1] : 0.0f) ? 1 : -1;
                // Example: a right neighbour with offset 3 has its centre at j+4, so off[j]
                // becomes 4.
                off[j] = static_cast<signed char>(off[j + dir] + dir);
            } else {
                nowPending = true;
            }
        }
        if (j > first)
            finalise(j - 1, pending);
        pending = nowPending;
    }
    finalise(last, pending);
    return count;
}

void PhaseLocking::setup(int fftSize, double samplePeriod, bool vector, bool transients)
{
    mFftSize = fftSize;
    mSamplePeriod = samplePeriod;
    mVector = vector;
    // Distances and zero flags hold one value per bin of an fftSize spectrum, which is N/2 + 1
    // values. The rebuilt extrema lists get one more.
    int const half = fftSize / 2;
    mBinDistance.reserve(half + 1);
    mZeroBins.reserve(half + 1);
    if (!transients)
        return;
    mRebuiltMaxima.reserve(half + 2);
    mRebuiltMinima.reserve(half + 2);
    mRebuiltBounds.reserve(half + 2);
}

void PhaseLocking::setWindow(float mainLobeWidth, int minWindow)
{
    mMainLobeWidth = mainLobeWidth;
    mMinWindow = minWindow;
}

// Per frame: the largest deviation that still counts as a fixed point (T),
// and the scale (S) and bound (R) of the frequency test.
PhaseLocking::Limits PhaseLocking::limits(AnaFrame const* frame) const
{
    int const N = mFftSize, M = frame->mWindowLen;
    float const epsilon = mParams.tolerance;
    float const Mf = static_cast<float>(M > 0 ? M : N);
    // Example: N = M = 2048, tolerance 0.5, shortest window 512 and lobe 4 give min(1.5, 0.5)/2,
    // so T = 0.25 and R = 0.5. S is N/sr divided by the tolerance, which is floored at FLT_EPSILON
    // so the division is possible.
    float const T = 0.5f * std::min((1.0f + epsilon) * N / Mf, (mMinWindow * mMainLobeWidth / Mf) * epsilon);
    float const e = std::max(epsilon, kEps);
    return {T, T / e, static_cast<float>(N * mSamplePeriod) / e};
}

void PhaseLocking::process(AnaFrame* frame, FrameFacts const& facts)
{
    // Every offset starts at zero, which leaves a bin unlocked unless a walk or the zero-bin pass
    // sets it.
    int const bins = frame->mPha.size();
    frame->mSyncOffset.resize(bins);
    for (int k = 0; k < bins; ++k)
        frame->mSyncOffset[k] = 0;
    float const binsPerHz = static_cast<float>(mFftSize * mSamplePeriod);
    if (mVector)
        calcFreqBinDiff(frame->mFreq, binsPerHz, mBinDistance, grelm::true_tag{});
    else
        calcFreqBinDiff(frame->mFreq, binsPerHz, mBinDistance, grelm::false_tag{});
    // Transient handling applies only to frames that are transient, or that complete a transient,
    // and that have transient flags.
    if (mParams.transientAware && (facts.transient || facts.complete) && !frame->mTransBins.empty())
        lockWithTransients(frame, facts.complete, facts, mBinDistance);
    else
        lockWithoutTransients(frame, mBinDistance);
    if (mParams.transientAware)
        markRestarts(frame, facts);
}

// The restart marks of a frame: the transient's bins where it completes
// without a relaxation that silences it, none while it holds.
void PhaseLocking::markRestarts(AnaFrame* frame, FrameFacts const& facts) const
{
    auto& mask = frame->mBinMask;
    auto const& trans = frame->mTransBins;
    // Restarts are marked when the transient completes and either no relaxation runs or the
    // amplitude factor exceeds a tenth of the relaxation target. While the transient state's fifth
    // flag holds, the mask is sized but all false. prepareTransientRemix still counts that as a
    // restart frame, because it tests only for a non-empty mask.
    if (facts.complete && (facts.relaxation <= 0.0f || facts.ampFactor > 0.1f * facts.relaxationTarget)) {
        mask.resize(trans.size());
        mask.setColumn(trans.isColumn());
        for (int j = 0; j < trans.size(); ++j)
            mask[j] = trans[j];
    } else if (frame->mTransState[4]) {
        mask.resize(trans.size());
        mask.setColumn(trans.isColumn());
        for (int j = 0; j < trans.size(); ++j)
            mask[j] = false;
    } else {
        mask.clear();
    }
}

void PhaseLocking::lockWithoutTransients(AnaFrame* frame, Vector<float> const& dev)
{
    if (!mParams.lockPeaks)
        return;
    Limits const lim = limits(frame);
    sizeZeroBins(frame, mZeroBins);
    auto const& bounds = regionBounds(frame);
    // Region k spans bounds[k] to bounds[k+1] - 1, so only as many peaks are locked as there are
    // pairs of bounds.
    int const peaks = std::min(frame->mPeakPos.size(), bounds.size() - 1);
    int count = 0;
    for (int k = 0; k < peaks; ++k) {
        int const start = bounds[k], end = bounds[k + 1];
        Centre const centre = findCentre(frame, dev, mZeroBins, k, start, end, lim.T, false);
        if (centre.c >= 1) {
            attach(frame, centre, start, end, lim);
            zeroBookkeeping(frame, mZeroBins, start, end - 1);
        } else if (!mZeroBins.empty()) {
            count += forceZeroBinSync(frame, mZeroBins, start, end - 1);
        }
    }
    // The zero flags are dropped when the frame has no zero bins and none stayed unresolved;
    // otherwise they carry into the next frame. A frame that has zero bins but no flags gets them
    // from its amplitudes.
    if (!frame->mHasZeroBins && count == 0) {
        mZeroBins.clear();
    } else if (frame->mHasZeroBins && mZeroBins.empty()) {
        mZeroBins.resize(frame->mAmp.size());
        for (int j = 0; j < mZeroBins.size(); ++j)
            mZeroBins[j] = frame->mAmp[j] == 0.0f;
    }
}

void PhaseLocking::lockWithTransients(AnaFrame* frame, bool keepTransientRegions, FrameFacts const& facts,
                                      Vector<float> const& dev)
{
    Limits const lim = limits(frame);
    sizeZeroBins(frame, mZeroBins);
    auto const& bounds = regionBounds(frame);
    auto& off = frame->mSyncOffset;
    int const peaks = std::min(frame->mPeakPos.size(), bounds.size() - 1);
    for (int k = 0; k < peaks; ++k) {
        int const start = bounds[k], end = bounds[k + 1];
        // Regions whose peak is a transient bin are restored rather than locked, even when
        // lockPeaks is off.
        if (frame->mTransBins[frame->mPeakPos[k]]) {
            restoreTransientRegion(frame, start, end, keepTransientRegions, facts);
            continue;
        }
        if (!mParams.lockPeaks)
            continue;
        Centre const centre = findCentre(frame, dev, mZeroBins, k, start, end, lim.T, true);
        if (centre.c < 1) {
            if (!mZeroBins.empty())
                forceZeroBinSync(frame, mZeroBins, start, end - 1);
            continue;
        }
        Stops const stops = attach(frame, centre, start, end, lim);
        int const c = centre.c;
        // Bins from start up to the lower of the transient bin and the walk's stop are pointed at
        // a target, with offsets capped at 127. The target is the bin just above the transient if
        // that bin is unlocked, and the centre otherwise. Example: start 40, lowT 45, walk stopped
        // at 44, centre 50; off[46] is 4, so bins 44 down to 40 get offsets 6 to 10.
        if (centre.lowT >= start) {
            int const m = std::min(centre.lowT, stops.down);
            if (m >= start) {
                int const target = off[centre.lowT + 1] == 0 ? centre.lowT + 1 : c;
                for (int j = m; j >= start; --j)
                    off[j] = static_cast<signed char>(std::min(target - j, 127));
            }
        }
        // The same is done above the centre, toward the bin just below highT, with offsets capped
        // at -128.
        if (centre.highT <= end - 1) {
            int const m = std::max(centre.highT, stops.up);
            if (m <= end - 1) {
                int const target = off[centre.highT - 1] == 0 ? centre.highT - 1 : c;
                for (int j = m; j <= end - 1; ++j)
                    off[j] = static_cast<signed char>(std::max(target - j, -128));
            }
        }
        zeroBookkeeping(frame, mZeroBins, start, end - 1);
    }
    // Transient flags past the last region bound are cleared.
    int const lastBound = bounds.empty() ? 0 : bounds[bounds.size() - 1];
    for (int j = std::max(lastBound, 0); j < frame->mTransBins.size(); ++j)
        frame->mTransBins[j] = false;
    // When transient regions are not kept, the extrema are found again on the restored amplitudes.
    if (!keepTransientRegions)
        completeMinMaxPos(frame);
}

void PhaseLocking::restoreTransientRegion(AnaFrame* frame, int start, int end, bool keepTransientRegions,
                                          FrameFacts const& facts)
{
    auto& off = frame->mSyncOffset;
    // Restored classes get the high bit set when the saved class is positive; all others become 0.
    auto restoreClasses = [&] {
        if (frame->mBinClass.empty() || frame->mSavedClass.empty())
            return;
        for (int j = start; j < end; ++j) {
            signed char const s = frame->mSavedClass[j];
            frame->mBinClass[j] = s > 0 ? static_cast<signed char>(s | 0x80) : 0;
        }
    };
    // When regions are not kept, each bin gets back its saved amplitude and frequency, plus its
    // complex value and phase when those were saved. If nothing was saved, only the amplitude is
    // set, to kEps. The offsets are cleared either way.
    if (!keepTransientRegions) {
        for (int j = start; j < end; ++j) {
            if (frame->mSavedAmp.empty()) {
                frame->mAmp[j] = kEps;
            } else {
                frame->mAmp[j] = frame->mSavedAmp[j];
                frame->mFreq[j] = frame->mSavedFreq[j];
                if (!frame->mSavedCplx.empty())
                    frame->mCplx[j] = frame->mSavedCplx[j];
                if (!frame->mSavedPhase.empty())
                    frame->mPha[j] = frame->mSavedPhase[j];
            }
            off[j] = 0;
        }
        if (!frame->mSavedAmp.empty())
            restoreClasses();
    } else if (facts.relaxation >= 0.0f && facts.ampFactor <= 0.1f * facts.relaxationTarget) {
        for (int j = start; j < end; ++j)
            frame->mFreq[j] = frame->mSavedFreq[j];
        restoreClasses();
    }
    // The zero flags of the region are cleared.
    if (!mZeroBins.empty())
        for (int j = start; j < end; ++j)
            mZeroBins[j] = false;
}

// Maxima, minima and bounds of one run of transient peaks, found again on
// the (restored) amplitudes.
void updateRegion(grelm::Container::VectorSlice<float> const& a, std::vector<int>& maxima, std::vector<int>& minima,
                  std::vector<int>& bounds, int from, int b, int end,
                  grelm::Container::GrelmVectorDC<signed char>& classes)
{
    // A run with no room past b yields only end as its maximum.
    if (b >= end) {
        maxima.push_back(end);
        return;
    }
    bool lastWasMax = false;
    // The run opens with a maximum at b when the amplitude falls right after from.
    if (b >= from && a[from + 1] < a[from]) {
        maxima.push_back(b);
        lastWasMax = true;
    }
    // Extrema then alternate: after a maximum comes the next minimum, which is also recorded as a
    // bound, and after a minimum the next maximum. Each is found where the slope into k and the
    // slope out of it change sign.
    for (int k = b + 1; k <= end - 1; ++k) {
        float const next = a[k + 1];
        bool const descending = a[k - 1] > a[k], ascending = a[k - 1] < a[k];
        if (lastWasMax ? !descending : !ascending)
            continue;
        if (lastWasMax ? next < a[k] : next > a[k])
            continue;
        if (next != a[k]) {
            if (lastWasMax) {
                minima.push_back(k);
                bounds.push_back(k);
            } else {
                maxima.push_back(k);
            }
            lastWasMax = !lastWasMax;
            continue;
        }
        // On a plateau, the extremum is the plateau's middle, provided the level then moves on in
        // the right direction. For example, k = 10 with equal values through 12 and a change at 13
        // gives 11. The scan resumes past the plateau.
        int m = k + 2;
        while (m < end && a[m] == a[k])
            ++m;
        if (m < end && (lastWasMax ? a[m] > a[k] : a[m] < a[k])) {
            int const middle = (k + m - 1) / 2;
            if (lastWasMax) {
                minima.push_back(middle);
                bounds.push_back(middle);
            } else {
                maxima.push_back(middle);
            }
            lastWasMax = !lastWasMax;
        }
        k = m - 1;
    }
    // A run ending on a maximum adds nothing more. Otherwise, bins from the last bound to end lose
    // their class when no maximum follows that bound, and end closes the run as a maximum.
    if (lastWasMax)
        return;
    if (!maxima.empty() && !bounds.empty()) {
        int const lastBound = bounds.back();
        if (maxima.back() < lastBound && !classes.empty() && lastBound <= end)
            for (int j = lastBound; j <= end && j < classes.size(); ++j)
                classes[j] = 0;
    }
    maxima.push_back(end);
}

void PhaseLocking::completeMinMaxPos(AnaFrame* frame)
{
    auto& maxima = frame->mPeakPos;
    if (maxima.empty())
        return;
    auto& minima = frame->mPeakBounds;
    // Without separate adjusted bounds, bounds and minima are the same vector.
    auto& bounds = frame->mPeakBoundsAlt.empty() ? frame->mPeakBounds : frame->mPeakBoundsAlt;
    mRebuiltMaxima.clear();
    mRebuiltMinima.clear();
    mRebuiltBounds.clear();
    int const count = maxima.size();
    // Each peak contributes its minimum and its bound. A non-transient peak keeps its maximum. A
    // run of consecutive transient peaks is replaced by whatever updateRegion finds between the
    // run's first minimum and the bound at its last peak.
    for (int j = 0; j < count;) {
        mRebuiltMinima.push_back(minima[j]);
        mRebuiltBounds.push_back(bounds[j]);
        if (!frame->mTransBins[maxima[j]]) {
            mRebuiltMaxima.push_back(maxima[j]);
            ++j;
            continue;
        }
        int i = j;
        while (i < count && frame->mTransBins[maxima[i]])
            ++i;
        updateRegion(frame->mAmp, mRebuiltMaxima, mRebuiltMinima, mRebuiltBounds, minima[j], bounds[j], bounds[i - 1],
                     frame->mBinClass);
        j = i;
    }
    // The closing minimum and bound follow.
    if (!minima.empty()) {
        mRebuiltMinima.push_back(minima[minima.size() - 1]);
        mRebuiltBounds.push_back(bounds[bounds.size() - 1]);
    }
    // The rebuilt lists are written back as row vectors.
    auto assign = [](auto& dst, std::vector<int> const& src) {
        int const n = static_cast<int>(src.size());
        dst.resize(n);
        dst.setColumn(false);
        for (int i = 0; i < n; ++i)
            dst[i] = src[i];
    };
    bool const separate = !frame->mPeakBoundsAlt.empty();
    assign(maxima, mRebuiltMaxima);
    assign(minima, mRebuiltMinima);
    if (separate)
        assign(frame->mPeakBoundsAlt, mRebuiltBounds);
}

