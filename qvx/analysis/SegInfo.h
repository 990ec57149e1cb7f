#pragma once

// One stretch [mStart, mEnd) of an output axis with the header of the frame
// that it renders: the unit of the time map that the synthesis module emits
// with its samples and that the resampler follows. Records are recycled
// through their queue's pool, so the header is assigned, never rebuilt.

#include <algorithm>
#include <cstdint>

#include "framework/FrameHeaderBase.h"
#include "grelm/QVXQueue.h"
#include "grelm/QueueRoom.h"

struct SegInfo {
    SegInfo() = default;
    explicit SegInfo(FrameHeaderBase const& header) : mHeader(header) {}

    double mStart = 0.0;
    double mEnd = 0.0;
    double mFactor = 1.0;
    FrameHeaderBase mHeader;
};

using SegQueue = qvx_2_99_94::QVXQueue<SegInfo*>;
using SegRoom = qvx_2_99_94::QueueRoom<SegInfo*>;

// Appends a record holding header to the queue, reusing a pooled one when
// there is one, or one made beside the run for a wider range.
inline SegInfo* pushSegment(SegQueue& queue, SegRoom& room, FrameHeaderBase const& header)
{
    if (queue.freeList.empty())
        room.adoptInto(queue);
    SegInfo* seg = queue.take_free();
    if (seg)
        seg->mHeader = header;
    else
        seg = new SegInfo(header);
    queue.push_back(seg);
    return seg;
}

// Hands the queue records up to count, whose header maps hold mapLength
// points and paramLength real-time parameters without growing, so that a
// run sized for its range never allocates a record or a point as it plays.
inline void reserveSegments(SegRoom& room, int count, int mapLength, int paramLength)
{
    room.fillTo(static_cast<std::uint64_t>(std::max(count, 0)), [&] {
        auto* seg = new SegInfo;
        for (auto* v : {&seg->mHeader.mStretch, &seg->mHeader.mTranspMap, &seg->mHeader.mMapTimes})
            v->reserve(mapLength);
        seg->mHeader.mRtParams.reserve(paramLength);
        return seg;
    });
}
