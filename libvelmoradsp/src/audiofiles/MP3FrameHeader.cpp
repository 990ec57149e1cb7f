/*
 * Reads an MPEG audio frame header's four bytes into version, layer, rate indices and flags, and
 * derives from them the sample rate, samples per frame, frame length and Layer III
 * side-information size. Read and ReadFreeFormat differ only in whether bit-rate index 0 is
 * required or refused, and the getters assume a read that succeeded.
 */
#include "audiofiles/MP3FrameHeader.h"

namespace kvx {

namespace {

// kbit/s by bit-rate index: MPEG-1 Layers I, II and III, then MPEG-2 and 2.5
// Layer I, and Layers II and III.
constexpr int bitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

// Rows follow the Version enum's order and columns the frequency bits 0 to 2; read refuses 3, so
// lookups stay in range.
constexpr int sampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

} // namespace

bool MP3FrameHeader::Read(unsigned char const* bytes) noexcept
{
    return read(bytes, false);
}

bool MP3FrameHeader::ReadFreeFormat(unsigned char const* bytes) noexcept
{
    return read(bytes, true);
}

bool MP3FrameHeader::read(unsigned char const* bytes, bool freeFormat) noexcept
{
    // Eleven sync bits: 0xff, then the top three bits of the second byte.
    if (bytes[0] != 0xff || (bytes[1] & 0xe0) != 0xe0)
        return false;
    int const versionBits = (bytes[1] >> 3) & 3;
    int const layerBits = (bytes[1] >> 1) & 3;
    int const rate = bytes[2] >> 4;
    int const frequency = (bytes[2] >> 2) & 3;
    bool const reservedEmphasis = (bytes[3] & 3) == 2;
    // Every field is checked before any member is set, so a failed read leaves the header as it
    // was; a free-format read demands index 0 and a normal read refuses it.
    if (versionBits == 1 || layerBits == 0 || (rate == 0) != freeFormat || rate == 15 || frequency == 3
        || reservedEmphasis)
        return false;

    // Version bits 3, 2 and 0 give MPEG-1, MPEG-2 and MPEG-2.5; 1 is refused above.
    version = versionBits == 3 ? mpeg1 : versionBits == 2 ? mpeg2 : mpeg25;
    layer = 4 - layerBits;
    bitRateIndex = rate;
    sampleRateIndex = frequency;
    padded = (bytes[2] & 2) != 0;
    mono = (bytes[3] >> 6) == 3;
    checked = (bytes[1] & 1) == 0;
    return true;
}

bool MP3FrameHeader::AgreesWith(MP3FrameHeader const& other) const noexcept
{
    return version == other.version && layer == other.layer && sampleRateIndex == other.sampleRateIndex;
}

char const* MP3FrameHeader::GetVersionName() const noexcept
{
    return version == mpeg1 ? "MPEG-1" : version == mpeg2 ? "MPEG-2" : "MPEG-2.5";
}

int MP3FrameHeader::GetSampleRate() const noexcept
{
    return sampleRates[version][sampleRateIndex];
}

int MP3FrameHeader::GetSamplesPerFrame() const noexcept
{
    if (layer == 1)
        return 384;
    return layer == 3 && IsLowSamplingFrequency() ? 576 : 1152;
}

int MP3FrameHeader::GetLength() const noexcept
{
    int const table = version == mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    int const bitRate = bitRates[table][bitRateIndex];
    int const padding = padded ? 1 : 0;
    int const rate = GetSampleRate();
    if (layer == 1)
        return (12000 * bitRate / rate + padding) * 4;
    if (layer == 3 && IsLowSamplingFrequency())
        return 72000 * bitRate / rate + padding;
    return 144000 * bitRate / rate + padding;
}

int MP3FrameHeader::GetSideInfoSize() const noexcept
{
    if (layer != 3)
        return 0;
    return IsLowSamplingFrequency() ? (mono ? 9 : 17) : (mono ? 17 : 32);
}

int MP3FrameHeader::GetSideInfoEnd() const noexcept
{
    if (layer != 3)
        return 0;
    return (checked ? 2 : 0) + GetSideInfoSize();
}

} // namespace kvx
