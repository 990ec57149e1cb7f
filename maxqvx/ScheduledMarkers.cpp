#include "ScheduledMarkers.h"

#include <limits>

namespace maxqvx {

int64_t ScheduledMarkers::issue(int32_t kind)
{
    int64_t const serial = issued.load(std::memory_order_relaxed);
    // Written before the serial counts as issued, and before the marker is
    // scheduled: whoever is handed a later serial finds this kind.
    kinds[serial % kKinds].store(serial << kKindBits | kind, std::memory_order_release);
    issued.store(serial + 1, std::memory_order_release);
    return serial;
}

bool ScheduledMarkers::kindOf(int64_t serial, int32_t& kind) const
{
    int64_t const word = kinds[serial % kKinds].load(std::memory_order_acquire);
    if (word >> kKindBits != serial)
        return false;
    kind = static_cast<int32_t>(word & ((1 << kKindBits) - 1));
    return true;
}

void ScheduledMarkers::leaveOut(int64_t serial)
{
    LeftOut& newest = left[newestLeft];
    if (newest.end == serial && newest.end > newest.first) {
        newest.end = serial + 1;
        return;
    }
    newestLeft = (newestLeft + 1) % kLeftOut;
    left[newestLeft] = {serial, serial + 1};
}

bool ScheduledMarkers::leftOut(int64_t serial) const
{
    for (const LeftOut& range : left)
        if (range.first <= serial && serial < range.end)
            return true;
    return false;
}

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
