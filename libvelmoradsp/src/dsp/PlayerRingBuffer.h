#pragma once

#include "containers/Vector.h"
#include "memory/AudioBuffer.h"
#include "memory/ZeroedSampleBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace kvx {

// The frames of a sound file on their way from the disk to the audio thread:
// one float ring per channel, a read index, a write index and an explicit count
// of the frames held. One thread writes (the player's disk side), one thread
// reads (the audio side); the count, published after the frames are written and
// lowered after they are copied out, tells each side which part of the ring is
// its own. Indices alone cannot tell a full ring from an empty one, and a side
// that took the indices for the truth would play frames of the previous lap.
class PlayerRingBuffer {
public:
    // Throws the buffer's exception when the memory is refused.
    PlayerRingBuffer(unsigned int numChannels, uint64_t capacity);

    PlayerRingBuffer(PlayerRingBuffer const&) = delete;
    PlayerRingBuffer& operator=(PlayerRingBuffer const&) = delete;

    uint64_t GetCapacity() const noexcept { return capacity; }
    unsigned int GetNumChannels() const noexcept { return samples.GetNumChannels(); }

    // The operations below up to Write run while neither side does (the
    // player holds both of its locks).

    // Adds zeroed channels up to the count; never removes any. A refused
    // allocation throws and leaves the ring as it was, contents included.
    void GrowToChannels(unsigned int numChannels);
    // Forgets every frame held.
    void Reset() noexcept;
    // Makes the frames from ring index 0 up to the write index playable again.
    // They are the frames last written only while the ring has not wrapped
    // since the last Reset: the caller checks HasWrapped first.
    void RewindToStart() noexcept;
    bool HasWrapped() const noexcept { return wrapped; }
    // An empty ring goes on from index 0, so that a side that drains it
    // before every write keeps writing the same few pages instead of new
    // ones all around the ring. Counts as a wrap.
    void RestartIfEmpty() noexcept;
    uint64_t GetWriteIndex() const noexcept { return writeIndex; }

    // Either side.
    uint64_t GetNumHeldFrames() const noexcept { return held.load(std::memory_order_acquire); }
    uint64_t GetNumFreeFrames() const noexcept { return capacity - GetNumHeldFrames(); }
    // Percent of the capacity held, 0 to 100.
    double GetFillLevel() const noexcept;

    // Disk side: writes up to numFrames frames (never more than are free) from
    // the write index on, in one piece or, across the end of the ring, two.
    // fill(ring, firstRingFrame, numFrames) writes one piece and answers
    // whether it succeeded; a failed piece is zeroed, so that it cannot sound
    // like frames of an earlier lap. The frames count as held either way.
    // Returns the number of frames written and sets ok to false when a piece failed.
    template <typename FillPiece>
    uint64_t Write(uint64_t numFrames, FillPiece&& fill, bool& ok);

    // Disk side, while the audio side leaves the held frames alone: writes
    // them again in place, in one piece or two, as Write writes new ones.
    template <typename FillPiece>
    void Rewrite(FillPiece&& fill, bool& ok);

    // Audio side: copies up to numFrames held frames from the read index into
    // the destinations, one per ring channel from channel 0 (null ones are
    // skipped), and releases them. Returns the number of frames copied.
    uint64_t Read(float* const* destinations, unsigned int numDestinations, uint64_t numFrames) noexcept;
    // Audio side: releases up to numFrames held frames without copying them.
    // Returns the number of frames released.
    uint64_t Release(uint64_t numFrames) noexcept;

    // A channel's memory, for whoever owns the frames in question.
    float* GetChannel(unsigned int channel) noexcept { return samples.GetWritePointer(channel); }

private:
    void zero(uint64_t firstFrame, uint64_t numFrames) noexcept;
    // Writes count frames from ring index first on through fill, zeroing a failed piece.
    template <typename FillPiece>
    void fillPieces(uint64_t first, uint64_t count, FillPiece& fill, bool& ok);
    // Points channels first up to numChannels into one new block of their own.
    void addChannels(unsigned int first, unsigned int numChannels);

    // Frames are always written before they are read, so the ring's memory
    // is left for the system to zero as it is first written: a ring of many
    // channels is hundreds of megabytes, and filling it with zeros up front
    // took longer than playing a short file. Channels added later get a
    // block of their own, and the ones before stay where they are.
    Vector<ZeroedSampleBlock> blocks;
    AudioBufferReference<float> samples;
    uint64_t const capacity;
    uint64_t readIndex = 0;
    uint64_t writeIndex = 0;
    bool wrapped = false;
    std::atomic<uint64_t> held{0};
};

template <typename FillPiece>
void PlayerRingBuffer::fillPieces(uint64_t first, uint64_t count, FillPiece& fill, bool& ok)
{
    for (uint64_t done = 0; done < count;) {
        uint64_t const at = (first + done) % capacity;
        uint64_t const piece = std::min(count - done, capacity - at);
        if (!fill(static_cast<AudioBufferBase<float>&>(samples), at, piece)) {
            ok = false;
            zero(at, piece);
        }
        done += piece;
    }
}

template <typename FillPiece>
uint64_t PlayerRingBuffer::Write(uint64_t numFrames, FillPiece&& fill, bool& ok)
{
    uint64_t const count = std::min(numFrames, GetNumFreeFrames());
    fillPieces(writeIndex, count, fill, ok);
    if (count > 0 && writeIndex + count >= capacity)
        wrapped = true;
    writeIndex = (writeIndex + count) % capacity;
    held.fetch_add(count, std::memory_order_acq_rel);
    return count;
}

template <typename FillPiece>
void PlayerRingBuffer::Rewrite(FillPiece&& fill, bool& ok)
{
    uint64_t const count = GetNumHeldFrames();
    fillPieces(writeIndex + capacity - count, count, fill, ok);
}

} // namespace kvx
