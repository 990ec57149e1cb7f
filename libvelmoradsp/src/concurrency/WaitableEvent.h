#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kvx {

// An auto-reset event: any thread may set it, and one successful Wait consumes
// each setting. Durations are milliseconds; a negative one waits without limit.
class WaitableEvent {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    WaitableEvent() = default;
    WaitableEvent(WaitableEvent const&) = delete;
    WaitableEvent& operator=(WaitableEvent const&) = delete;

    // True when the event was or became set within the time (and clears it).
    // A duration of 0 only polls.
    bool Wait(Milliseconds const& timeout) const;

    // Sets the event and wakes every waiter; the first to return consumes it.
    void Signal() const;
    // The same without ever waiting for the event's lock (the audio thread's
    // way): while another thread holds it, a waiter that was about to sleep
    // may sleep on until its time-out. Only for events waited on with one.
    void SignalWithoutWaiting() const noexcept;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
    mutable std::atomic<bool> signalled{false};
};

} // namespace kvx
