#pragma once

#include "ThreadControl.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace maxhost {

// The audio thread. Offline, it runs the blocks it is asked for and the
// asking thread waits for them; in real time it runs blocks on its own, each
// at the wall-clock time its place in the stream calls for.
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
    // thread after each block and may take the scheduler's and the main
    // queue's locks, which only offline rendering allows. Each hand-over
    // between two threads costs microseconds on a virtual machine, more than
    // a block of a few channels takes.
    long runMany(long count, const GoOn& goOn);
    // Runs `blocks` blocks, one per period, then goes back to waiting.
    void startRealtime(std::chrono::nanoseconds period, long blocks);
    bool realtimeRunning();
    // Waits for the blocks started by startRealtime.
    void finishRealtime();

private:
    void loop();

    Block block;
    ThreadControl control;
    // Written under the lock; read without it while a side spins for the other.
    std::atomic<bool> requested {false};
    std::atomic<bool> done {false};
    bool realtime = false;
    long realtimeLeft = 0;
    bool inBlock = false;
    // The offline request: blocks asked for, the condition to go on, blocks run.
    long batchSize = 1;
    const GoOn* batchGoOn = nullptr;
    long batchRan = 0;
    // Asking thread only: whether the last offline batch ended within the spin.
    bool lastBatchShort = true;
    std::chrono::nanoseconds period {0};
};

} // namespace maxhost
