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
    if (thread.joinable())
        return;
    quit.store(false);
    thread = std::thread([role, loop = std::move(loop)] {
        setCurrentThreadRole(role);
        pthread_setname_np(pthread_self(), threadName(role));
        loop();
    });
}

void ThreadControl::stop()
{
    if (!thread.joinable())
        return;
    quit.store(true);
    wake.ring();
    thread.join();
}

} // namespace maxhost
