/*
 * Checks AudioBuffer, which owns one block with its channels laid out back to back, and
 * AudioBufferReference, which holds channel pointers into memory it does not own. The tests pin
 * down the cleared flag, which Zero sets and GetWritePointer drops. They show that Resize keeps
 * the block in place, so samples are reinterpreted rather than moved. They check the size guard
 * that rejects more than 6 GB, and that a refused resize, whether refused by the guard or by the
 * heap, leaves counts, pointers and samples as they were.
 */
#include "memory/AudioBuffer.h"

#include "LogCapture.h"
#include "SanitizerBuild.h"
#include "common/Exception.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using kvx::AudioBuffer;
using kvx::AudioBufferReference;

namespace {

// Stores 1 + 100 * channel + index, so each value shows where it came from: channel 1, sample 3
// holds 104.
void fillWithIndices(AudioBuffer<float>& buffer)
{
    for (unsigned c = 0; c < buffer.GetNumChannels(); ++c)
        for (uint64_t i = 0; i < buffer.GetNumSamples(); ++i)
            buffer.GetWritePointer(c)[i] = static_cast<float>(1 + c * 100 + i);
}

// Copies one channel using the buffer's current sample count, so it follows any resize.
std::vector<float> channel(AudioBuffer<float> const& buffer, unsigned c)
{
    float const* p = buffer.GetReadPointer(c);
    return std::vector<float>(p, p + buffer.GetNumSamples());
}

// Returns the kvx::Exception message, or an empty string when nothing is thrown. Other exception
// types pass through.
std::string failureOf(std::function<void()> const& action)
{
    try {
        action();
    } catch (kvx::Exception const& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(AudioBuffer, NewBufferIsOneZeroBlockNotYetKnownSilent)
{
    AudioBuffer<float> buffer(2, 4);
    EXPECT_EQ(buffer.GetNumChannels(), 2u);
    EXPECT_EQ(buffer.GetNumSamples(), 4u);
    // Channel 1 starts right after channel 0's four samples, which shows the back-to-back layout.
    EXPECT_EQ(buffer.GetReadPointer(1), buffer.GetReadPointer(0) + 4);
    EXPECT_EQ(channel(buffer, 0), std::vector<float>(4, 0.0f));
    EXPECT_EQ(channel(buffer, 1), std::vector<float>(4, 0.0f));
    // A new block reads as zeros but is not yet flagged as cleared.
    EXPECT_FALSE(buffer.IsCleared());
    EXPECT_TRUE(buffer.isMemoryOwned());

    buffer.Zero();
    EXPECT_TRUE(buffer.IsCleared());
    // Known silent: a second Zero does not touch the samples.
    const_cast<float*>(buffer.GetReadPointer(0))[0] = 9.0f;
    buffer.Zero();
    EXPECT_EQ(buffer.GetReadPointer(0)[0], 9.0f);
    // Only asking for a write pointer, without writing, is enough to drop the cleared flag.
    buffer.GetWritePointer(0);
    EXPECT_FALSE(buffer.IsCleared());
    buffer.Zero();
    EXPECT_EQ(buffer.GetReadPointer(0)[0], 0.0f);

    // With zero samples, each channel pointer is null, and Zero must still be harmless.
    AudioBuffer<double> empty(3, 0);
    EXPECT_EQ(empty.GetNumChannels(), 3u);
    EXPECT_EQ(empty.GetReadPointer(2), nullptr);
    empty.Zero();
}

TEST(AudioBuffer, ResizeKeepsTheBlockInPlace)
{
    AudioBuffer<float> buffer(2, 4);
    fillWithIndices(buffer);
    buffer.Zero();
    buffer.Resize(2, 4);
    // Resizing to the same shape keeps the cleared flag.
    EXPECT_TRUE(buffer.IsCleared());
    fillWithIndices(buffer);

    // An added channel follows the existing samples at offset 8 and starts as zeros.
    buffer.Resize(3, 4);
    EXPECT_EQ(channel(buffer, 0), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(channel(buffer, 1), (std::vector<float>{101, 102, 103, 104}));
    EXPECT_EQ(channel(buffer, 2), std::vector<float>(4, 0.0f));
    EXPECT_EQ(buffer.GetReadPointer(2), buffer.GetReadPointer(0) + 8);
    EXPECT_FALSE(buffer.IsCleared());

    // The block is not repacked. Back at 2x4 and then 2x8, channel 0 covers the first eight
    // floats, which were the old channels 0 and 1, and channel 1 gets fresh zeros.
    buffer.Resize(2, 4);
    buffer.Resize(2, 8);
    EXPECT_EQ(channel(buffer, 0), (std::vector<float>{1, 2, 3, 4, 101, 102, 103, 104}));
    EXPECT_EQ(channel(buffer, 1), std::vector<float>(8, 0.0f));

    buffer.SetNumChannels(1);
    EXPECT_EQ(buffer.GetNumChannels(), 1u);
    buffer.SetNumSamples(2);
    EXPECT_EQ(channel(buffer, 0), (std::vector<float>{1, 2}));
    // Zero samples leaves a null pointer for every channel, even though two channels remain.
    buffer.Resize(2, 0);
    EXPECT_EQ(buffer.GetReadPointer(0), nullptr);
    EXPECT_EQ(buffer.GetReadPointer(1), nullptr);
}

TEST(AudioBuffer, SizeGuardAtSixGigabytes)
{
    using kvx::audioBufferImplementation::ensureReasonableAllocation;
    LogCapture log;
    // 2 x 750000000 floats is exactly 6e9 bytes and is accepted; one more sample per channel is
    // refused.
    EXPECT_NO_THROW(ensureReasonableAllocation(2, 750000000, sizeof(float)));
    std::string const message = failureOf([] { AudioBuffer<float> tooLarge(2, 750000001); });
    EXPECT_EQ(message.rfind("Overly large buffer allocation (2 x 750000001). This would require more than 6", 0), 0u)
        << message;
    EXPECT_NE(message.find(" GB."), std::string::npos);
    EXPECT_NE(log.text().find("[KvxAudioBufferImplementation.cpp:"), std::string::npos);
}

// A resize that cannot get its memory leaves the buffer exactly as it was:
// counts, channel pointers and samples.
TEST(AudioBuffer, ARefusedResizeChangesNothing)
{
    AudioBuffer<float> buffer(2, 4);
    fillWithIndices(buffer);
    float const* before = buffer.GetReadPointer(0);
    LogCapture log;
    // The second shape makes the byte count overflow 64 bits, and it must still be refused rather
    // than wrap to a small size. The message here begins "array", not "buffer" as from the
    // constructor.
    for (auto const& shape : {std::pair<unsigned, unsigned long>{2, 800000000ul}, {4, ~0ul / 2}}) {
        std::string const message = failureOf([&] { buffer.Resize(shape.first, shape.second); });
        EXPECT_EQ(message.rfind("Overly large array allocation (", 0), 0u) << message;
        EXPECT_EQ(buffer.GetNumChannels(), 2u);
        EXPECT_EQ(buffer.GetNumSamples(), 4u);
        EXPECT_EQ(buffer.GetReadPointer(0), before);
        EXPECT_EQ(buffer.GetReadPointer(1), before + 4);
        EXPECT_EQ(channel(buffer, 1), (std::vector<float>{101, 102, 103, 104}));
    }
}

#if !KVX_SANITIZER_BUILD
// The same when the heap itself refuses, in a child process whose address
// space is too small for the new block.
TEST(AudioBuffer, AResizeTheHeapRefusesChangesNothing)
{
    // Forking keeps the address-space limit inside the child. The child reports through its exit
    // status and calls _exit so that the test framework's teardown does not run twice.
    pid_t const child = fork();
    if (child == 0) {
        AudioBuffer<float> buffer(2, 4);
        fillWithIndices(buffer);
        float const* before = buffer.GetReadPointer(0);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The 512 MiB limit keeps the hard maximum. 1.6 GB passes the 6 GB guard, so the heap
        // itself must refuse with "out of memory".
        rlimit const tight{512ul << 20, limit.rlim_max};
        setrlimit(RLIMIT_AS, &tight);
        bool threw = false;
        try {
            buffer.Resize(2, 200000000); // 1.6 GB
        } catch (kvx::Exception const& e) {
            threw = std::string(e.what()) == "out of memory";
        }
        bool const unchanged = buffer.GetNumChannels() == 2 && buffer.GetNumSamples() == 4 &&
                               buffer.GetReadPointer(0) == before && channel(buffer, 1)[3] == 104.0f;
        _exit(threw && unchanged ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The parent passes only if the child exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

TEST(AudioBuffer, AllocatedSize)
{
    // 262144 floats is exactly 1 MiB, and GE leaves room for overhead. A reference owns nothing,
    // so it reports 0.
    AudioBuffer<float> buffer(1, 262144);
    EXPECT_GE(buffer.GetAllocatedSizeInMB(), 1.0);
    AudioBufferReference<float> reference;
    EXPECT_EQ(reference.GetAllocatedSizeInMB(), 0.0);
}

TEST(AudioBufferReference, ChannelsPointIntoForeignMemory)
{
    AudioBufferReference<float> reference;
    EXPECT_FALSE(reference.isMemoryOwned());
    EXPECT_EQ(reference.GetNumChannels(), 0u);
    reference.Resize(2, 3);
    // Resize on a reference adds channel slots whose pointers stay null until they are set.
    EXPECT_EQ(reference.GetReadPointer(1), nullptr);

    // Two channels in unrelated places: zeroing must not touch what lies between.
    std::vector<float> memory(12, 7.0f);
    reference.SetChannelPointer(0, memory.data());
    reference.SetChannelPointer(1, memory.data() + 6);
    // Zero clears each channel's own samples and leaves the gap between them untouched.
    reference.Zero();
    EXPECT_EQ(memory, (std::vector<float>{0, 0, 0, 7, 7, 7, 0, 0, 0, 7, 7, 7}));
    EXPECT_TRUE(reference.IsCleared());

    // Back to back: one fill.
    std::fill(memory.begin(), memory.end(), 7.0f);
    reference.SetChannelPointer(1, memory.data() + 3);
    reference.Zero();
    EXPECT_EQ(memory, (std::vector<float>{0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7}));

    // More channels keep the first pointers; a missing channel is left alone.
    reference.Resize(3, 3);
    EXPECT_EQ(reference.GetReadPointer(0), memory.data());
    // A slot left null is skipped by Zero, which leaves the memory from index 6 onward alone.
    EXPECT_EQ(reference.GetReadPointer(2), nullptr);
    std::fill(memory.begin(), memory.end(), 7.0f);
    reference.Zero();
    EXPECT_EQ(memory, (std::vector<float>{0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7}));
}
