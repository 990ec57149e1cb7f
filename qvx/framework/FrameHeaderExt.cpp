/*
 * Copies, swaps and pre-sizes the extended header; scalars go through copyScalars and the vectors
 * are copied or exchanged beside them.
 */
#include "framework/FrameHeaderExt.h"

FrameHeaderExt::FrameHeaderExt(Allocator const& alloc)
    : mInfoInts(alloc), mInfoValues(alloc), mInfoCplx(alloc), mEnvA(alloc), mEnvB(alloc), mExtVec(alloc),
      mExtData(alloc)
{
    // Two warp point lists of 256 points with two values each, 1024 values in all, are held from
    // construction, so copying a frame's lists never grows them.
    mExtData.reserve(kWarpArrays, kWarpArrays * 2 * kWarpPoints);
}

// Default allocator, then assignment.
FrameHeaderExt::FrameHeaderExt(FrameHeaderExt const& other) : FrameHeaderExt()
{
    *this = other;
}

FrameHeaderExt& FrameHeaderExt::operator=(FrameHeaderExt const& other)
{
    copyScalars(other);
    mInfoInts = other.mInfoInts;
    mInfoValues = other.mInfoValues;
    mInfoCplx = other.mInfoCplx;
    mEnvA = other.mEnvA;
    mEnvB = other.mEnvB;
    mExtVec = other.mExtVec;
    mExtData = other.mExtData;
    return *this;
}

void FrameHeaderExt::swapDataFrom(FrameHeaderExt& other)
{
    // mExtData is neither swapped nor copied here; each header keeps its own warp arrays.
    copyScalars(other);
    mInfoInts.swap(other.mInfoInts);
    mInfoValues.swap(other.mInfoValues);
    mInfoCplx.swap(other.mInfoCplx);
    mEnvA.swap(other.mEnvA);
    mEnvB.swap(other.mEnvB);
    mExtVec.swap(other.mExtVec);
}

void FrameHeaderExt::reserve(int n)
{
    // mExtVec and mExtData are not reserved here.
    mInfoInts.reserve(n);
    mInfoValues.reserve(n);
    mInfoCplx.reserve(n);
    mEnvA.reserve(n);
    mEnvB.reserve(n);
}

void FrameHeaderExt::copyScalars(FrameHeaderExt const& other)
{
    mInfoKind = other.mInfoKind;
    mInfoCount = other.mInfoCount;
    mF0 = other.mF0;
    mVuf = other.mVuf;
    mRd = other.mRd;
    mExtD4 = other.mExtD4;
    mGci = other.mGci;
    mExtD6 = other.mExtD6;
    mAmpScale = other.mAmpScale;
    mWindowSize = other.mWindowSize;
    mExtI = other.mExtI;
    mNoUnwrap = other.mNoUnwrap;
    mExtFlag = other.mExtFlag;
}
