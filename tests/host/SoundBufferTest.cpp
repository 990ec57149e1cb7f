/*
 * Tests SoundBuffer's lock protocol. A change waits until every holder unlocks, and any lock taken
 * while it waits gets null. An empty buffer gives null from lock and leaves the user count at
 * zero.
 */
#include "SoundBuffer.h"

#include <gtest/gtest.h>

#include <thread>

using maxhost::SoundBuffer;

namespace {

TEST(SoundBuffer, AChangeWaitsForLockersAndTurnsNewOnesAway)
{
    SoundBuffer buffer;
    buffer.samples = {1, 2};
    float* held = buffer.lock();
    ASSERT_NE(held, nullptr);
    // The changer blocks inside change until the lock taken above is released.
    std::thread changer([&] { buffer.change([](SoundBuffer& b) { b.samples = {3, 4, 5}; }); });
    // The spin makes sure the lock below is tried while the change is waiting, not before it
    // starts.
    while (!buffer.changing.load())
        std::this_thread::yield();
    EXPECT_EQ(buffer.lock(), nullptr) << "a lock during a change gets nothing";
    EXPECT_EQ(held[1], 2.0f) << "the holder's samples stay while it holds them";
    // Releasing the only holder lets change run; join waits for it to finish before the new
    // samples are read.
    buffer.unlock();
    changer.join();
    float* after = buffer.lock();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after[2], 5.0f);
    buffer.unlock();
}

TEST(SoundBuffer, AnEmptyBufferHasNoSamplesToLock)
{
    SoundBuffer buffer;
    EXPECT_EQ(buffer.lock(), nullptr);
    EXPECT_EQ(buffer.users.load(), 0);
}

} // namespace
