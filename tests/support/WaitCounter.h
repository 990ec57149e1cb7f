#pragma once

namespace testing_support {

// Counts the times the calling thread waits while it is alive: a mutex or a
// read-write lock that another thread holds when this one asks for it, and
// every wait on a condition variable. Taking a free lock is no wait, but it
// is a lock taken: locks() counts every mutex and exclusive read-write lock
// asked for by a call that would wait for it (a try is none). A shared read
// lock waits only for a writer, which count() shows. Under the sanitizers,
// which own these calls, nothing is counted.
class WaitCounter {
public:
    WaitCounter() noexcept;
    ~WaitCounter();
    WaitCounter(WaitCounter const&) = delete;
    WaitCounter& operator=(WaitCounter const&) = delete;

    long count() const noexcept { return waits; }
    long locks() const noexcept { return locksTaken; }

private:
    friend struct WaitCounterAccess;
    long waits = 0;
    long locksTaken = 0;
    WaitCounter* previous;
};

} // namespace testing_support
