#include "ThreadControl.h"

namespace maxhost {

void ThreadControl::start(ThreadRole role, std::function<void()> loop)
{
    std::lock_guard guard(lock);
    if (thread.joinable())
        return;
    quit = false;
    thread = std::thread([role, loop = std::move(loop)] {
        setCurrentThreadRole(role);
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
