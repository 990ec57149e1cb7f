#pragma once

#include <cstdint>

namespace kvx {

class MP3FrameHeader;

// What a Layer III frame's side information says about its main data: where
// it begins, in the bytes of the frames before (the bit reservoir), how long
// it is, and whether it is damaged: its fields hold values no encoder
// writes, or the frame's check word does not match its header and side
// information.
struct MP3SideInfo {
    // Bytes before the frame's own main data where its main data begins.
    int mainDataBegin = 0;
    // The main data bytes the frame carries after its side information.
    int mainDataBytes = 0;
    bool damaged = false;

    // From the frame's bytes, its header first, up to at least the header's
    // side information end after it. Layers I and II have none: nothing to say.
    static MP3SideInfo Read(MP3FrameHeader const& header, unsigned char const* frame) noexcept;
};

} // namespace kvx
