/*
 * Builds, copies, resizes and clears the frames between modules. assignTo and resize both end in
 * rebuildViews, which re-aims the amplitude, phase and complex views at the current data vector.
 * Copy construction also takes the writer and readers, which assignTo leaves in place. Resizes
 * stay within the connection limit unless the caller raises it.
 */
#include "framework/DataFrame.h"

#include <cstdio>

#include "grelm/QVXError.h"

DataFrame::DataFrame(bool hasExt, Allocator const& alloc)
    : FrameHeader(hasExt, alloc), mBD(alloc), mFreq(alloc), mSyncOffset(alloc), mChanSync(alloc), mBinMask(alloc),
      mBinClass(alloc)
{
    mReaders.reserve(2);
}

DataFrame::DataFrame(int size, int code, bool hasExt, Allocator const& alloc) : DataFrame(hasExt, alloc)
{
    // The limit is set before the first resize so that sizing to exactly size passes the limit
    // check without raising it.
    mConnLimit = size;
    mCode = code;
    resize(size, false);
}

DataFrame::DataFrame(DataFrame const& other) : DataFrame(other.mHasExt, Allocator())
{
    DataFrame::assignTo(other);
    copyConnection(other);
}

void DataFrame::copyConnection(DataFrame const& src)
{
    mWriter = src.mWriter;
    mReaders = src.mReaders;
}

DataFrame::~DataFrame() = default;

DataFrame* DataFrame::clone() const
{
    return new DataFrame(*this);
}

DataFrame& DataFrame::assignTo(DataFrame const& src)
{
    if (&src == this)
        return *this;
    // The ext part is copied only when this frame has one; mFrameKind is not copied, so a frame
    // keeps its own kind.
    FrameHeaderBase::operator=(src);
    if (mHasExt)
        FrameHeaderExt::operator=(src);
    mCode = src.mCode;
    mWriterType = src.mWriterType;
    mConnLimit = src.mConnLimit;
    mSilent = src.mSilent;
    mHasZeroBins = src.mHasZeroBins;
    mFreqValid = src.mFreqValid;
    mBD = src.mBD;
    mFreq = src.mFreq;
    mSyncOffset = src.mSyncOffset;
    mChanSync = src.mChanSync;
    mBinMask = src.mBinMask;
    mBinClass = src.mBinClass;
    rebuildViews();
    return *this;
}

void DataFrame::resize(int n, bool raiseLimit)
{
    if (n != mBD.size()) {
        // Growing past the limit throws QVXError unless raiseLimit is set, which then moves the
        // limit to n.
        if (mConnLimit < n) {
            if (!raiseLimit) {
                char text[512];
                std::snprintf(text, sizeof text,
                              "DataFrame::resize()::resize of connection to %d exeeds connection limit %d\n", n,
                              mConnLimit);
                throw qvx_2_99_94::QVXError(text, nullptr, qvx_2_99_94::EXC_GENERAL, -1);
            }
            mConnLimit = n;
        }
        mBD.resize(n);
    }
    // For n = 1024, h = 512: an amplitude/frequency frame (codes 0x400, 0x800) gets 512
    // frequencies, and a 0x800 frame also 512 sync offsets.
    int const h = n >> 1;
    bool const spectral = (mCode & 0x800) || (mCode & 0x400);
    if (spectral || mFreqValid) {
        if (mFreq.size() != h)
            mFreq.resize(h);
        mFreqValid = true;
    } else if (mCode == 0) {
        mFreq.reserve(h);
    }
    if (mCode & 0x800) {
        if (mSyncOffset.size() != h)
            mSyncOffset.resize(h);
    } else if (mCode == 0) {
        mSyncOffset.reserve(h);
    }
    if (spectral || mCode == 0) {
        mBinClass.reserve(h);
        mBinMask.reserve(h);
        mSyncOffset.reserve(h);
        mChanSync.reserve(h);
        if (mHasExt)
            FrameHeaderExt::reserve(h);
    }
    rebuildViews();
}

void DataFrame::clearData()
{
    mSilent = true;
    mHasZeroBins = false;
    for (float& v : mBD)
        v = 0.f;
    for (float& v : mFreq)
        v = 0.f;
    mSyncOffset.clear();
    mChanSync.clear();
    mBinMask.clear();
    mBinClass.clear();
}

void DataFrame::swapMeta(DataFrame* other)
{
    auto exchange = [](auto& a, auto& b) {
        bool const textA = a.isText();
        bool const textB = b.isText();
        // Only contents move; each vector's text setting stays with the frame it belonged to.
        a.swap(b);
        a.setText(textA);
        b.setText(textB);
    };
    exchange(mSyncOffset, other->mSyncOffset);
    exchange(mChanSync, other->mChanSync);
    exchange(mBinMask, other->mBinMask);
    exchange(mBinClass, other->mBinClass);
}

void DataFrame::rebuildViews()
{
    int const m = mBD.size();
    float* p = mBD.data();
    bool const column = mBD.isColumn();
    bool const text = mBD.isText();
    // For m = 6 the amplitude view has 3 values at 0, 2, 4, the phase view 3 at 1, 3, 5, and the
    // complex view 2 pairs from the start; below 4 values the complex view is empty.
    rebindView(mAmp, p, m >= 1 ? (m - 1) / 2 + 1 : 0, 2, column, text);
    rebindView(mPha, m >= 2 ? p + 1 : p, m >= 2 ? (m - 2) / 2 + 1 : 0, 2, column, text);
    rebindView(mCplxView, reinterpret_cast<Cplx*>(p), m >= 4 ? m / 2 - 1 : 0, false, false);
}
