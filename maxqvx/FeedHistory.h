#pragma once

// What a run has been fed, in order: spans of consecutive buffer frames and
// of silence, each with the buffer position it stands for. The perform
// routine records each step and asks, from the run's delay, which buffer
// frame is leaving the outlets, so that a new run can start where the
// listener is rather than where the old run had read to. Audio thread only;
// fixed size, no allocation.

#include <cstdint>

namespace maxqvx {

class FeedHistory {
public:
    // A new run: nothing fed yet.
    void restart();
    // k buffer frames from position on.
    void fed(int32_t position, int k);
    // k frames of silence while the play position stood at position.
    void fedSilence(int32_t position, int k);
    int64_t fedFrames() const { return total; }

    // An input frame of the run: the buffer frame it came from, or the
    // position a silence stood for.
    struct Frame {
        int32_t position;
        bool silent;
    };
    // Input frame index of the run; the oldest one kept for an index older
    // than that. False when nothing was fed.
    bool frameAt(double index, Frame& frame) const;

private:
    struct Span {
        int64_t start;
        int32_t position;
        bool silent;
    };
    void add(int32_t position, int k, bool silent);

    static constexpr int kSpans = 512;
    Span spans[kSpans] = {};
    int newest = -1; // index into spans, a ring
    int count = 0;
    int64_t total = 0;
};

} // namespace maxqvx
