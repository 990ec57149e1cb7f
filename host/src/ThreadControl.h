#pragma once

#include "Doorbell.h"
#include "ThreadRole.h"

#include <atomic>
#include <functional>
#include <thread>

namespace maxhost {

// One of the host's own threads and the bell its loop sleeps on. Stopping is
// cooperative: `quit` is raised and the bell rung, then the thread is joined.
// Started and stopped by one thread, the main thread.
struct ThreadControl {
    std::atomic<bool> quit {false};
    Doorbell wake;
    std::thread thread;

    // Runs loop() on a new thread in the given role, unless one runs already.
    void start(ThreadRole role, std::function<void()> loop);
    void stop();
    bool running() const { return thread.joinable(); }
};

} // namespace maxhost
