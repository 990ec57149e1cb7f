#include "concurrency/Thread.h"

#include "common/ConsoleLog.h"
#include "concurrency/ScopedLock.h"

#include <cmath>
#include <exception>

namespace kvx {

namespace {

constexpr double startHandshakeMs = 10000.0;
constexpr double stopPollMs = 5.0;

} // namespace

Thread::Thread(String const& threadName) : name(threadName) {}

Thread::~Thread()
{
    StopThread(Milliseconds(500.0));
}

void Thread::StartThread()
{
    ScopedLock lock(startStopLock);
    exitFlag.store(0);
    if (handle.load() != 0) {
        if (!bodyEnded.load())
            return;
        reclaimEndedThread();
    }
    // A setting left from an earlier failed start must not let the new body
    // past the handshake before its handle is stored.
    startEvent.Wait(Milliseconds(0.0));
    endEvent.Wait(Milliseconds(0.0));
    bodyEnded.store(false);
    uint64_t const created = createPlatformThread(this);
    // The body records its own id: on some platforms a thread's handle and its
    // id are different numbers.
    if (created != 0) {
        handle.store(created);
    } else {
        bodyEnded.store(true);
    }
    startEvent.Signal();
}

bool Thread::StopThread(Milliseconds const& timeout)
{
    ScopedLock lock(startStopLock);
    if (handle.load() == 0)
        return true;
    exitFlag.store(1);
    wakeUpEvent.Signal();
    if (!bodyEnded.load() && threadId.load() == getCurrentThreadId()) {
        // The body asking for its own stop: it cannot end while it waits here.
        return false;
    }
    bool const inTime = waitForBodyToEnd(timeout);
    if (!inTime) {
        ConsoleLog::Print("Thread " + name.Quoted('"') + " did not stop within " + String(timeout.count()) +
                          " ms; waiting for it to end");
        while (!bodyEnded.load())
            endEvent.Wait(Milliseconds(-1.0));
    }
    reclaimEndedThread();
    return inTime;
}

bool Thread::waitForBodyToEnd(Milliseconds const& timeout)
{
    double const ms = timeout.count();
    if (bodyEnded.load() || ms == 0.0)
        return bodyEnded.load();
    if (ms < 0.0 || std::isnan(ms)) {
        while (!bodyEnded.load())
            endEvent.Wait(Milliseconds(-1.0));
        return true;
    }
    // As many 5 ms polls as the time-out holds, truncated to whole polls.
    double const budget = ms >= 2147483647.0 ? 2147483647.0 : std::trunc(ms);
    double const polls = std::trunc(budget / stopPollMs);
    auto const deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              Milliseconds(polls * stopPollMs));
    while (!bodyEnded.load()) {
        auto const now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        endEvent.Wait(std::chrono::duration_cast<Milliseconds>(deadline - now));
    }
    return bodyEnded.load();
}

void Thread::reclaimEndedThread()
{
    joinPlatformThread(handle.load());
    handle.store(0);
    threadId.store(0);
}

void Thread::threadEntryPoint()
{
    threadId.store(getCurrentThreadId());
    if (name.IsNotEmpty())
        setCurrentThreadName(name);
    if (startEvent.Wait(Milliseconds(startHandshakeMs))) {
        try {
            Run();
        } catch (std::exception const& e) {
            ConsoleLog::Print("Thread " + name.Quoted('"') + " ended by an exception: " + String(e.what()));
        } catch (...) {
            ConsoleLog::Print("Thread " + name.Quoted('"') + " ended by an unknown exception");
        }
    }
    threadId.store(0);
    bodyEnded.store(true);
    endEvent.Signal();
}

} // namespace kvx
