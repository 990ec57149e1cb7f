/*
 * Builds, copies and clears the analysis frame that carries the per-frame state of the analysis
 * stages. A frame kind of 3 marks an AnaFrame, and assignTo checks it before treating the source
 * as one. assignGiven hands over frames whose stage vectors nobody reads any more: it swaps the
 * complex spectrum where it can and empties the stage vectors. Each reassignment term has a ready
 * flag, and initReassT sizes the term only while its flag is down.
 */
#include "analysis/AnaFrame.h"

#include <algorithm>

#include "grelm/QVXError.h"

namespace {

// Same value as the header's initial mTransMin and, negated, mTransMax, so a cleared frame holds
// the times a new one starts with.
constexpr double kNoTime = 4611686018427387904.0;
// The single-precision machine epsilon; checkTransEncoding scales it by the range length to get
// its tolerance.
constexpr float kFloatEps = 1.1920929e-7f;

// Used wherever a stage vector must hold nothing of an earlier frame.
template <class V>
void emptyKeepStore(V& v)
{
    v.clear();
    v.setColumn(false);
}

} // namespace

AnaFrame::AnaFrame(Allocator const& alloc) : DataFrameAna(alloc) { mFrameKind = 3; }

AnaFrame::AnaFrame(int size, int code, bool transients, Allocator const& alloc) : DataFrameAna(size, code, alloc)
{
    mFrameKind = 3;
    int const bins = size / 2;
    // Remix reassigns times as well as the transient detection.
    mReassTime.reserve(bins);
    mReassTimeD.reserve(bins);
    if (!transients)
        return;
    for (Vector<BoolEl>* v : {&mTransBinsA, &mTransBinsB, &mTransBinsC})
        v->reserve(bins);
    for (Vector<float>* v : {&mSavedAmp, &mSavedFreq, &mSavedPhase})
        v->reserve(bins);
    mSavedCplx.reserve(bins);
    mSavedClass.reserve(bins);
}

AnaFrame::AnaFrame(DataFrame const& src) : DataFrameAna(Allocator())
{
    mFrameKind = 3;
    AnaFrame::assignTo(src);
}

// Copies go through assignTo, so a copy and an assignment leave the same fields set.
AnaFrame::AnaFrame(AnaFrame const& src) : AnaFrame(static_cast<DataFrame const&>(src)) {}

// The caller owns the returned frame.
AnaFrame* AnaFrame::clone() const { return new AnaFrame(*this); }

DataFrame& AnaFrame::assignTo(DataFrame const& src)
{
    if (&src == this)
        return *this;
    DataFrameAna::assignTo(src);
    mFrameKind = 3;
    // Only a source of kind 3 reaches the cast below; any other source leaves this frame with its
    // base part copied and its transient state cleared.
    if (src.mFrameKind != 3) {
        clearAnaFrame();
        return *this;
    }
    auto const& a = static_cast<AnaFrame const&>(src);
    assignReassignment(a);
    mTransBinsB = a.mTransBinsB;
    mTransBinsC = a.mTransBinsC;
    mSavedFreq = a.mSavedFreq;
    mSavedPhase = a.mSavedPhase;
    mSavedAmp = a.mSavedAmp;
    mSavedCplx = a.mSavedCplx;
    mSavedClass = a.mSavedClass;
    assignTransientScalars(a);
    return *this;
}

void AnaFrame::assignGiven(AnaFrame& src)
{
    if (&src == this)
        return;
    DataFrame::assignTo(src);
    // A store with less room would make the recycled frame grow.
    if (mCplx.capacity() >= src.mCplx.capacity())
        mCplx.swap(src.mCplx);
    else
        mCplx = src.mCplx;
    assignAnalysis(src);
    mFrameKind = 3;
    emptyStageVectors();
    assignTransientScalars(src);
}

void AnaFrame::emptyStageVectors()
{
    if (mReassTimeReady || mReassFreqReady) {
        emptyKeepStore(mReassTime);
        emptyKeepStore(mReassTimeD);
        emptyKeepStore(mReassFreq);
        mReassTimeReady = mReassFreqReady = false;
    }
    emptyKeepStore(mTransBinsB);
    emptyKeepStore(mTransBinsC);
    emptyKeepStore(mSavedAmp);
    emptyKeepStore(mSavedCplx);
    emptyKeepStore(mSavedFreq);
    emptyKeepStore(mSavedPhase);
    emptyKeepStore(mSavedClass);
}

void AnaFrame::assignReassignment(AnaFrame const& a)
{
    if (a.mReassTimeReady) {
        initReassT(!a.mReassTimeD.empty());
        mReassTime = a.mReassTime;
        if (!a.mReassTimeD.empty())
            mReassTimeD = a.mReassTimeD;
    } else if (mReassTimeReady) {
        emptyKeepStore(mReassTime);
        emptyKeepStore(mReassTimeD);
        mReassTimeReady = false;
    }
    if (a.mReassFreqReady) {
        if (!mReassFreqReady) {
            mReassFreq.resize(mBD.size() / 2);
            mReassFreqReady = true;
        }
        mReassFreq = a.mReassFreq;
    } else if (mReassFreqReady) {
        emptyKeepStore(mReassFreq);
        mReassFreqReady = false;
    }
}

void AnaFrame::assignTransientScalars(AnaFrame const& a)
{
    // All six state entries, index 0 included, and the three times; the two levels are not copied
    // here.
    std::copy(std::begin(a.mTransState), std::end(a.mTransState), mTransState);
    mTransTime = a.mTransTime;
    mTransMax = a.mTransMax;
    mTransMin = a.mTransMin;
}

void AnaFrame::clearAnaFrame()
{
    // Candidate and active bins keep their length with every flag down and the saved regions are
    // emptied; the transient bins, mTransBinsA and the reassignment terms are left as they are.
    mTransLevelA = mTransLevelB = 0.0f;
    mTransTime = 0.0;
    mTransMin = kNoTime;
    mTransMax = -kNoTime;
    for (int i = 0; i < mTransBinsB.size(); ++i)
        mTransBinsB[i] = false;
    for (int i = 0; i < mTransBinsC.size(); ++i)
        mTransBinsC[i] = false;
    std::fill(std::begin(mTransState), std::end(mTransState), false);
    emptyKeepStore(mSavedAmp);
    emptyKeepStore(mSavedCplx);
    emptyKeepStore(mSavedFreq);
    emptyKeepStore(mSavedPhase);
    emptyKeepStore(mSavedClass);
}

void AnaFrame::clearData()
{
    DataFrame::clearData();
    clearDataAna();
    clearAnaFrame();
}

void AnaFrame::initReassT(bool second)
{
    // Half the data size, so 2048 gives 1024. Once the flag is up, the first set is not resized
    // again even if the data size changes.
    int const half = mBD.size() >> 1;
    if (!mReassTimeReady) {
        if (mReassTime.size() != half)
            mReassTime.resize(half, 0.0f);
        mReassTimeReady = true;
    }
    if (second && mReassTimeD.empty() && half != 0)
        mReassTimeD.resize(half, 0.0f);
}

float AnaFrame::checkTransEncoding(char const*, grelm::grelm_indices::Range<int> const& range) const
{
    if (mTransBins.empty())
        return 0.0f;
    int const count = range.end - range.start + 1;
    if (count <= 0)
        return 0.0f;
    int set = 0;
    for (int j = range.start; j <= range.end; ++j)
        set += mTransBins[j] ? 1 : 0;
    float const mean = static_cast<float>(set) / static_cast<float>(count);
    // Over 4 bins the tolerance is 4 epsilon: 0 or 4 set flags pass and return 0 or 1, while 2 set
    // flags give 0.5 and throw.
    if (mean > kFloatEps && mean < 1.0f - static_cast<float>(count) * kFloatEps)
        throw qvx_2_99_94::InternalError("checkTransEncoding::ende\n", -1);
    return mean;
}

void AnaFrame::checkTransEncoding(char const* name) const
{
    if (mTransBins.empty())
        return;
    // Region k runs from its bound to one before the next; the loop stops at the shorter of the
    // bounds less one and the peak list, so empty bounds mean no check.
    for (int k = 0; k + 1 < mPeakBoundsAlt.size() && k < mPeakPos.size(); ++k)
        checkTransEncoding(name, {mPeakBoundsAlt[k], mPeakBoundsAlt[k + 1] - 1});
}
