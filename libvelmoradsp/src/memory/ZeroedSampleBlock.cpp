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
// Below this the C heap is as good, and keeps small blocks together.
constexpr uint64_t smallestMapping = uint64_t{1} << 20;

// An anonymous mapping: its pages are zero and exist only once written; null
// when refused.
void* mapZeroed(uint64_t bytes)
{
    void* const mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Advice only, for systems that would back it with big pages by default.
    madvise(mapped, bytes, MADV_NOHUGEPAGE);
    return mapped;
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
    if (bytes >= smallestMapping) {
        samples = static_cast<float*>(mapZeroed(bytes));
        if (samples == nullptr)
            vectorImplementation::throwOutOfMemory("ZeroedSampleBlock");
        mappedBytes = bytes;
        return;
    }
#endif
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
