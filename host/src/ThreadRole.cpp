/*
 * Keeps each thread's role in a thread-local that starts as Other, and answers the C systhread
 * queries by comparing it.
 */
#include "ThreadRole.h"

#include "ext_systhread.h"

namespace maxhost {

namespace {
thread_local ThreadRole role = ThreadRole::Other;
}

ThreadRole currentThreadRole()
{
    return role;
}

void setCurrentThreadRole(ThreadRole r)
{
    role = r;
}

// Any role not listed here is named other.
const char* threadRoleName(ThreadRole r)
{
    switch (r) {
    case ThreadRole::Main:
        return "main";
    case ThreadRole::Scheduler:
        return "scheduler";
    case ThreadRole::Audio:
        return "audio";
    default:
        return "other";
    }
}

} // namespace maxhost

extern "C" {

short systhread_ismainthread(void)
{
    // Only the caller's own role counts, so a thread never set to Main is not the main thread.
    return maxhost::currentThreadRole() == maxhost::ThreadRole::Main;
}

short systhread_istimerthread(void)
{
    return maxhost::currentThreadRole() == maxhost::ThreadRole::Scheduler;
}

short systhread_isaudiothread(void)
{
    return maxhost::currentThreadRole() == maxhost::ThreadRole::Audio;
}

} // extern "C"
