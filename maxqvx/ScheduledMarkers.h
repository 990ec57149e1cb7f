#pragma once

// The markers quavix.play~ has scheduled, by serial number, and those taken
// back: a new run that goes on from an earlier frame reads the segment ends
// after it again and schedules their markers anew, so the ones scheduled for
// them before must not go out.
//
// Markers go out in the order they were issued, which is the order of what
// they mark: each is scheduled one latency after its event was read, and a
// latency shortened by a faster segment, or by a new run, can bring a later
// event's marker due before an earlier one's. The one due first then sends
// the earlier ones that are still waiting right before itself, so that no
// marker comes later than its own time and none comes twice.
//
// The audio thread issues and takes back; the scheduler asks, one thread at
// a time. Lock-free, fixed size: a marker overtaken by more than a few
// thousand later ones goes out at its own time.

#include <atomic>
#include <cstdint>

namespace maxqvx {

class ScheduledMarkers {
public:
    // Audio thread: the serial of the next marker, which marks kind.
    int64_t issue(int32_t kind);
    // Audio thread: takes back every marker issued from serial first on.
    void takeBackFrom(int64_t first);
    // Any thread: whether the marker with this serial was taken back.
    bool takenBack(int64_t serial) const;

    // Scheduler: the marker with this serial and kind is due. Passes to
    // send(kind, serial) each marker issued before it that has not been
    // passed yet, oldest first, then the marker itself, unless it was passed
    // before. What to send of them is the caller's.
    template <class Send>
    void due(int64_t serial, int32_t kind, Send send)
    {
        if (serial <= passed) {
            if (leftOut(serial))
                send(kind, serial);
            return;
        }
        for (int64_t s = passed + 1; s < serial; ++s) {
            int32_t earlier;
            if (kindOf(s, earlier))
                send(earlier, s);
            else
                leaveOut(s);
        }
        send(kind, serial);
        passed = serial;
    }

private:
    // False when the marker's kind is no longer kept: more than kKinds
    // markers were issued after it, as a loop of a few frames at a fast
    // speed does within one latency. Such a marker cannot be sent before
    // the one that overtook it: it is left out then, and goes out at its
    // own time.
    bool kindOf(int64_t serial, int32_t& kind) const;
    void leaveOut(int64_t serial);
    bool leftOut(int64_t serial) const;

    // Each re-made run takes back one range of serials, later than those
    // before it; a marker is due at most one latency after its serial was
    // issued, so the last few ranges are all that can still matter.
    static constexpr int kRanges = 16;
    struct Range {
        std::atomic<int64_t> first {0};
        std::atomic<int64_t> end {0};
    };
    // The kinds of the markers issued last, each with its serial, by serial.
    static constexpr int kKinds = 4096;
    static constexpr int kKindBits = 3;

    std::atomic<int64_t> issued {0};
    Range ranges[kRanges];
    int nextRange = 0; // audio thread
    std::atomic<int64_t> kinds[kKinds] = {};

    // The scheduler's own: the last serial passed to send and the serials
    // left out, as ranges; a flood of markers leaves out few long runs.
    struct LeftOut {
        int64_t first = 0;
        int64_t end = 0;
    };
    static constexpr int kLeftOut = 16;
    int64_t passed = -1;
    LeftOut left[kLeftOut];
    int newestLeft = 0;
};

} // namespace maxqvx
