/*
 * Copies, swaps and pre-sizes a header's base part; the scalars always travel through copyScalars,
 * while the four map vectors are either copied or have their stores exchanged.
 */
#include "framework/FrameHeaderBase.h"

FrameHeaderBase::FrameHeaderBase(Allocator const& alloc)
    : mStretch(alloc), mTranspMap(alloc), mMapTimes(alloc), mRtParams(alloc)
{
}

// The copy starts from the default allocator, then takes other's values by assignment.
FrameHeaderBase::FrameHeaderBase(FrameHeaderBase const& other) : FrameHeaderBase()
{
    *this = other;
}

FrameHeaderBase& FrameHeaderBase::operator=(FrameHeaderBase const& other)
{
    copyScalars(other);
    mStretch = other.mStretch;
    mTranspMap = other.mTranspMap;
    mMapTimes = other.mMapTimes;
    mRtParams = other.mRtParams;
    return *this;
}

// other ends up holding this header's former vectors, so frames can pass their maps along without
// allocating.
void FrameHeaderBase::swapDataFrom(FrameHeaderBase& other)
{
    copyScalars(other);
    mStretch.swap(other.mStretch);
    mTranspMap.swap(other.mTranspMap);
    mMapTimes.swap(other.mMapTimes);
    mRtParams.swap(other.mRtParams);
}

void FrameHeaderBase::reserveMaps(int points, int params)
{
    mStretch.reserve(points);
    // The transposition map and its times hold one point more than the stretch map.
    mTranspMap.reserve(points + 1);
    mMapTimes.reserve(points + 1);
    mRtParams.reserve(params);
}

void FrameHeaderBase::copyScalars(FrameHeaderBase const& other)
{
    mSampleRate = other.mSampleRate;
    mTime = other.mTime;
    mRunningTime = other.mRunningTime;
    mTransposition = other.mTransposition;
    mHop = other.mHop;
    mHop2 = other.mHop2;
    mWindowLen = other.mWindowLen;
    mFillCount = other.mFillCount;
    mAuxD = other.mAuxD;
    mAuxI = other.mAuxI;
    mUserData = other.mUserData;
    mEndOfData = other.mEndOfData;
    mFlagB = other.mFlagB;
    mSmallBackStep = other.mSmallBackStep;
}
