#pragma once

#include "common/StringArray.h"
#include "containers/Vector.h"

#include <cstdint>

namespace kvx {

class InputStream;

// The channel-assignment chunk ("chna") of the audio definition model: for
// each track, which audio object of the model it carries.
class ChnaChunk {
public:
    static ChnaChunk CreateFrom(InputStream& reader, int64_t size);

    static constexpr int64_t headerSize = 4;
    static constexpr int64_t entrySize = 40;

    uint16_t numTracks = 0;
    uint16_t numUIDs = 0;
    Vector<uint16_t> trackIndices;
    StringArray uids;
    StringArray trackReferences;
    StringArray packReferences;
};

} // namespace kvx
