#pragma once

#include "ThreadRole.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace maxhost {

// One of the host's own threads with the lock and signal its loop waits on.
// Stopping is cooperative: `quit` is raised under the lock, then the thread is joined.
struct ThreadControl {
    std::mutex lock;
    std::condition_variable changed;
    bool quit = false;
    std::thread thread;

    // Runs loop() on a new thread in the given role, unless one runs already.
    void start(ThreadRole role, std::function<void()> loop);
    void stop();
};

} // namespace maxhost
