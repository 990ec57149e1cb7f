#include "memory/ZeroedSampleBlock.h"

#include "containers/KvxVectorImplementation.h"

#include <cstdlib>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kvx {

namespace {

#if defined(__linux__)
constexpr uint64_t bigPage = uint64_t{2} << 20;

// An anonymous mapping aligned to a big page, its length a whole number of
// them; null when refused.
void* mapAligned(uint64_t bytes)
{
    uint64_t const slack = bytes + bigPage;
    void* const mapped = mmap(nullptr, slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto const start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t const aligned = (start + bigPage - 1) & ~(bigPage - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    uintptr_t const end = start + slack;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    // Advice only: without big pages the block is as good, in small ones.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}
#endif

} // namespace

ZeroedSampleBlock::ZeroedSampleBlock(uint64_t numSamples)
{
    if (numSamples == 0)
        return;
    vectorImplementation::ensureReasonableAllocation(numSamples, sizeof(float), "ZeroedSampleBlock");
    uint64_t const bytes = numSamples * sizeof(float);
#if defined(__linux__)
    if (bytes >= bigPage) {
        uint64_t const rounded = (bytes + bigPage - 1) & ~(bigPage - 1);
        samples = static_cast<float*>(mapAligned(rounded));
        if (samples == nullptr)
            vectorImplementation::throwOutOfMemory("ZeroedSampleBlock");
        mappedBytes = rounded;
        return;
    }
#endif
    // A large calloc is a fresh mapping too, not written by the C library.
    samples = static_cast<float*>(std::calloc(static_cast<size_t>(numSamples), sizeof(float)));
    if (samples == nullptr)
        vectorImplementation::throwOutOfMemory("ZeroedSampleBlock");
}

ZeroedSampleBlock::~ZeroedSampleBlock()
{
    release();
}

ZeroedSampleBlock::ZeroedSampleBlock(ZeroedSampleBlock&& other) noexcept
    : samples(std::exchange(other.samples, nullptr)), mappedBytes(std::exchange(other.mappedBytes, 0))
{
}

ZeroedSampleBlock& ZeroedSampleBlock::operator=(ZeroedSampleBlock&& other) noexcept
{
    if (this != &other) {
        release();
        samples = std::exchange(other.samples, nullptr);
        mappedBytes = std::exchange(other.mappedBytes, 0);
    }
    return *this;
}

void ZeroedSampleBlock::release() noexcept
{
#if defined(__linux__)
    if (mappedBytes > 0) {
        munmap(samples, mappedBytes);
        samples = nullptr;
        mappedBytes = 0;
        return;
    }
#endif
    std::free(samples);
    samples = nullptr;
}

} // namespace kvx
