#pragma once

#include <cstdint>

namespace kvx {

// The four bytes that open every MPEG audio frame, read for what the MP3
// reader needs to find, check and measure frames without decoding them. Only
// headers that the frame decoder can decode are valid: free-format frames
// (bit-rate index 0) and the reserved values are not.
class MP3FrameHeader {
public:
    static constexpr int size = 4;

    // False, with the header left as it was, for bytes that are no valid header.
    bool Read(unsigned char const* bytes) noexcept;
    // The same for the header of a free-format frame, and for nothing else.
    // Such a frame's length is not in its header: GetLength() does not apply.
    bool ReadFreeFormat(unsigned char const* bytes) noexcept;

    // A stream keeps its version, layer and sample rate from frame to frame;
    // its bit rate, padding and channel mode may change.
    bool AgreesWith(MP3FrameHeader const& other) const noexcept;

    int GetLayer() const noexcept { return layer; }
    // "MPEG-1", "MPEG-2" or "MPEG-2.5".
    char const* GetVersionName() const noexcept;
    // MPEG-2 and MPEG-2.5: one granule a Layer III frame, and a smaller side information.
    bool IsLowSamplingFrequency() const noexcept { return version != mpeg1; }
    int GetSampleRate() const noexcept;
    int GetNumChannels() const noexcept { return mono ? 1 : 2; }
    bool IsPadded() const noexcept { return padded; }
    // A check word (CRC-16) follows the header.
    bool HasCheckWord() const noexcept { return checked; }
    int GetSamplesPerFrame() const noexcept;
    // The whole frame, header included.
    int GetLength() const noexcept;
    // Layer III: the side information's bytes, and where it ends after the
    // header: it follows the check word, when there is one. Its end is where
    // the main data starts, and where an encoder's Xing or Info tag stands in
    // a stream's first frame. Both 0 for Layers I and II.
    int GetSideInfoSize() const noexcept;
    int GetSideInfoEnd() const noexcept;

private:
    enum Version { mpeg1, mpeg2, mpeg25 };

    bool read(unsigned char const* bytes, bool freeFormat) noexcept;

    Version version = mpeg1;
    int layer = 0;
    int bitRateIndex = 0;
    int sampleRateIndex = 0;
    bool padded = false;
    bool mono = false;
    bool checked = false;
};

} // namespace kvx
