#pragma once

// The envelope-warp points of a wrapper: the message side's own list, and
// copies of it handed to the audio thread. A new list is published with one
// atomic exchange, so the audio thread never sees a count that does not
// belong to its arrays; a copy it has pushed comes back through a lock-free
// stack and is freed by the message side.

#include "LockFreeStack.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace maxqvx {

struct WarpPointSet {
    int count = 0;
    std::unique_ptr<double[]> src; // room for one more point than count
    std::unique_ptr<double[]> dst;
    WarpPointSet* next = nullptr;

    // Appends (rate / 2, rate / 2) when the last point lies below half the
    // rate in either coordinate, unless its target lies above half the rate
    // (the targets would then fall). Needs the spare point; audio-thread safe.
    void completeAxis(double rate);
};

class EnvWarp {
public:
    EnvWarp() = default;
    EnvWarp(const EnvWarp&) = delete;
    EnvWarp& operator=(const EnvWarp&) = delete;
    ~EnvWarp();

    // Message side: replace the points and publish a copy for the next push.
    void set(std::vector<double> sources, std::vector<double> targets);
    // Message side: publish a copy of the current points again (a new run
    // starts with the identity warp).
    void republish();
    // Message side: the points as (source, target) pairs, in order.
    std::vector<double> pairs() const;

    // Audio thread: the set published since the last take, or null.
    WarpPointSet* take() { return pending.exchange(nullptr, std::memory_order_acq_rel); }
    void giveBack(WarpPointSet* set) { returned.push(set); }
    bool changed() const { return pending.load(std::memory_order_acquire) != nullptr; }

private:
    void publish();

    mutable std::mutex lock; // message threads only
    std::vector<double> src;
    std::vector<double> dst;
    std::atomic<WarpPointSet*> pending {nullptr};
    LockFreeStack<WarpPointSet> returned;
};

} // namespace maxqvx
