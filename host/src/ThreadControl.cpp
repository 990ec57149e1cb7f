#include "ThreadControl.h"

#include <pthread.h>

namespace maxhost {

namespace {

// The name a debugger, top -H and the call counter of the tests show; at
// most 15 characters.
const char* threadName(ThreadRole role)
{
    switch (role) {
    case ThreadRole::Audio:
        return "maxhost audio";
    case ThreadRole::Scheduler:
        return "maxhost sched";
    default:
        return "maxhost";
    }
}

} // namespace

void ThreadControl::start(ThreadRole role, std::function<void()> loop)
{
    std::lock_guard guard(lock);
    if (thread.joinable())
        return;
    quit = false;
    thread = std::thread([role, loop = std::move(loop)] {
        setCurrentThreadRole(role);
        pthread_setname_np(pthread_self(), threadName(role));
        loop();
    });
}

void ThreadControl::stop()
{
    {
        std::lock_guard guard(lock);
        if (!thread.joinable())
            return;
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

} // namespace maxhost
