/*
 * Audio-thread half of the block ring: room() finds the next free slot, and commit() stamps the
 * slot's first frame before a release store publishes the block to readAll().
 */
#include "SignalCapture.h"

#include <algorithm>

namespace maxhost {

SignalCapture::SignalCapture(std::size_t samplesPerBlock, std::size_t blocks)
    : blockSize(samplesPerBlock), slots(std::max<std::size_t>(blocks, 1)), samples(std::make_unique_for_overwrite<double[]>(blockSize * slots)),
      firstFrames(slots)
{
}

double* SignalCapture::room() noexcept
{
    if (full())
        return nullptr;
    // The slot is the write count modulo slots, e.g. 4 slots and 6 written gives slot 2.
    return samples.get() + (written.load(std::memory_order_relaxed) % slots) * blockSize;
}

void SignalCapture::commit(std::int64_t firstFrame) noexcept
{
    std::size_t const block = written.load(std::memory_order_relaxed);
    firstFrames[block % slots] = firstFrame;
    written.store(block + 1, std::memory_order_release);
}

bool SignalCapture::full() const noexcept
{
    return written.load(std::memory_order_relaxed) - taken.load(std::memory_order_acquire) >= slots;
}

} // namespace maxhost
