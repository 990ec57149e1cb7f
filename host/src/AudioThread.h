#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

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
    void startRealtime(std::chrono::nanoseconds period);
    void stopRealtime();

private:
    void loop();

    Block block;
    std::mutex lock;
    std::condition_variable changed;
    bool quit = false;
    bool requested = false;
    bool done = false;
    bool realtime = false;
    bool inBlock = false;
    std::chrono::nanoseconds period {0};
    std::thread thread;
};

} // namespace maxhost
