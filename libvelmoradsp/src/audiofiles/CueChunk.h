#pragma once

#include "memory/MemoryBlock.h"

#include <cstdint>

namespace kvx {

class AudioFilesMetadata;
class InputStream;
class String;
class StringPairArray;

// The cue chunk ("cue ") of a WAVE file, kept as its raw body: a count and
// one 24-byte record per cue point, whose sample offsets become markers.
class CueChunk {
public:
    // Reads a body of size bytes from the stream's position (fewer when the
    // file ends first).
    CueChunk(InputStream& reader, int64_t size);

    // The size given bounds the points visited: a count announcing more points
    // than the body holds gives only those it holds.
    void CopyTo(StringPairArray& pairs, int64_t size) const;
    void AppendTo(AudioFilesMetadata& metadata, int64_t size) const;

    int64_t GetSize() const noexcept { return bodySize; }

    static constexpr int64_t pointSize = 24;

private:
    static void setValue(StringPairArray& pairs, uint32_t index, char const* fieldName, uint32_t value, bool isNew);
    uint32_t field(int64_t offset) const noexcept;
    uint32_t numPointsWithin(int64_t size) const noexcept;

    MemoryBlock body;
    int64_t bodySize = 0;
};

} // namespace kvx
