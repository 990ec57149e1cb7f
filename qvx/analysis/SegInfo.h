#pragma once

// One stretch [mStart, mEnd) of an output axis with the header of the frame
// that it renders: the unit of the time map that the synthesis module emits
// with its samples and that the resampler follows. Records are recycled
// through their queue's pool, so the header is assigned, never rebuilt.

#include "framework/FrameHeaderBase.h"
#include "grelm/QVXQueue.h"

struct SegInfo {
    SegInfo() = default;
    explicit SegInfo(FrameHeaderBase const& header) : mHeader(header) {}

    double mStart = 0.0;
    double mEnd = 0.0;
    double mFactor = 1.0;
    FrameHeaderBase mHeader;
};

// Appends a record holding header to the queue, reusing a pooled one when there is one.
inline SegInfo* pushSegment(qvx_2_99_94::QVXQueue<SegInfo*>& queue, FrameHeaderBase const& header)
{
    SegInfo* seg = queue.take_free();
    if (seg)
        seg->mHeader = header;
    else
        seg = new SegInfo(header);
    queue.push_back(seg);
    return seg;
}

// Fills the queue's pool up to count records whose header maps hold
// mapLength points and paramLength real-time parameters without growing, so
// that a run sized at connect never allocates a record or a point as it plays.
inline void reserveSegments(qvx_2_99_94::QVXQueue<SegInfo*>& queue, int count, int mapLength,
                            int paramLength)
{
    while (static_cast<int>(queue.count + queue.freeCount) < count) {
        auto* seg = new SegInfo;
        for (auto* v : {&seg->mHeader.mStretch, &seg->mHeader.mTranspMap, &seg->mHeader.mMapTimes})
            v->reserve(mapLength);
        seg->mHeader.mRtParams.reserve(paramLength);
        queue.add_free(seg);
    }
}
