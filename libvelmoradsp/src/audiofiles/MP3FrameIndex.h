#pragma once

#include "audiofiles/MP3FrameHeader.h"
#include "containers/Vector.h"

#include <cstdint>

namespace kvx {

class FileReader;

// The frames of an MPEG audio stream, found once by walking their headers
// from the start of the audio data. The stream starts where a few
// consecutive frame headers agree (version, layer and sample rate), as
// careful decoders check, so that sync words inside other bytes start
// nothing; it goes on from frame to frame while the next header agrees, and
// past anything else (frames of another kind, damaged bytes) to the next
// place where frames agree with it again; frames of another kind that it
// never comes back after are left out. An encoder's Xing or Info frame at
// the start holds no sound and is not one of the frames.
class MP3FrameIndex {
public:
    // Reads the file from audioStart on; leaves its position anywhere.
    MP3FrameIndex(FileReader& file, int64_t audioStart);

    bool HasStream() const noexcept { return !frameOffsets.IsEmpty(); }
    // Without a stream: whether free-format frames, which the frame decoder
    // cannot decode, stand where it would be.
    bool IsFreeFormat() const noexcept { return freeFormat; }
    // The first frame's header: the stream's format.
    MP3FrameHeader const& GetFirstHeader() const noexcept { return firstHeader; }
    unsigned long GetNumFrames() const noexcept { return frameOffsets.Size(); }
    int64_t GetFrameOffset(unsigned long frame) const noexcept { return frameOffsets[frame]; }
    // The first frame of the unbroken run of frames that holds the frame:
    // what comes before it in the file is not the frame before it.
    unsigned long GetRunStart(unsigned long frame) const noexcept;
    // Places where the stream is broken off and goes on later.
    unsigned long GetNumInterruptions() const noexcept { return runStarts.IsEmpty() ? 0 : runStarts.Size() - 1; }
    // Where frames of another kind start that the stream never comes back
    // after, -1 when there are none, and the first one's header.
    int64_t GetLeftOutOffset() const noexcept { return leftOutOffset; }
    MP3FrameHeader const& GetLeftOutHeader() const noexcept { return leftOutHeader; }
    // Where the first frame of another channel count than the first frame's
    // starts, -1 when there is none.
    int64_t GetOtherChannelsOffset() const noexcept { return otherChannelsOffset; }
    // The frames a decoder that runs through the stream cannot decode (see
    // MP3BitReservoir), as far as their headers and side information tell.
    unsigned long GetNumUnheardFrames() const noexcept { return unheardFrames; }

    // The Xing or Info frame's offset, -1 when there is none.
    int64_t GetInfoFrameOffset() const noexcept { return infoFrameOffset; }
    // The frame count the Xing or Info frame gives, 0 when it gives none.
    uint64_t GetAnnouncedFrames() const noexcept { return announcedFrames; }

    // The bytes from a frame's header to the end of its side information.
    static constexpr int maxFrameStartSize = MP3FrameHeader::size + 2 + 32;

private:
    class Walk;
    static unsigned char const* findInfoTag(Walk& walk, int64_t offset, MP3FrameHeader const& header);

    MP3FrameHeader firstHeader;
    Vector<int64_t> frameOffsets;
    Vector<unsigned long> runStarts;
    unsigned long unheardFrames = 0;
    bool freeFormat = false;
    int64_t leftOutOffset = -1;
    MP3FrameHeader leftOutHeader;
    int64_t otherChannelsOffset = -1;
    int64_t infoFrameOffset = -1;
    uint64_t announcedFrames = 0;
};

} // namespace kvx
