#pragma once

namespace testing_support {

// Counts the times the calling thread waits while it is alive: a mutex or a
// read-write lock that another thread holds when this one asks for it, and
// every wait on a condition variable. Taking a free lock is no wait. Under
// the sanitizers, which own these calls, nothing is counted.
class WaitCounter {
public:
    WaitCounter() noexcept;
    ~WaitCounter();
    WaitCounter(WaitCounter const&) = delete;
    WaitCounter& operator=(WaitCounter const&) = delete;

    long count() const noexcept { return waits; }

private:
    long waits = 0;
    long* previous;
};

} // namespace testing_support
