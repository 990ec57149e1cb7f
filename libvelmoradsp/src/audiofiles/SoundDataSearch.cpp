/*
 * Builds the one line a reader posts when its chunk walk ends without sound data: the first cause
 * recorded before found() is kept, later ones are dropped, and warning() turns it into a sentence
 * ending in "it plays nothing", or gives an empty string once sound was found.
 */
#include "audiofiles/SoundDataSearch.h"

#include "audiofiles/ByteReading.h"

namespace kvx {

namespace {

// Identifiers are named only when they are printable: a damaged file's bytes
// stay off the console.
String chunkNamed(unsigned char const* id)
{
    if (!byteReading::isPrintableId(id))
        return "a chunk";
    // Exactly four bytes are copied, so the identifier needs no terminating zero.
    return "a chunk \"" + String(std::string(reinterpret_cast<char const*>(id), 4)) + "\"";
}

} // namespace

void SoundDataSearch::chunkRunsPastTheEnd(unsigned char const* id)
{
    stopped("has " + chunkNamed(id) + " that runs past the end of the file");
}

void SoundDataSearch::chunkEndsTheWalk(unsigned char const* id, uint64_t size)
{
    stopped("has " + chunkNamed(id) + " of size " + String(size) + ", which ends its list of chunks");
}

void SoundDataSearch::stopped(String cause)
{
    if (!soundFound && stop.IsEmpty())
        stop = std::move(cause);
}

String SoundDataSearch::warning() const
{
    if (soundFound)
        return {};
    // No cause was recorded: the walk ran out of chunks without meeting one that stopped it.
    if (stop.IsEmpty())
        return "holds no sound data: it plays nothing";
    return stop + " before any sound data: it plays nothing";
}

} // namespace kvx
