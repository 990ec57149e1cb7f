#pragma once

// One stretch [mStart, mEnd) of an output axis with the header of the frame
// that it renders: the unit of the time map that the synthesis module emits
// with its samples and that the resampler follows. Records are recycled
// through their queue's pool, so the header is assigned, never rebuilt.

#include "framework/FrameHeaderBase.h"

struct SegInfo {
    SegInfo() = default;
    explicit SegInfo(FrameHeaderBase const& header) : mHeader(header) {}

    double mStart = 0.0;
    double mEnd = 0.0;
    double mFactor = 1.0;
    FrameHeaderBase mHeader;
};
