#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace maxhost {

// The samples of the signal outlets of the blocks the audio thread ran, on
// their way to the main thread: a ring of blocks of one size, made when the
// DSP chain is compiled. The audio thread writes a block into it and the main
// thread reads them out, without a lock; one thread writes, one reads.
class SignalCapture {
public:
    // The samples of one block: frames, channel after channel, object after object.
    SignalCapture(std::size_t samplesPerBlock, std::size_t blocks);

    std::size_t samplesPerBlock() const noexcept { return blockSize; }

    // Audio thread: the room of the next block, null when the ring is full;
    // commit() hands it over.
    double* room() noexcept;
    void commit(std::int64_t firstFrame) noexcept;
    bool full() const noexcept;
    // Whether every block handed over was read.
    bool empty() const noexcept { return written.load(std::memory_order_acquire) == taken.load(std::memory_order_acquire); }

    // Main thread: passes each block handed over, oldest first, to
    // read(firstFrame, samples), and frees its room.
    template <typename Read>
    void readAll(Read&& read)
    {
        std::size_t const end = written.load(std::memory_order_acquire);
        std::size_t done = taken.load(std::memory_order_relaxed);
        for (; done != end; ++done) {
            std::size_t const slot = done % slots;
            read(firstFrames[slot], samples.get() + slot * blockSize);
            taken.store(done + 1, std::memory_order_release);
        }
    }

private:
    std::size_t blockSize;
    std::size_t slots;
    // Left unwritten until a block is: a chain that keeps no signal (maxrun
    // without -o) then never touches its megabytes, nor takes their page faults.
    std::unique_ptr<double[]> samples;
    std::vector<std::int64_t> firstFrames;
    // Blocks written and blocks read since the start; they only grow.
    std::atomic<std::size_t> written {0};
    std::atomic<std::size_t> taken {0};
};

} // namespace maxhost
