// The raw material of transient detection: each frame's peaks whose energy
// lies late in the window are marked as candidates, later still as active,
// and the active bins are counted per band into a history with one column
// per frame. The bands are a pyramid of overlapping ranges of growing width
// over the transient-detection band.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/EveryOther.h"
#include "analysis/TransientDetector.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

template <class V>
void setAll(V& v, int n, bool value)
{
    v.resize(n);
    for (int i = 0; i < n; ++i)
        v[i] = value;
}

template <class V>
void mark(V& v, int first, int last)
{
    last = std::min(last, v.size() - 1);
    for (int i = std::max(first, 0); i <= last; ++i)
        v[i] = true;
}

void pushRange(grelm::Container::GrelmVector<grelm::grelm_indices::Range<int>>& list,
               grelm::grelm_indices::Range<int> r)
{
    list.resize(list.size() + 1);
    list[list.size() - 1] = r;
}

int roundUpTo4(int n) { return (n + 3) / 4 * 4; }

// Whether any bin is set; a BoolEl is one byte, 0 or 1.
bool anySet(grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl> const& bins)
{
    static_assert(sizeof(grelm::grelm_indices::BoolEl) == 1);
    return bins.size() > 0 && std::memchr(bins.data(), 1, static_cast<std::size_t>(bins.size())) != nullptr;
}

bool isPlusZero(float x) { return x == 0.0f && !std::signbit(x); }

} // namespace

void TransientDetector::getTDBands()
{
    int const lo = mTransDetBand.start, hi = mTransDetBand.end;
    if (hi < lo)
        throw qvx_2_99_94::InternalError("getTDBands", "mTransDetBand not allowed to be empty\n", -1);
    int const n = hi - lo + 1, d = kBandGroups;
    int const g = std::max(1, static_cast<int>(std::nearbyint(std::min<float>(n, mParams.bandEntropyFactor * mMainLobeWidth) / d)));
    mGroupSize = g;
    mTDBands.clear();
    mStrengthBands.clear();
    int const base = std::max(n / g - d + 1, 0);
    for (int i = 0; i < base; ++i) {
        grelm::grelm_indices::Range<int> const r(lo + i * g, lo + g * (d + i) - 1);
        if (r.end > hi)
            throw qvx_2_99_94::InternalError("getTDBands::", "mTransDetBand overrun\n", -1);
        pushRange(mTDBands, r);
    }
    switch (mParams.evalStrength & 3) {
    case 0: mStrengthBands = mTDBands; break;
    case 1: pushRange(mStrengthBands, mTransDetBand); break;
    case 2: pushRange(mStrengthBands, {0, mFftSize / 2}); break;
    default:
        pushRange(mStrengthBands, mTransDetBand);
        pushRange(mStrengthBands, {0, mFftSize / 2});
        break;
    }
    if (base > 0) {
        for (int G = 2 * g;; G += g) {
            int const t = n / G - d + 1;
            if (t <= 0)
                break;
            for (int j = 0; j < t; ++j)
                pushRange(mTDBands, {lo + j * G, lo + G * (d + j) - 1});
        }
    }
    mHistBandCount = roundUpTo4(mTDBands.size());
    while (mTDBands.size() < mHistBandCount)
        pushRange(mTDBands, {0, -1});
    // The history starts again with the new bands.
    mHistTrN.resize(0, 0, 0.0f);
    mHistTrMaxN.resize(0, 0, 0.0f);
    mHistTimes.clear();
    while (!mHistOrder.empty())
        mHistOrder.pop_front();
    mDetectedBands.reserve(mHistBandCount);
    mTestedBands.reserve(mHistBandCount);
    mLowerBounds.reserve(mHistBandCount);
    mUpperBounds.reserve(mHistBandCount);
    for (Vector<float>* sums : {&mPresentSucc, &mPresentTrials, &mPastTrials, &mPastSuccesses})
        sums->resize(mHistBandCount);
    mGroupCounts.reserve(n + 1);
    mHistTimes.reserve(256);
    mCountShares.resize(n + 1);
    for (int c = 0; c <= n; ++c)
        mCountShares[c] = static_cast<float>(c) / mMainLobeWidth;
}

void TransientDetector::getTDHarmBands()
{
    int const lmax = longestWindow();
    int const u = std::max(1, mFftSize / lmax);
    int const w = static_cast<int>(std::nearbyint(std::max(mParams.harmFurther, 0.9f) * mMainLobeWidth * 0.5f));
    int const lo = mTransDetBand.start, hi = mTransDetBand.end, nh = mParams.harmPartials;
    mHarmBands.clear();
    int const first = u + 2 * w + 1 - ((u + 2 * w + 1) % u);
    std::vector<int> accepted;
    for (int s = first; w + s * nh <= hi; s += u) {
        if (s - w < lo || std::any_of(accepted.begin(), accepted.end(), [s](int a) { return s % a == 0; }))
            continue;
        accepted.push_back(s);
        std::vector<grelm::grelm_indices::Range<int>> comb;
        for (int k = 1; k <= (hi - w) / s; ++k)
            comb.emplace_back(k * s - w, k * s + w);
        mHarmBands.push_back(std::move(comb));
    }
    mHarmBandCount = roundUpTo4(static_cast<int>(mHarmBands.size()));
    mHarmBands.resize(mHarmBandCount);
}

void TransientDetector::classifyPeaks(AnaFrame* f)
{
    int const bins = mFftSize / 2 + 1;
    if (f->mEndOfData) {
        mEndSeen = true;
        setAll(f->mTransBinsB, bins, false);
        setAll(f->mTransBins, bins, false);
        return;
    }
    auto const& A = f->mAmp;
    int const count = A.size();
    f->mSavedAmp.resize(count);
    f->mSavedAmp.setColumn(A.isColumn());
    qvx_internal::copyEveryOther(f->mSavedAmp.data(), A);
    prepareTerms(f, count);
    setAll(f->mTransBinsC, bins, false);
    setAll(f->mTransBinsB, bins, false);
    if (!f->mSilent)
        markLatePeaks(f);
    updateActAndPast(f);
}

void TransientDetector::prepareTerms(AnaFrame const* f, int count)
{
    if (mParams.algorithm == 5) {
        mTermCount = std::min({count, f->mReassTime.size(), f->mReassTimeD.size()});
        return;
    }
    mBinPower.resize(count);
    for (int i = 0; i < count; ++i)
        mBinPower[i] = f->mSavedAmp[i] * f->mSavedAmp[i];
}

// The power-weighted mean time of peak region [s, e), whose sums the
// energy-spread detection gives.
inline double TransientDetector::regionCentre(AnaFrame const* f, RegionSums const& sums, int s, int e) const
{
    if (mParams.algorithm == 0) {
        auto const& TR = f->mReassTime;
        double st = 0, sp = 0;
        for (int i = s; i < e; ++i) {
            st += TR[i];
            sp += mBinPower[i];
        }
        return (s == e || sp == 0.0) ? 0.0 : st / sp;
    }
    if (mParams.algorithm != 5)
        MessageDie("Unsupported transient detection mode selected %d \n", mParams.algorithm);
    return (s != e && sums.power > 0.0) ? sums.time / sums.power : 0.0;
}

// Whether the energy spread of a region about its centre m stays below the
// limit, which only the energy-spread detection asks.
inline bool TransientDetector::spreadWithin(RegionSums const& sums, int s, int e, double m, double limit) const
{
    if (mParams.algorithm != 5)
        return true;
    double const v = (s != e && sums.power > 0.0) ? sums.spread / sums.power - m * m : 0.0;
    return v < limit * limit;
}

// A peak's bins are candidates when its energy centre lies late enough in
// the window (early, for a frame read backwards), and active when later
// still. The energy-spread detection sums only the regions its screen
// cannot rule out, a few in a frame, each in the order of a full pass.
void TransientDetector::markLatePeaks(AnaFrame* f)
{
    float const c = f->mSmallBackStep ? -1.0f : 1.0f;
    float const L = static_cast<float>(f->mWindowLen);
    float const candidate = mWinCentre * L, active = mThreshScaled * L;
    double const spreadLimit = double(L) * mWinDuration * mParams.durFactor;
    auto const& bounds = f->regionBounds();
    auto const& maxima = f->mPeakPos;
    bool const screened = mParams.algorithm == 5;
    float const* amp = f->mSavedAmp.data();
    if (screened)
        mLateScreen.mark(amp, f->mReassTime.data(), mTermCount, c, candidate);
    for (int k = 0; k < maxima.size() && k + 1 < bounds.size(); ++k) {
        int const s = bounds[k], e = std::max(maxima[k], bounds[k + 1] - 1);
        if (screened && !mLateScreen.anyIn(s, e))
            continue;
        RegionSums const sums = screened ? RegionSums::over(amp, f->mReassTime.data(), f->mReassTimeD.data(),
                                                            mTermCount, s, e)
                                         : RegionSums{};
        double const m = regionCentre(f, sums, s, e);
        double const late = c * m;
        if (late > candidate && spreadWithin(sums, s, e, m, spreadLimit)) {
            mark(f->mTransBinsC, s, e);
            if (late > active)
                mark(f->mTransBinsB, s, e);
        }
    }
}


void TransientDetector::evaluateTDBands(AnaFrame* frame, grelm::Container::GrelmMatrix<float>& matrix, int column, bool initialise)
{
    int const lo = mTransDetBand.start, n = mTransDetBand.end - mTransDetBand.start + 1, d = kBandGroups;
    int const g = mGroupSize;
    float const W = mMainLobeWidth;
    int const groups = n / g;
    // Running totals of the active bins per group: a band's count is the
    // difference of two totals (integers, so exactly the sum of its groups).
    auto& totals = mGroupCounts;
    totals.resize(groups + 1);
    totals[0] = 0;
    for (int i = 0; i < groups; ++i) {
        int count = 0;
        if (initialise) {
            count = g;
        } else if (frame) {
            auto const& active = frame->mTransBinsB;
            int const last = std::min(lo + (i + 1) * g, active.size());
            for (int k = lo + i * g; k < last; ++k)
                count += active[k] ? 1 : 0;
        }
        totals[i + 1] = totals[i] + count;
    }
    // Level L: bands of d consecutive runs of L groups.
    int row = 0;
    for (int level = 1;; ++level) {
        int const t = n / (level * g) - d + 1;
        if (t <= 0)
            break;
        if (row + t > matrix.rows()) {
            std::string text;
            CreateMessageString(text, "offset knumbands %d off %d tot %d\n", mHistBandCount, row, row + t);
            throw qvx_2_99_94::InternalError("Fft::evaluateTDBands::HistTrMaxN/HistTrN array size too small", text, -1);
        }
        for (int j = 0; j < t; ++j)
            matrix(row++, column) = mCountShares[totals[(j + d) * level] - totals[j * level]];
    }
    if (initialise) {
        for (int b = 0; b < mTDBands.size() && b < matrix.rows(); ++b) {
            auto const& r = mTDBands[b];
            if (r.end >= r.start && std::nearbyint(matrix(b, column) * W) != r.end - r.start + 1)
                throw qvx_2_99_94::InternalError("evaluateTDBands", "band count mistmatch", -1);
        }
    }
}

void TransientDetector::updateHistCol(AnaFrame* frame, grelm::Container::GrelmMatrix<float>& matrix, int column, double time,
                        bool initialise)
{
    float const fill = initialise ? 1.0f : 0.0f;
    if (column < mHistTimes.size()) {
        mHistTimes[column] = time;
        for (int r = 0; r < matrix.rows(); ++r)
            matrix(r, column) = fill;
    } else {
        mHistTimes.resize(mHistTimes.size() + 1);
        mHistTimes[mHistTimes.size() - 1] = time;
        matrix.resize(mHistBandCount, initialise ? 1 : mHistTimes.size(), fill);
    }
    // Most frames have no active bin: each band's share is then 0 / W, the
    // +0 the column was just filled with.
    bool const counted = initialise || (frame && anySet(frame->mTransBinsB)) || !isPlusZero(mCountShares[0]);
    if (mHistBandCount > 0 && counted)
        evaluateTDBands(frame, matrix, column, initialise);
}

void TransientDetector::updateActAndPast(AnaFrame* frame)
{
    if (mHistBandCount == 0)
        return;
    int const lmax = longestWindow();
    double const t = frame->mRunningTime;
    int const L = frame->mWindowLen;
    double const A = transLookAhead(lmax), H = transHoldOff(lmax), R = transHistory(lmax);
    double const stale = mDetectTime - (H + A + R);
    double const spacing =
        mParams.histSpacing ? (L * mSamplePeriod * 0.5) / mGlobals->osControl.anaOversampling : 0.0;
    auto& queue = mHistOrder;
    if (mHistTrMaxN.cols() == 0) {
        updateHistCol(nullptr, mHistTrMaxN, 0, 0.0, true);
        mHistTimes.clear();
        // Zero columns a quarter window apart reach back H + R; the first is
        // written whatever H + R is, so that the history is never empty.
        double const step = L * mSamplePeriod * 0.25;
        for (int k = 1; k == 1 || t - k * step > t - (H + R); ++k)
            updateHistCol(nullptr, mHistTrN, mHistTimes.size(), t - k * step, false);
        for (int c = mHistTimes.size() - 1; c >= 0; --c)
            queue.push_back(c);
    } else {
        if (queue.empty())
            throw qvx_2_99_94::InternalError("Fft::updateActAndPast::", "mdHistOrderedColIndices empty - this should never happen", -1);
        int const newest = queue.back();
        if (newest < 0)
            return;
        if (mParams.histSpacing && !(t > mHistTimes[newest] + spacing))
            return;
    }
    int const oldest = queue.front();
    int const oldestColumn = oldest >= 0 ? oldest : -1 - oldest;
    int column = mHistTimes.size();
    if (mHistTimes[oldestColumn] < stale) {
        column = oldestColumn;
        queue.pop_front();
    }
    // A window that reaches past the end of the input counts nothing: it
    // enters as the placeholder -1 - column, with a zero column.
    if (frame->fillCount() < L) {
        updateHistCol(nullptr, mHistTrN, column, t, false);
        queue.push_back(-1 - column);
        return;
    }
    updateHistCol(frame, mHistTrN, column, t, false);
    queue.push_back(column);
}
