#include "audiofiles/MP3FrameIndex.h"

#include "audiofiles/ByteReading.h"
#include "audiofiles/MP3BitReservoir.h"
#include "audiofiles/MP3SideInfo.h"
#include "files/FileReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kvx {

namespace {

// Frames that must agree where a stream starts, unless the file ends first.
constexpr int framesToAgree = 4;
constexpr int64_t windowSize = 1 << 16;
// A window that moves on keeps this much before the bytes asked for: more
// than the frames a check for agreement reads ahead, so that the walk comes
// back to the next byte after a check without reading again.
constexpr int64_t windowKeeps = 1 << 14;
// An ID3v1 tag: the last 128 bytes of a file, from the letters "TAG".
constexpr int64_t id3v1Size = 128;
// The longest free-format frame looked for: 640 kbit/s at 32 kHz, the most
// an encoder writes, and then some. Three of them stay inside what a window
// keeps.
constexpr int maxFreeFormatLength = 4096;
static_assert(3 * (maxFreeFormatLength + 1) < windowKeeps);

} // namespace

// The file's bytes through a window that follows the walk.
class MP3FrameIndex::Walk {
public:
    explicit Walk(FileReader& reader) : file(reader), size(reader.GetTotalLength()), window(windowSize) {}

    // Null when the file ends before the last of them.
    unsigned char const* BytesAt(int64_t offset, int count)
    {
        if (offset < 0 || count > windowSize || offset + count > size)
            return nullptr;
        if (offset < windowStart || offset + count > windowStart + windowFill) {
            windowStart = offset > windowStart ? std::max(windowStart, offset - windowKeeps) : offset;
            windowFill = 0;
            if (file.SetPosition(windowStart))
                windowFill = byteReading::readFully(file, window.data(), std::min(windowSize, size - windowStart));
            if (windowFill < offset - windowStart + count)
                return nullptr;
        }
        return window.data() + (offset - windowStart);
    }

    // A valid header at offset, whatever its frame's length.
    bool HeaderAt(int64_t offset, MP3FrameHeader& header)
    {
        unsigned char const* bytes = BytesAt(offset, MP3FrameHeader::size);
        return bytes != nullptr && header.Read(bytes);
    }

    bool FitsInFile(int64_t offset, MP3FrameHeader const& header) const noexcept
    {
        return offset + header.GetLength() <= size;
    }

    // Nothing but an ID3v1 tag, or too little for a header, from offset on.
    bool IsEndOfData(int64_t offset)
    {
        if (offset + MP3FrameHeader::size > size)
            return true;
        unsigned char const* tag = offset == size - id3v1Size ? BytesAt(offset, 3) : nullptr;
        return tag != nullptr && std::memcmp(tag, "TAG", 3) == 0;
    }

    // The first offset from `from` on where framesToAgree whole frames follow
    // each other, all agreeing with the stream when there is one already
    // (else with the first of them); -1 when there is none. Fewer frames that
    // end where the data does are enough where the stream goes on, and
    // where they are all the data from `from` on: where a stream starts, one
    // frame at the end of other bytes is no proof.
    int64_t FindRun(int64_t from, MP3FrameHeader const* stream)
    {
        for (int64_t offset = std::max<int64_t>(from, 0); offset + MP3FrameHeader::size <= size; ++offset) {
            unsigned char const* first = BytesAt(offset, 1);
            if (first != nullptr && *first == 0xff && startsRun(offset, stream, stream != nullptr || offset == from))
                return offset;
        }
        return -1;
    }

    // Whether free-format frames follow each other from near `from` on.
    // Their headers do not give their length: it is the distance from one
    // header to the next that repeats it, which the frames after them keep
    // (a byte more after a padded one). Such a stream is looked for where
    // the data starts only: each header tried costs a search over every
    // length, which over a whole file of crafted bytes would hold the open.
    bool HoldsFreeFormatRun(int64_t from)
    {
        int64_t const start = std::max<int64_t>(from, 0);
        int64_t const last = std::min(size, start + maxFreeFormatLength);
        for (int64_t offset = start; offset + MP3FrameHeader::size <= last; ++offset) {
            MP3FrameHeader first;
            if (!freeFormatHeaderAt(offset, first))
                continue;
            int const padding = first.IsPadded() ? 1 : 0;
            for (int length = MP3FrameHeader::size + 1; length <= maxFreeFormatLength; ++length)
                if (freeFormatFramesFollow(offset, first, length - padding))
                    return true;
        }
        return false;
    }

private:
    bool startsRun(int64_t offset, MP3FrameHeader const* stream, bool shortRunAtTheEnd)
    {
        MP3FrameHeader first;
        if (!HeaderAt(offset, first) || !FitsInFile(offset, first) || (stream != nullptr && !first.AgreesWith(*stream)))
            return false;
        int64_t next = offset + first.GetLength();
        for (int found = 1; found < framesToAgree; ++found) {
            if (IsEndOfData(next))
                return shortRunAtTheEnd;
            MP3FrameHeader header;
            if (!HeaderAt(next, header) || !header.AgreesWith(first))
                return false;
            // A frame that the end of the file cuts short ends the data too.
            if (!FitsInFile(next, header))
                return shortRunAtTheEnd;
            next += header.GetLength();
        }
        return true;
    }

    bool freeFormatHeaderAt(int64_t offset, MP3FrameHeader& header)
    {
        unsigned char const* bytes = BytesAt(offset, MP3FrameHeader::size);
        return bytes != nullptr && bytes[0] == 0xff && header.ReadFreeFormat(bytes);
    }

    // Where the data ends with the second of them or a later one, they are
    // all there is.
    bool freeFormatFramesFollow(int64_t offset, MP3FrameHeader const& first, int unpaddedLength)
    {
        MP3FrameHeader header = first;
        int64_t next = offset;
        for (int found = 1; found < framesToAgree; ++found) {
            next += unpaddedLength + (header.IsPadded() ? 1 : 0);
            if (found > 1 && next <= size && IsEndOfData(next))
                return true;
            MP3FrameHeader following;
            if (!freeFormatHeaderAt(next, following) || !following.AgreesWith(first))
                return false;
            header = following;
        }
        return true;
    }

    FileReader& file;
    int64_t const size;
    std::vector<unsigned char> window;
    int64_t windowStart = 0;
    int64_t windowFill = 0;
};

// The tag's name, its flags, and the frame count when the first flag is set,
// after the first frame's side information, where encoders put it whether or
// not a check word comes first; null when there is no tag.
unsigned char const* MP3FrameIndex::findInfoTag(Walk& walk, int64_t offset, MP3FrameHeader const& header)
{
    if (header.GetLayer() != 3)
        return nullptr;
    for (int const at : {header.GetSideInfoSize(), header.GetSideInfoEnd()}) {
        unsigned char const* tag = walk.BytesAt(offset + MP3FrameHeader::size + at, 12);
        if (tag != nullptr && (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0))
            return tag;
    }
    return nullptr;
}

MP3FrameIndex::MP3FrameIndex(FileReader& file, int64_t audioStart)
{
    Walk walk(file);
    int64_t offset = walk.FindRun(audioStart, nullptr);
    MP3FrameHeader stream;
    if (offset < 0 || !walk.HeaderAt(offset, stream)) {
        freeFormat = walk.HoldsFreeFormatRun(audioStart);
        return;
    }

    if (unsigned char const* tag = findInfoTag(walk, offset, stream)) {
        infoFrameOffset = offset;
        if (byteReading::bigEndian32(tag + 4) & 1)
            announcedFrames = byteReading::bigEndian32(tag + 8);
        offset += stream.GetLength();
    }

    MP3BitReservoir reservoir;
    runStarts.PushBack(0);
    for (;;) {
        MP3FrameHeader header;
        bool const agrees = walk.HeaderAt(offset, header) && header.AgreesWith(stream);
        unsigned char const* start = agrees && walk.FitsInFile(offset, header)
                                         ? walk.BytesAt(offset, MP3FrameHeader::size + header.GetSideInfoEnd())
                                         : nullptr;
        if (start != nullptr) {
            if (frameOffsets.IsEmpty())
                firstHeader = header;
            else if (otherChannelsOffset < 0 && header.GetNumChannels() != firstHeader.GetNumChannels())
                otherChannelsOffset = offset;
            frameOffsets.PushBack(offset);
            if (reservoir.Admit(header, MP3SideInfo::Read(header, start))
                != MP3BitReservoir::Step::decode)
                ++unheardFrames;
            offset += header.GetLength();
            continue;
        }
        // A frame cut short ends the stream, as the end of the data does.
        if (agrees || walk.IsEndOfData(offset))
            break;
        int64_t const resumes = walk.FindRun(offset + 1, &stream);
        if (resumes < 0) {
            // What stops the stream for good may be another stream.
            int64_t const other = walk.FindRun(offset, nullptr);
            if (other >= 0 && walk.HeaderAt(other, leftOutHeader))
                leftOutOffset = other;
            break;
        }
        offset = resumes;
        runStarts.PushBack(frameOffsets.Size());
        reservoir.Restart(!frameOffsets.IsEmpty());
    }
    if (frameOffsets.IsEmpty())
        runStarts.Resize(0);
}

unsigned long MP3FrameIndex::GetRunStart(unsigned long frame) const noexcept
{
    auto const later = std::upper_bound(runStarts.begin(), runStarts.end(), frame);
    return later == runStarts.begin() ? 0 : *(later - 1);
}

} // namespace kvx
