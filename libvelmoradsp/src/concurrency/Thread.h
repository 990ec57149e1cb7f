#pragma once

#include "common/String.h"
#include "concurrency/CriticalSection.h"
#include "concurrency/WaitableEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kvx {

// A named worker thread; a subclass supplies the body in Run(). The body waits
// for a start handshake, so the owner has recorded the thread before Run()
// begins. Stopping is cooperative: the owner sets the exit flag and wakes the
// body, which polls ThreadShouldExit() and returns. A thread is never killed,
// since a cancelled body could leave a lock of its owner or of the heap held for
// good; one that overruns its time-out is reported in the log and waited for.
//
// A subclass whose Run() uses its own members must stop the thread in its own
// destructor: by the time ~Thread runs, those members are gone.
class Thread {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    explicit Thread(String const& name);
    virtual ~Thread();

    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    virtual void Run() = 0;

    // Clears the exit flag; starts the thread unless it runs already.
    void StartThread();

    // Asks the body to end and waits for it. True when it was not running or
    // ended within the time-out; false when it overran (it has still ended, and
    // been joined, when this returns). 0 does not wait before declaring the
    // thread late; a negative or NaN time-out waits without limit.
    bool StopThread(Milliseconds const& timeout);

    // Sets the exit flag without waking the body.
    void SignalThreadShouldExit() noexcept { exitFlag.store(1); }
    bool ThreadShouldExit() const noexcept { return exitFlag.load() != 0; }

    // True from a successful start until the body has returned.
    bool IsThreadRunning() const noexcept { return handle.load() != 0 && !bodyEnded.load(); }

    String const& GetThreadName() const noexcept { return name; }

    // Wakes a body waiting in Wait.
    void Notify() const { wakeUpEvent.Signal(); }
    // For the audio thread: never waits, and may leave a body that was about
    // to sleep asleep until its Wait times out.
    void NotifyWithoutWaiting() const noexcept { wakeUpEvent.SignalWithoutWaiting(); }
    bool Wait(Milliseconds const& timeout) const { return wakeUpEvent.Wait(timeout); }

    // Suspends the calling thread for the whole milliseconds of the duration.
    static void Sleep(Milliseconds const& duration);

private:
    friend class ThreadHelper;

    void threadEntryPoint();
    bool waitForBodyToEnd(Milliseconds const& timeout);
    void reclaimEndedThread();

    // Platform operations.
    static uint64_t createPlatformThread(Thread* thread);
    static void joinPlatformThread(uint64_t handle);
    static uint64_t getCurrentThreadId();
    static void setCurrentThreadName(String const& name);

    String name;
    std::atomic<uint64_t> handle{0};
    CriticalSection startStopLock;
    WaitableEvent startEvent;
    WaitableEvent wakeUpEvent;
    std::atomic<uint64_t> threadId{0};
    std::atomic<int32_t> exitFlag{0};
    // The body's end, which the owner waits for before it joins.
    std::atomic<bool> bodyEnded{true};
    WaitableEvent endEvent;
};

} // namespace kvx
