/*
 * Builds and copies FFT frames. Every constructor marks the frame with kind 2, which assignTo
 * reads to tell a source FftFrame from a plain DataFrame before casting it. Storage for each
 * representation is reserved once. initCplx and initAmpPha then size the members and point the
 * frame's views into them. assignTo copies the members and rebuilds the views over the copies.
 */
#include "framework/FftFrame.h"

#include <algorithm>

#include "framework/CodeE.h"

FftFrame::FftFrame(Allocator const& alloc) : DataFrame(true, alloc)
{
    mFrameKind = 2;
    mCode = eMULTI_REP;
}

FftFrame::FftFrame(int size, Allocator const& alloc) : DataFrame(size, 0, true, alloc)
{
    mFrameKind = 2;
    mCode = eMULTI_REP;
}

// The base takes the source's extended-header flag before the copy; a plain DataFrame source
// leaves every spectrum member empty.
FftFrame::FftFrame(DataFrame const& src) : DataFrame(src.mHasExt, Allocator())
{
    mFrameKind = 2;
    FftFrame::assignTo(src);
    copyConnection(src);
}

FftFrame::FftFrame(FftFrame const& src) : FftFrame(static_cast<DataFrame const&>(src)) {}

FftFrame* FftFrame::clone() const
{
    return new FftFrame(*this);
}

void FftFrame::reserveSpectra(int n)
{
    // An n-point real transform has n/2 + 1 bins, with amplitude and phase interleaved as floats:
    // n = 1024 gives 513 bins and 1026 floats.
    int const bins = n / 2 + 1;
    mCplx.reserve(bins);
    mCplxTrend.reserve(bins);
    mAmpPha.reserve(n + 2);
    mAuxA.reserve(bins);
    mAuxB.reserve(bins);
    mAuxC.reserve(bins);
}

void FftFrame::initCplx(unsigned long n)
{
    int const count = static_cast<int>(n);
    if (mCplx.size() != count)
        mCplx.resize(count);
    rebindView(mCplxView, mCplx.data(), count, mCplx.isColumn(), mCplx.isText());
}

void FftFrame::initAmpPha(unsigned long n, bool amp, bool pha)
{
    int const count = static_cast<int>(n) + 2;
    if (mAmpPha.size() != count)
        mAmpPha.resize(count);
    viewAmpPha(amp, pha);
}

void FftFrame::viewAmpPha(bool amp, bool pha)
{
    float* p = mAmpPha.data();
    // There are two floats per bin, so 1026 values give 513 bins; a view not asked for gets zero
    // length, so the frame shows only what was computed.
    int const bins = (mAmpPha.size() - 2) / 2 + 1;
    bool const column = mAmpPha.isColumn();
    bool const text = mAmpPha.isText();
    if (amp)
        rebindView(mAmp, p, bins, 2, column, text);
    else
        rebindView(mAmp, p, 0, 1, column, text);
    if (pha)
        rebindView(mPha, p + 1, bins, 2, column, text);
    else
        rebindView(mPha, mAmp.data(), 0, 1, column, text);
}

DataFrame& FftFrame::assignTo(DataFrame const& src)
{
    if (&src == this)
        return *this;
    DataFrame::assignTo(src);
    FftFrame const* fft = src.mFrameKind == 2 ? static_cast<FftFrame const*>(&src) : nullptr;
    if (fft) {
        mCplx = fft->mCplx;
        mCplxTrend = fft->mCplxTrend;
        mAmpPha = fft->mAmpPha;
        mAuxA = fft->mAuxA;
        mAuxB = fft->mAuxB;
        mAuxC = fft->mAuxC;
        mWinEnergyNorm = fft->mWinEnergyNorm;
    } else {
        mCplx.clear();
        mCplxTrend.clear();
        mAmpPha.clear();
        mAuxA.clear();
        mAuxB.clear();
        mAuxC.clear();
        mWinEnergyNorm = -1.0f;
    }
    // A source whose complex view still shows its data vector has no pairs of
    // its own in mCplx: the copy shows only what was copied.
    int const pairs = fft ? std::min(fft->mCplxView.size(), mCplx.size()) : 0;
    rebindView(mCplxView, mCplx.data(), pairs, false, false);
    // Each amplitude or phase view is rebuilt only if the source's was non-empty; with no pairs,
    // both views are emptied and set to null.
    if (fft && !mAmpPha.empty()) {
        viewAmpPha(!fft->mAmp.empty(), !fft->mPha.empty());
    } else {
        mAmpPha.clear();
        rebindView(mAmp, static_cast<float*>(nullptr), 0, 1, false, false);
        rebindView(mPha, static_cast<float*>(nullptr), 0, 1, false, false);
    }
    return *this;
}
