/*
 * Checks WaitableEvent's rules. A zero limit only polls, -1 waits without bound, a setting does
 * not accumulate, and each setting is consumed by exactly one Wait that returns true, even when
 * several threads are waiting.
 */
#include "concurrency/WaitableEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kvx::WaitableEvent;
using Ms = WaitableEvent::Milliseconds;

TEST(WaitableEvent, ZeroPollsAndASettingIsConsumedOnce)
{
    WaitableEvent event;
    EXPECT_FALSE(event.Wait(Ms(0)));
    event.Signal();
    // Signalling twice leaves one setting, so only the first poll below succeeds.
    event.Signal();
    EXPECT_TRUE(event.Wait(Ms(0)));
    EXPECT_FALSE(event.Wait(Ms(0)));
    // A 1 ms limit expires and returns false once the setting is gone.
    EXPECT_FALSE(event.Wait(Ms(1)));
}

TEST(WaitableEvent, UnlimitedWaitReturnsOnlyOnceSet)
{
    WaitableEvent event, waiting;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        // waiting tells the main thread that the waiter has reached its Wait, so the next check is
        // made before any Signal.
        waiting.Signal();
        EXPECT_TRUE(event.Wait(Ms(-1)));
        returned = true;
    });
    ASSERT_TRUE(waiting.Wait(Ms(-1)));
    EXPECT_FALSE(returned.load());
    event.Signal();
    waiter.join();
    EXPECT_TRUE(returned.load());
    // The waiter's Wait consumed the setting, so nothing is left to poll.
    EXPECT_FALSE(event.Wait(Ms(0)));
}

TEST(WaitableEvent, EachSettingReleasesOneOfSeveralWaiters)
{
    WaitableEvent event, done;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.Wait(Ms(-1));
            ++released;
            done.Signal();
        });
    // Each round signals once and waits for the one release it causes. released then grows by
    // exactly one: 1, then 2, then 3.
    for (int expected = 1; expected <= 3; ++expected) {
        event.Signal();
        ASSERT_TRUE(done.Wait(Ms(-1)));
        // The setting was consumed by the one waiter that returned.
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& waiter : waiters)
        waiter.join();
}
