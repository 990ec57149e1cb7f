#pragma once

#include <cstdint>

namespace kvx {

// Floats that start at zero without being written: the system hands the pages
// out zeroed as they are first touched, so a large buffer that is always
// written before it is read costs nothing to create, and nothing for the part
// never used. Large blocks ask for big pages where the system has them, which
// makes that first touch one fault per 2 MB instead of one per 4 KB.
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
