#pragma once

#include "ThreadControl.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace maxhost {

// The audio thread. Offline, it runs one block when asked and the asking
// thread waits for it; in real time it runs blocks on its own, each at the
// wall-clock time its place in the stream calls for.
class AudioThread {
public:
    using Block = std::function<void()>;

    explicit AudioThread(Block block);
    ~AudioThread();

    void start();
    void stop();

    void runOne();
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
    std::chrono::nanoseconds period {0};
};

} // namespace maxhost
