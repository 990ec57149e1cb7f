/*
 * Keeps the raw body of a WAVE cue chunk and reads its little-endian fields when asked. The
 * constructor reads the body once. numPointsWithin bounds the announced count by the bytes
 * actually held. CopyTo and AppendTo then turn each of those points into keyed strings or markers.
 */
#include "audiofiles/CueChunk.h"

#include "audiofiles/AudioFilesMetadata.h"
#include "audiofiles/ByteReading.h"
#include "common/StringPairArray.h"
#include "memory/InputStream.h"

#include <algorithm>

namespace kvx {

namespace {

// Offsets within one point's record, after the 4-byte count.
struct PointField {
    char const* name;
    int64_t offset;
};

// Point i's field lies at this offset plus pointSize times i, so Offset for point 2 is 24 + 48 =
// 72.
constexpr PointField pointFields[] = {
    {"Identifier", 4}, {"Order", 8}, {"ChunkID", 12}, {"ChunkStart", 16}, {"BlockStart", 20}, {"Offset", 24},
};
constexpr int64_t identifierOffset = 4;
constexpr int64_t sampleOffsetOffset = 24;
// The 4-byte count plus one whole 24-byte record: the smallest body that holds a point.
constexpr int64_t minimumBody = 28;

} // namespace

CueChunk::CueChunk(InputStream& reader, int64_t size)
{
    bodySize = byteReading::boundedByStream(reader, size);
    // Always at least minimumBody bytes, so the first point's fields lie within the block even for
    // a short body; a failed allocation leaves an empty chunk.
    if (!body.SetSize(static_cast<unsigned long>(std::max(bodySize + 1, minimumBody)), true)) {
        bodySize = 0;
        return;
    }
    // bodySize becomes the number of bytes actually read.
    bodySize = byteReading::readFully(reader, body.GetData(), bodySize);
}

uint32_t CueChunk::field(int64_t offset) const noexcept
{
    // A field reaching past the block reads as 0 rather than beyond its memory.
    if (offset + 4 > static_cast<int64_t>(body.GetSize()))
        return 0;
    return byteReading::littleEndian32(reinterpret_cast<unsigned char const*>(body.GetData()) + offset);
}

uint32_t CueChunk::numPointsWithin(int64_t size) const noexcept
{
    // A stored count with its top bit set is negative here and so gives no points.
    auto const announced = static_cast<int32_t>(field(0));
    if (announced < 1)
        return 0;
    // For example, 76 bytes give (76 - 28) / 24 + 1 = 3 points, and 27 bytes give none.
    int64_t const held = std::min(size, bodySize) >= minimumBody ? (std::min(size, bodySize) - minimumBody) / pointSize + 1 : 0;
    return static_cast<uint32_t>(std::min<int64_t>(announced, held));
}

void CueChunk::setValue(StringPairArray& pairs, uint32_t index, char const* fieldName, uint32_t value, bool isNew)
{
    String const key = String("Cue") + String(index) + fieldName;
    if (isNew)
        pairs.Append(key, String(value));
    else
        pairs.Set(key, String(value));
}

void CueChunk::CopyTo(StringPairArray& pairs, int64_t size) const
{
    // Into an empty list every key is new: a chunk of many points must not
    // cost a search of all the earlier keys for each field.
    bool const isNew = pairs.IsEmpty();
    // The count as stored, even when the body holds fewer points.
    pairs.Set("NumCuePoints", String(field(0)));
    uint32_t const numPoints = numPointsWithin(size);
    for (uint32_t i = 0; i < numPoints; ++i)
        for (PointField const& f : pointFields)
            setValue(pairs, i, f.name, field(f.offset + pointSize * i), isNew);
}

void CueChunk::AppendTo(AudioFilesMetadata& metadata, int64_t size) const
{
    uint32_t const numPoints = numPointsWithin(size);
    for (uint32_t i = 0; i < numPoints; ++i) {
        AudioFilesMetadata::Marker marker;
        // Only the identifier's low 16 bits are kept, and the label is that number in decimal.
        marker.identifier = static_cast<uint16_t>(field(identifierOffset + pointSize * i));
        marker.position = field(sampleOffsetOffset + pointSize * i);
        marker.label = String(static_cast<unsigned int>(marker.identifier));
        metadata.AddMarker(marker);
    }
}

} // namespace kvx
