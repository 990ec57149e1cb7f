#pragma once

#include "Doorbell.h"
#include "ThreadControl.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace maxhost {

// The audio thread. Offline, it runs the blocks it is asked for and the
// asking thread waits for them; in real time it runs blocks on its own, each
// at the wall-clock time its place in the stream calls for. Between the two
// threads there is no lock: a request is handed over through an atomic flag
// and a bell on each side, so that the audio thread never waits for the
// asking one.
class AudioThread {
public:
    using Block = std::function<void()>;
    using GoOn = std::function<bool()>;

    explicit AudioThread(Block block);
    ~AudioThread();

    void start();
    void stop();

    // Offline: up to `count` blocks back to back, going on after a block only
    // while goOn() says so; returns how many ran. goOn() is asked on the audio
    // thread after each block. Each hand-over between two threads costs
    // microseconds on a virtual machine, more than a block of a few channels
    // takes.
    long runMany(long count, const GoOn& goOn);
    // Real time: up to `blocks` blocks, one per period, going on after a block
    // only while goOn() says so (asked on the audio thread: it must neither
    // wait nor allocate); then the thread goes back to waiting. goOn must
    // last until finishRealtime().
    void startRealtime(std::chrono::nanoseconds period, long blocks, const GoOn& goOn);
    bool realtimeRunning() const;
    // Waits for the blocks started by startRealtime; returns how many ran.
    long finishRealtime();

private:
    struct Request {
        long blocks = 0;
        const GoOn* goOn = nullptr;
        std::chrono::nanoseconds period {0}; // 0: offline
    };

    void loop();
    long runOffline(const Request& r);
    long runRealtime(const Request& r);
    // On the asking thread: hands the request over.
    bool post(const Request& r);
    // On the asking thread: waits until the request is done.
    void waitDone();
    // Whether the two threads last ran on different processors.
    bool apart() const noexcept;

    Block block;
    ThreadControl control;
    // Rung by the audio thread when a request is done.
    Doorbell finished;
    // Written by the asking thread before `pending` is raised.
    Request request;
    // Raised by the asking thread, lowered by the audio thread when the request is done.
    std::atomic<bool> pending {false};
    // Written by the audio thread before `pending` is lowered.
    long ran = 0;
    // Asking thread only: whether the last offline batch ended within the spin.
    bool lastBatchShort = true;
    // The processors the asking thread asked from and the audio thread ended
    // its last request on: each side spins for the other only while they are
    // apart.
    std::atomic<int> askingProcessor {-1};
    std::atomic<int> audioProcessor {-1};
    // Audio thread only: when the next real-time block is due, and whether
    // the last run was in real time (back-to-back runs keep their pace).
    std::chrono::steady_clock::time_point next {};
    bool wasRealtime = false;
};

} // namespace maxhost
