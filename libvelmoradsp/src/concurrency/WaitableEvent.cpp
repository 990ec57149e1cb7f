#include "concurrency/WaitableEvent.h"

#include <cmath>

namespace kvx {

namespace {

// Beyond this a wait is without limit in practice, and the deadline arithmetic
// of the clock could overflow.
constexpr double longestTimedWaitMs = 1.0e12;

} // namespace

bool WaitableEvent::Wait(Milliseconds const& timeout) const
{
    std::unique_lock<std::mutex> lock(mutex);
    double const ms = timeout.count();
    bool const unlimited = ms < 0.0 || std::isnan(ms) || ms > longestTimedWaitMs;
    if (unlimited) {
        condition.wait(lock, [this] { return signalled.load(); });
    } else if (!signalled.load()) {
        auto const deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
        if (!condition.wait_until(lock, deadline, [this] { return signalled.load(); }))
            return false;
    }
    signalled.store(false);
    return true;
}

void WaitableEvent::Signal() const
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        signalled.store(true);
    }
    condition.notify_all();
}

void WaitableEvent::SignalWithoutWaiting() const noexcept
{
    // Taking the lock when it is free closes the gap between a waiter's
    // check of the flag and its wait; when it is busy, the waiter holding it
    // either sees the flag or is already waiting for the notification.
    signalled.store(true);
    if (mutex.try_lock())
        mutex.unlock();
    condition.notify_all();
}

} // namespace kvx
