#pragma once

// The markers quavix.play~ has scheduled, by serial number, and those taken
// back: a new run that goes on from an earlier frame reads the segment ends
// after it again and schedules their markers anew, so the ones scheduled for
// them before must not go out. The audio thread issues and takes back; the
// scheduler asks, when a marker is due. Lock-free, fixed size.

#include <atomic>
#include <cstdint>

namespace maxqvx {

class ScheduledMarkers {
public:
    // Audio thread: the serial of the next marker.
    int64_t issue() { return issued.fetch_add(1, std::memory_order_relaxed); }
    // Audio thread: takes back every marker issued from serial first on.
    void takeBackFrom(int64_t first);
    // Any thread: whether the marker with this serial was taken back.
    bool takenBack(int64_t serial) const;

private:
    // Each re-made run takes back one range of serials, later than those
    // before it; a marker is due at most one latency after its serial was
    // issued, so the last few ranges are all that can still matter.
    static constexpr int kRanges = 16;
    struct Range {
        std::atomic<int64_t> first {0};
        std::atomic<int64_t> end {0};
    };
    std::atomic<int64_t> issued {0};
    Range ranges[kRanges];
    int nextRange = 0; // audio thread
};

} // namespace maxqvx
