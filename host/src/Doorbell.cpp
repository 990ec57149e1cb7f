#include "Doorbell.h"

#include <cerrno>
#include <ctime>

namespace maxhost {

Doorbell::Doorbell()
{
    sem_init(&bell, 0, 0);
}

Doorbell::~Doorbell()
{
    sem_destroy(&bell);
}

void Doorbell::ring() noexcept
{
    if (!rung.exchange(true, std::memory_order_acq_rel))
        sem_post(&bell);
}

// The exchange reads the latest ring and what its thread wrote before it.
void Doorbell::answer() noexcept
{
    rung.exchange(false, std::memory_order_acq_rel);
}

void Doorbell::wait() noexcept
{
    while (sem_wait(&bell) != 0 && errno == EINTR) {
    }
    answer();
}

void Doorbell::waitUntil(std::chrono::steady_clock::time_point deadline) noexcept
{
    auto const since = deadline.time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec until {};
    until.tv_sec = static_cast<time_t>(seconds.count());
    until.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    // steady_clock is the monotonic clock on Linux.
    int result;
    while ((result = sem_clockwait(&bell, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        answer();
}

} // namespace maxhost
