#pragma once

#include <cstddef>
#include <cstdint>

namespace kvx {

// Vector kernels that turn interleaved stored samples into the readers'
// normalised floats, eight channels by eight frames at a time: one load per
// frame and group of channels, a byte shuffle into left-justified integers,
// the conversion, and a transpose into the eight channels' slots. Chosen at
// run time for the processor; results are those of the scalar decoding, bit
// for bit.
class DeinterleavingKernels {
public:
    enum class Encoding { none, int16Little, int16Big, int24Little, int24Big, int32Little, int32Big, float32Little, float32Big };

    DeinterleavingKernels() = delete;

    // Whether this processor has the kernels at all.
    static bool available() noexcept;

    // Converts the first numFrames rounded down to eight frames of the eight
    // channels whose first samples lie at source (frames stride bytes apart)
    // into dest[0..7] from destOffset on, and returns how many it converted.
    // Reads no byte outside the eight samples of each frame.
    static uint64_t convertEightChannels(Encoding encoding, int* const* dest, uint64_t destOffset,
                                         unsigned char const* source, size_t stride, uint64_t numFrames) noexcept;
};

} // namespace kvx
