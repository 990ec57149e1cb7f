#include "audiofiles/ChnaChunk.h"

#include "audiofiles/ByteReading.h"
#include "memory/InputStream.h"

#include <algorithm>

namespace kvx {

namespace {

constexpr size_t uidWidth = 12;
constexpr size_t trackReferenceWidth = 14;
constexpr size_t packReferenceWidth = 11;

// A field kept whole, zero bytes included, unless it is nothing but zeros.
String fieldText(unsigned char const* bytes, size_t width)
{
    bool const allZero = std::all_of(bytes, bytes + width, [](unsigned char b) { return b == 0; });
    return allZero ? String() : String::FromUTF8(reinterpret_cast<char const*>(bytes), static_cast<unsigned long>(width));
}

} // namespace

ChnaChunk ChnaChunk::CreateFrom(InputStream& reader, int64_t size)
{
    ChnaChunk chunk;
    // Entries are counted from the size, not from either count in the body;
    // only those the file really holds are made.
    int64_t const available = byteReading::boundedByStream(reader, size);
    unsigned char counts[headerSize] = {};
    byteReading::readFully(reader, counts, std::min(available, headerSize));
    chunk.numTracks = byteReading::littleEndian16(counts);
    chunk.numUIDs = byteReading::littleEndian16(counts + 2);

    int64_t const numEntries = available >= headerSize + entrySize ? (available - headerSize) / entrySize : 0;
    for (int64_t k = 0; k < numEntries; ++k) {
        unsigned char entry[entrySize] = {};
        if (byteReading::readFully(reader, entry, entrySize) == 0)
            break;
        unsigned char const* field = entry + 2;
        chunk.trackIndices.PushBack(byteReading::littleEndian16(entry));
        chunk.uids.PushBack(fieldText(field, uidWidth));
        field += uidWidth;
        chunk.trackReferences.PushBack(fieldText(field, trackReferenceWidth));
        field += trackReferenceWidth;
        chunk.packReferences.PushBack(fieldText(field, packReferenceWidth));
    }
    return chunk;
}

} // namespace kvx
