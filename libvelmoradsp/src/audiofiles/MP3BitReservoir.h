#pragma once

namespace kvx {

class MP3FrameHeader;
struct MP3SideInfo;

// Which frames the frame decoder can decode to the stream's own sound, frame
// after frame from its last fresh start. A Layer III frame's main data may
// begin in the frames before it (the bit reservoir), and the decoder holds
// those bytes only as far back as it has taken frames in since its start:
// a frame that reaches further back, or whose side information is damaged,
// cannot be decoded. The decoder's filters carry two granules' worth of
// every frame it decodes into the next ones, so the frames that follow one
// decoded from bytes it did not hold, or one it gave up on, are not heard
// either until those granules have passed.
class MP3BitReservoir {
public:
    enum class Step {
        decode, // the frame is heard
        decodeUnheard, // decoded for what the next frames need of it, and not heard
        parseOnly, // taken in without being decoded, and not heard
    };

    // The decoder starts afresh: it holds no byte, and its filters are at
    // rest. Where the stream has frames before the restart, its first frames
    // lack what those frames leave in the filters, and are not heard.
    void Restart(bool afterFrames) noexcept;
    // What to do with the next frame.
    Step Admit(MP3FrameHeader const& header, MP3SideInfo const& sideInfo) noexcept;
    // The decoder gave up on the frame it was to decode, after it may have
    // filtered some of it.
    void DecodingFailed() noexcept;

private:
    // The main data bytes before the next frame that the decoder holds as
    // they are in the file.
    int heldBytes = 0;
    bool fresh = true;
    // Granules still to decode before the filters hold only sound of the stream.
    int unsettledGranules = 0;
};

} // namespace kvx
