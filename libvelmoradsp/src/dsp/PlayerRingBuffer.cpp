#include "dsp/PlayerRingBuffer.h"

#include "math/Array.h"
#include "memory/KvxAudioBufferImplementation.h"

namespace kvx {

PlayerRingBuffer::PlayerRingBuffer(unsigned int numChannels, uint64_t ringCapacity)
    : samples(numChannels, static_cast<unsigned long>(ringCapacity)), capacity(ringCapacity)
{
}

void PlayerRingBuffer::GrowToChannels(unsigned int numChannels)
{
    unsigned int const previous = samples.GetNumChannels();
    if (numChannels <= previous)
        return;
    // The buffer's own guard first, for an error that names the channels and
    // frames. The resize keeps the existing channels where they are (the frame
    // count does not change) and fails without touching them.
    audioBufferImplementation::ensureReasonableAllocation(numChannels, capacity, sizeof(float));
    samples.Resize(numChannels, static_cast<unsigned long>(capacity));
    for (unsigned int c = previous; c < numChannels; ++c)
        Array::Fill(samples.GetWritePointer(c), 0.0f, static_cast<unsigned long>(capacity));
}

void PlayerRingBuffer::Reset() noexcept
{
    readIndex = 0;
    writeIndex = 0;
    wrapped = false;
    held.store(0, std::memory_order_release);
}

void PlayerRingBuffer::RewindToStart() noexcept
{
    readIndex = 0;
    held.store(writeIndex, std::memory_order_release);
}

double PlayerRingBuffer::GetFillLevel() const noexcept
{
    double const level = static_cast<double>(GetNumHeldFrames()) * 100.0 / static_cast<double>(capacity);
    return level < 100.0 ? level : 100.0;
}

// Audio thread.
uint64_t PlayerRingBuffer::Read(float* const* destinations, unsigned int numDestinations, uint64_t numFrames) noexcept
{
    unsigned int const numCopied = std::min(numDestinations, samples.GetNumChannels());
    uint64_t const count = std::min(numFrames, GetNumHeldFrames());
    for (uint64_t done = 0; done < count;) {
        uint64_t const piece = std::min(count - done, capacity - readIndex);
        for (unsigned int c = 0; c < numCopied; ++c)
            if (destinations[c] != nullptr)
                Array::Mul(destinations[c] + done, samples.GetReadPointer(c) + readIndex, 1.0f,
                           static_cast<unsigned long>(piece));
        done += piece;
        readIndex += piece;
        if (readIndex == capacity)
            readIndex = 0;
    }
    held.fetch_sub(count, std::memory_order_acq_rel);
    return count;
}

void PlayerRingBuffer::zero(uint64_t firstFrame, uint64_t numFrames) noexcept
{
    for (unsigned int c = 0; c < samples.GetNumChannels(); ++c)
        Array::Fill(samples.GetWritePointer(c) + firstFrame, 0.0f, static_cast<unsigned long>(numFrames));
}

} // namespace kvx
