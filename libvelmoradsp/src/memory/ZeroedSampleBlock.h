#pragma once

#include <cstdint>

namespace kvx {

// Floats that start at zero without being written: the system hands the pages
// out zeroed as they are first touched, so a large buffer that is always
// written before it is read costs nothing to create, and nothing for the part
// never used. Small pages only: a buffer of many channels, each written a few
// kilobytes at a time, would otherwise take a big page for each of them.
class ZeroedSampleBlock {
public:
    // Throws the library's out-of-memory exception when refused.
    explicit ZeroedSampleBlock(uint64_t numSamples);
    ~ZeroedSampleBlock();

    ZeroedSampleBlock(ZeroedSampleBlock&& other) noexcept;
    ZeroedSampleBlock& operator=(ZeroedSampleBlock&& other) noexcept;
    ZeroedSampleBlock(ZeroedSampleBlock const&) = delete;
    ZeroedSampleBlock& operator=(ZeroedSampleBlock const&) = delete;

    float* Data() const noexcept { return samples; }

private:
    void release() noexcept;

    float* samples = nullptr;
    uint64_t mappedBytes = 0; // 0: from the C heap
};

} // namespace kvx
