#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// What a reader's walk over a file's chunks learnt about the sound data: found,
// or why the walk ended without it (a chunk running past the end of the file,
// a chunk whose size ends the walk, or none there at all), told as the one
// line a player posts when the file opens with nothing to play.
class SoundDataSearch {
public:
    void found() noexcept { soundFound = true; }
    bool wasFound() const noexcept { return soundFound; }

    // Only the first chunk that stops the walk before the sound data counts.
    // A chunk is named by the first four bytes of its identifier.
    void chunkRunsPastTheEnd(unsigned char const* id);
    void chunkEndsTheWalk(unsigned char const* id, uint64_t size);

    // After the file's quoted path; empty once the sound data was found.
    String warning() const;

private:
    void stopped(String cause);

    bool soundFound = false;
    String stop;
};

} // namespace kvx
