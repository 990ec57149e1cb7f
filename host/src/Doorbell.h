#pragma once

#include <atomic>
#include <chrono>

#include <semaphore.h>

namespace maxhost {

// Wakes one thread that sleeps on it. ring() may be called from any thread,
// the audio thread included: it takes no lock and allocates nothing (an
// atomic exchange, and a system call only when the bell was not already
// ringing). A ring while nobody sleeps is kept, so that a sleeper who checks
// its condition, then sleeps, never misses a change made in between; rings
// made before one wake-up count as one.
class Doorbell {
public:
    Doorbell();
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    void ring() noexcept;
    // Returns when the bell rang since the last return; otherwise sleeps
    // until it rings.
    void wait() noexcept;
    // The same, giving up at the deadline.
    void waitUntil(std::chrono::steady_clock::time_point deadline) noexcept;

private:
    void answer() noexcept;

    std::atomic<bool> rung {false};
    sem_t bell;
};

} // namespace maxhost
