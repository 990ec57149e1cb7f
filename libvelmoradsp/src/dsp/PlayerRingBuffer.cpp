/*
 * A multichannel ring of float frames whose channels point into zeroed blocks kept in blocks, so
 * adding channels never moves the samples already held. The read side advances readIndex and
 * lowers the atomic held count. Reset, RewindToStart and RestartIfEmpty move both indices and the
 * wrapped flag.
 */
#include "dsp/PlayerRingBuffer.h"

#include "math/Array.h"
#include "memory/KvxAudioBufferImplementation.h"

#include <utility>

namespace kvx {

PlayerRingBuffer::PlayerRingBuffer(unsigned int numChannels, uint64_t ringCapacity) : capacity(ringCapacity)
{
    addChannels(0, numChannels);
}

void PlayerRingBuffer::GrowToChannels(unsigned int numChannels)
{
    unsigned int const previous = samples.GetNumChannels();
    if (numChannels <= previous)
        return;
    addChannels(previous, numChannels);
}

// Everything that can fail comes before the first change, so a refusal leaves
// the ring as it was.
void PlayerRingBuffer::addChannels(unsigned int first, unsigned int numChannels)
{
    // The buffer's own guard first, for an error that names the channels and frames.
    audioBufferImplementation::ensureReasonableAllocation(numChannels, capacity, sizeof(float));
    // Only the added channels are allocated: growing from 2 to 5 channels at capacity 1000
    // allocates 3000 floats.
    ZeroedSampleBlock block(static_cast<uint64_t>(numChannels - first) * capacity);
    // Reserving first means EmplaceBack cannot fail once samples has been resized.
    blocks.Reserve(blocks.Size() + 1);
    samples.Resize(numChannels, static_cast<unsigned long>(capacity));
    float* const start = block.Data();
    blocks.EmplaceBack(std::move(block));
    // Added channel c points at start plus (c - first) times capacity.
    for (unsigned int c = first; c < numChannels; ++c)
        samples.SetChannelPointer(c, start + static_cast<uint64_t>(c - first) * capacity);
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
    // Everything from index 0 up to the write index becomes readable again; wrapped is left as it
    // was.
    held.store(writeIndex, std::memory_order_release);
}

void PlayerRingBuffer::RestartIfEmpty() noexcept
{
    // Does nothing while frames remain or when both indices are already 0. Otherwise it returns
    // both indices to 0 and sets wrapped, so the disk side does not keep the old memory as frames
    // read from index 0.
    if (GetNumHeldFrames() != 0 || (readIndex == 0 && writeIndex == 0))
        return;
    readIndex = 0;
    writeIndex = 0;
    wrapped = true;
}

double PlayerRingBuffer::GetFillLevel() const noexcept
{
    double const level = static_cast<double>(GetNumHeldFrames()) * 100.0 / static_cast<double>(capacity);
    // 2048 frames held of 8192 give 25; the result never exceeds 100.
    return level < 100.0 ? level : 100.0;
}

// Audio thread.
uint64_t PlayerRingBuffer::Read(float* const* destinations, unsigned int numDestinations, uint64_t numFrames) noexcept
{
    unsigned int const numCopied = std::min(numDestinations, samples.GetNumChannels());
    uint64_t const count = std::min(numFrames, GetNumHeldFrames());
    for (uint64_t done = 0; done < count;) {
        // A piece stops at the end of the memory: readIndex 7000, capacity 8192 and 2000 frames
        // give 1192 frames, then 808 from index 0.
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
    // Held drops only after the copy, so the writer never reuses frames that are still being read.
    held.fetch_sub(count, std::memory_order_acq_rel);
    return count;
}

uint64_t PlayerRingBuffer::Release(uint64_t numFrames) noexcept
{
    uint64_t const count = std::min(numFrames, GetNumHeldFrames());
    // Frames are skipped without a copy, and the modulo wraps readIndex.
    readIndex = (readIndex + count) % capacity;
    held.fetch_sub(count, std::memory_order_acq_rel);
    return count;
}

void PlayerRingBuffer::zero(uint64_t firstFrame, uint64_t numFrames) noexcept
{
    // Clears every channel from firstFrame on; the range must lie inside the capacity.
    for (unsigned int c = 0; c < samples.GetNumChannels(); ++c)
        Array::Fill(samples.GetWritePointer(c) + firstFrame, 0.0f, static_cast<unsigned long>(numFrames));
}

} // namespace kvx
