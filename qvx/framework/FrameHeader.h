#pragma once

// A frame's whole header. The extended members exist in every header;
// mHasExt alone says whether they mean anything.

#include "framework/FrameHeaderBase.h"
#include "framework/FrameHeaderExt.h"

class FrameHeader : public FrameHeaderBase, public FrameHeaderExt {
public:
    FrameHeader(bool hasExt, FrameHeaderBase::Allocator const& alloc)
        : FrameHeaderBase(alloc), FrameHeaderExt(alloc), mHasExt(hasExt)
    {
    }

    void Print(char const*) const {}
    // For code that needs the extended header of a frame without one.
    [[noreturn]] void throwError(char const* where, char const* what) const;

    bool mHasExt;
};
