#include "ScheduledMarkers.h"

#include <limits>

namespace maxqvx {

void ScheduledMarkers::takeBackFrom(int64_t first)
{
    int64_t const end = issued.load(std::memory_order_relaxed);
    if (first >= end)
        return;
    Range& r = ranges[nextRange];
    nextRange = (nextRange + 1) % kRanges;
    // Emptied first: a reader that sees the same first before and after the
    // end it reads has a first and an end of one range.
    r.first.store(std::numeric_limits<int64_t>::max(), std::memory_order_release);
    r.end.store(end, std::memory_order_release);
    r.first.store(first, std::memory_order_release);
}

bool ScheduledMarkers::takenBack(int64_t serial) const
{
    for (const Range& r : ranges) {
        int64_t const first = r.first.load(std::memory_order_acquire);
        int64_t const end = r.end.load(std::memory_order_acquire);
        if (first <= serial && serial < end && r.first.load(std::memory_order_acquire) == first)
            return true;
    }
    return false;
}

} // namespace maxqvx
