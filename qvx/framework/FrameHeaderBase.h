#pragma once

// The part of a frame's header that every frame carries: where the frame
// lies in the stream, the time map that the input channel planned for it and
// the values that travel with it from module to module.

#include "grelm/GrelmVectorAR.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/aligned_allocator.h"

class FrameHeaderBase {
public:
    using Allocator = grelm::allocator::aligned_allocator<float>;
    using DoubleVector = grelm::Container::GrelmVectorDC<double>;

    explicit FrameHeaderBase(Allocator const& alloc = Allocator());
    FrameHeaderBase(FrameHeaderBase const& other);
    FrameHeaderBase& operator=(FrameHeaderBase const& other);

    // Exchanges the vectors' stores with other's and copies its scalars.
    void swapDataFrom(FrameHeaderBase& other);
    // Room for a time map of this many points and for the run's real-time
    // values, so that copying a header into this one allocates nothing.
    void reserveMaps(int points, int params);
    void Print(char const*) const {}
    int fillCount() const { return mFillCount < 0 ? mWindowLen : mFillCount; }
    // The values of other's header without its time map and parameters.
    void copyScalars(FrameHeaderBase const& other);

    double mSampleRate = 0;
    double mTime = 0;
    double mRunningTime = 0;
    double mTransposition = 1.0;
    double mHop = 0;
    double mHop2 = 0;
    int mWindowLen = 0;
    // The window's samples that hold input: fewer than mWindowLen only when
    // the window reaches past the end of the input; -1, not counted, is the
    // whole window (frames that no input channel cut).
    int mFillCount = -1;
    DoubleVector mStretch;
    DoubleVector mTranspMap;
    DoubleVector mMapTimes;
    grelm::Container::GrelmVectorAR<double, 3> mAuxD;
    grelm::Container::GrelmVectorAR<int, 3> mAuxI;
    DoubleVector mRtParams;
    grelm::Container::GrelmVectorAR<double, 5> mUserData;
    bool mEndOfData = false;
    bool mFlagB = false;
    bool mSmallBackStep = false;
};
