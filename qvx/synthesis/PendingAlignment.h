#pragma once

// What a frame decoded for its phases only leaves for the phase alignment
// across channels: the channel codes of its bins, the lock offsets of the
// bins completed after the alignment, and the phase differences of the bins
// that wait for it. The channel keeps one, not each waiting frame: the
// group's last channel aligns every channel's newest frame in the pass that
// decoded it, before any channel decodes another, so that a decoding may
// take the place of the one before.

#include "grelm/GrelmVectorDC.h"

struct PendingAlignment {
    grelm::Container::GrelmVectorDC<signed char> codes;
    grelm::Container::GrelmVectorDC<signed char> offsets;
    grelm::Container::GrelmVectorDC<float> differences;

    // Room for a spectrum of this many bins, so that no decoding allocates.
    void reserve(int bins)
    {
        codes.reserve(bins);
        offsets.reserve(bins);
        differences.reserve(bins);
    }
    // A frame that leaves nothing to align.
    void clear()
    {
        codes.clear();
        offsets.clear();
        differences.clear();
    }
};
