/*
 * Tests PlayerRingBuffer, a multichannel frame ring. Write hands a callback the buffer, the start
 * index and the length of each contiguous piece it fills, and Read copies held frames into
 * per-channel destinations and releases them. writeNumbered tags every sample with frame + 1000 ×
 * channel, so a read shows exactly which frame and channel arrived. readTwo prefills its output
 * with -1, so samples a read left alone stay visible. The cases cover wrapping, full and empty
 * rings, under-runs, null destinations, failed pieces, rewind and reset, channel growth, and
 * restarting an empty ring.
 */
#include "dsp/PlayerRingBuffer.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using kvx::AudioBufferBase;
using kvx::PlayerRingBuffer;

namespace {

// Writes frames numbered from first on: the sample of frame f in channel c is f + 1000 c.
uint64_t writeNumbered(PlayerRingBuffer& ring, uint64_t count, uint64_t first, bool failing = false)
{
    // ok starts true, and the test expects Write to leave it false exactly when the callback
    // returns false.
    bool ok = true;
    uint64_t frame = first;
    uint64_t const written = ring.Write(
        count,
        [&](AudioBufferBase<float>& samples, uint64_t at, uint64_t n) {
            // frame is shared by all calls, so a write split at the ring's end still numbers its
            // frames without a gap; at is the piece's start in the ring's storage.
            for (uint64_t i = 0; i < n; ++i, ++frame)
                for (unsigned int c = 0; c < samples.GetNumChannels(); ++c)
                    samples.GetWritePointer(c)[at + i] = static_cast<float>(frame + 1000 * c);
            return !failing;
        },
        ok);
    EXPECT_EQ(ok, !failing);
    return written;
}

// Reads into two channels prefilled with -1, so that untouched samples show.
std::vector<std::vector<float>> readTwo(PlayerRingBuffer& ring, uint64_t count, uint64_t* read = nullptr)
{
    std::vector<std::vector<float>> out(2, std::vector<float>(count, -1.0f));
    float* destinations[] = {out[0].data(), out[1].data()};
    uint64_t const n = ring.Read(destinations, 2, count);
    if (read != nullptr)
        *read = n;
    return out;
}

} // namespace

TEST(PlayerRingBuffer, CountsWhatItHoldsAcrossTheEndOfTheRing)
{
    PlayerRingBuffer ring(2, 10);
    EXPECT_EQ(writeNumbered(ring, 8, 0), 8u);
    uint64_t read = 0;
    auto out = readTwo(ring, 6, &read);
    EXPECT_EQ(read, 6u);
    // Frame 5 in channel 1 is 5 + 1000 = 1005.
    EXPECT_EQ(out[1][5], 1005.0f);

    // 8 frames asked, 8 free: 2 to the end of the ring, 6 from its start.
    EXPECT_EQ(writeNumbered(ring, 8, 8), 8u);
    EXPECT_TRUE(ring.HasWrapped());
    EXPECT_EQ(ring.GetNumHeldFrames(), 10u);
    // All 10 of 10 frames are held, so the fill level is 100 percent.
    EXPECT_EQ(ring.GetFillLevel(), 100.0);
    EXPECT_EQ(writeNumbered(ring, 5, 16), 0u) << "a full ring takes nothing";

    // The 2 unread frames 6 and 7 come first, then 8 to 15, so the read gives frames 6 through 15
    // in order.
    out = readTwo(ring, 10, &read);
    ASSERT_EQ(read, 10u);
    for (uint64_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[0][i], static_cast<float>(6 + i));
        EXPECT_EQ(out[1][i], static_cast<float>(1006 + i));
    }
}

// The faults of a ring judged by its indices alone: read empty, it looked full
// and played the previous lap again.
TEST(PlayerRingBuffer, AnEmptiedRingIsEmptyAndNeverReplaysAnEarlierLap)
{
    PlayerRingBuffer ring(2, 10);
    writeNumbered(ring, 10, 0);
    uint64_t read = 0;
    readTwo(ring, 10, &read);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(ring.GetNumHeldFrames(), 0u);
    EXPECT_EQ(ring.GetFillLevel(), 0.0) << "read and write index are equal, and the ring is empty";

    // An under-run: 3 frames arrive, a block of 8 is asked for.
    writeNumbered(ring, 3, 10);
    auto const out = readTwo(ring, 8, &read);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(out[0][2], 12.0f);
    for (uint64_t i = 3; i < 8; ++i)
        EXPECT_EQ(out[0][i], -1.0f) << "frame " << i << " of the earlier lap was handed out";
    EXPECT_EQ(ring.GetFillLevel(), 0.0);
}

TEST(PlayerRingBuffer, SkipsNullDestinationsAndFewerChannels)
{
    PlayerRingBuffer ring(3, 16);
    writeNumbered(ring, 4, 0);
    std::vector<float> only(4, -1.0f);
    // The ring has three channels but only two destinations are given, and the first is null:
    // channel 0 is skipped, channel 1 gets 1000 + f, and channel 2 is never asked for.
    float* destinations[] = {nullptr, only.data()};
    EXPECT_EQ(ring.Read(destinations, 2, 4), 4u);
    EXPECT_EQ(only, (std::vector<float>{1000.0f, 1001.0f, 1002.0f, 1003.0f}));
    EXPECT_EQ(ring.GetNumHeldFrames(), 0u) << "frames are released whatever was copied";
}

TEST(PlayerRingBuffer, AFailedPieceIsSilenceNotOldFrames)
{
    PlayerRingBuffer ring(2, 8);
    // Filling and draining leaves frames 0 to 7 in the storage; the failing write that follows
    // must not expose them.
    writeNumbered(ring, 8, 0);
    readTwo(ring, 8);
    // The 4 frames count as written even though the callback failed; only ok reports the failure.
    EXPECT_EQ(writeNumbered(ring, 4, 100, true), 4u);
    auto const out = readTwo(ring, 4);
    EXPECT_EQ(out[0], std::vector<float>(4, 0.0f));
    EXPECT_EQ(out[1], std::vector<float>(4, 0.0f));
}

TEST(PlayerRingBuffer, RewindReplaysWhatWasWrittenSinceTheReset)
{
    PlayerRingBuffer ring(1, 32);
    writeNumbered(ring, 12, 0);
    std::vector<float> out(12);
    float* destination[] = {out.data()};
    ring.Read(destination, 1, 5);
    // RewindToStart makes all 12 frames since the last reset readable again, including the 5
    // already read.
    ring.RewindToStart();
    EXPECT_EQ(ring.GetNumHeldFrames(), 12u);
    ring.Read(destination, 1, 12);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[11], 11.0f);

    ring.Reset();
    EXPECT_EQ(ring.GetNumHeldFrames(), 0u);
    EXPECT_EQ(ring.GetWriteIndex(), 0u);
    EXPECT_FALSE(ring.HasWrapped());
}

TEST(PlayerRingBuffer, GrowsItsChannelsKeepingTheirFramesOrRefusesAndStaysAsItWas)
{
    LogCapture quiet;
    PlayerRingBuffer ring(1, 1000);
    writeNumbered(ring, 10, 0);
    // Growing from 1 to 3 channels keeps channel 0's 10 frames; the new channels read as zeros.
    ring.GrowToChannels(3);
    ASSERT_EQ(ring.GetNumChannels(), 3u);
    std::vector<std::vector<float>> out(3, std::vector<float>(10, -1.0f));
    float* destinations[] = {out[0].data(), out[1].data(), out[2].data()};
    ring.Read(destinations, 3, 10);
    EXPECT_EQ(out[0][9], 9.0f);
    EXPECT_EQ(out[2], std::vector<float>(10, 0.0f)) << "new channels are silent";

    ring.GrowToChannels(2);
    EXPECT_EQ(ring.GetNumChannels(), 3u) << "a ring never shrinks";

    // Frames 50 to 53: channel 0 gets 50 to 53 and channel 1 gets 1050 to 1053.
    writeNumbered(ring, 4, 50);
    // Two million channels of 1000 floats are 8 GB: the containers' guard refuses.
    EXPECT_THROW(ring.GrowToChannels(2000000), std::exception);
    EXPECT_EQ(ring.GetNumChannels(), 3u);
    // The refused growth left the frames and the read position alone, so the fourth frame reads 53
    // in channel 0 and 1053 in channel 1.
    ring.Read(destinations, 3, 4);
    EXPECT_EQ(out[0][3], 53.0f);
    EXPECT_EQ(out[1][3], 1053.0f);
}

// Large enough for memory of its own from the system, zero until written.
TEST(PlayerRingBuffer, AnEmptiedRingRestartsAtItsStartAndOnlyThen)
{
    PlayerRingBuffer ring(2, 192000);
    writeNumbered(ring, 100, 0);
    ring.RestartIfEmpty();
    EXPECT_EQ(ring.GetWriteIndex(), 100u) << "frames held: nothing moves";
    EXPECT_FALSE(ring.HasWrapped());

    readTwo(ring, 100);
    // After all 100 frames are read the ring is empty, so this time the write index goes back to
    // 0.
    ring.RestartIfEmpty();
    EXPECT_EQ(ring.GetWriteIndex(), 0u);
    EXPECT_TRUE(ring.HasWrapped()) << "index 0 no longer holds the first frames written";
    // Frames 500 to 507 go to indices 0 to 7; channel 1's last frame is 507 + 1000 = 1507.
    writeNumbered(ring, 8, 500);
    uint64_t read = 0;
    auto const again = readTwo(ring, 8, &read);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(again[0][0], 500.0f);
    EXPECT_EQ(again[1][7], 1507.0f);

    // Frames never written read as silence.
    PlayerRingBuffer fresh(2, 192000);
    bool ok = true;
    // The callback writes nothing but reports success, so all 192000 frames count as held while
    // the storage still holds zeros.
    fresh.Write(192000, [](AudioBufferBase<float>&, uint64_t, uint64_t) { return true; }, ok);
    auto const silent = readTwo(fresh, 192000);
    EXPECT_EQ(silent[0], std::vector<float>(192000, 0.0f));
    EXPECT_EQ(silent[1], std::vector<float>(192000, 0.0f));
}
