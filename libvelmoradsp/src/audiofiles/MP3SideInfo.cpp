#include "audiofiles/MP3SideInfo.h"

#include "audiofiles/MP3FrameHeader.h"

namespace kvx {

namespace {

class BitReader {
public:
    explicit BitReader(unsigned char const* bytes) noexcept : data(bytes) {}

    int Take(int count) noexcept
    {
        int value = 0;
        for (int i = 0; i < count; ++i, ++position)
            value = (value << 1) | ((data[position >> 3] >> (7 - (position & 7))) & 1);
        return value;
    }

private:
    unsigned char const* data;
    int position = 0;
};

// The largest count of spectral line pairs a granule codes with the big-value tables.
constexpr int maxBigValues = 288;

// The frame's check word is the CRC-16 (polynomial 0x8005, all ones at the
// start) of the header's last two bytes and the side information.
bool checkWordMatches(MP3FrameHeader const& header, unsigned char const* frame) noexcept
{
    unsigned crc = 0xffff;
    auto const take = [&crc](unsigned char byte) {
        for (int bit = 7; bit >= 0; --bit) {
            bool const carry = ((crc >> 15) ^ (byte >> bit)) & 1;
            crc = (crc << 1) & 0xffff;
            if (carry)
                crc ^= 0x8005;
        }
    };
    take(frame[2]);
    take(frame[3]);
    unsigned char const* sideInfo = frame + MP3FrameHeader::size + 2;
    for (int i = 0; i < header.GetSideInfoSize(); ++i)
        take(sideInfo[i]);
    return crc == ((unsigned(frame[MP3FrameHeader::size]) << 8) | frame[MP3FrameHeader::size + 1]);
}

} // namespace

MP3SideInfo MP3SideInfo::Read(MP3FrameHeader const& header, unsigned char const* frame) noexcept
{
    MP3SideInfo info;
    if (header.GetLayer() != 3)
        return info;

    bool const lsf = header.IsLowSamplingFrequency();
    int const channels = header.GetNumChannels();
    int const end = header.GetSideInfoEnd();
    info.mainDataBytes = header.GetLength() - MP3FrameHeader::size - end;
    BitReader bits(frame + MP3FrameHeader::size + (end - header.GetSideInfoSize()));

    info.mainDataBegin = bits.Take(lsf ? 8 : 9);
    bits.Take(lsf ? channels : (channels == 1 ? 5 : 3)); // private bits
    if (!lsf)
        bits.Take(4 * channels); // scale-factor selection
    int dataBits = 0;
    for (int granule = 0; granule < (lsf ? 1 : 2); ++granule) {
        for (int channel = 0; channel < channels; ++channel) {
            dataBits += bits.Take(12);
            int const bigValues = bits.Take(9);
            bits.Take(8); // global gain
            bits.Take(lsf ? 9 : 4); // scale-factor compression
            bool const windowSwitching = bits.Take(1) != 0;
            int blockType = 0;
            if (windowSwitching) {
                blockType = bits.Take(2);
                bits.Take(1 + 2 * 5 + 3 * 3); // mixed-block flag, two tables, three sub-block gains
            } else {
                bits.Take(3 * 5 + 4 + 3); // three tables, two region counts
            }
            bits.Take(lsf ? 2 : 3); // pre-emphasis (MPEG-1), scale-factor scale, count1 table
            // A switched window always has a block type of its own.
            if (bigValues > maxBigValues || (windowSwitching && blockType == 0))
                info.damaged = true;
        }
    }
    // The next frame's main data begins where this frame ends at the latest.
    if (dataBits > 8 * (info.mainDataBegin + info.mainDataBytes))
        info.damaged = true;
    if (header.HasCheckWord() && !checkWordMatches(header, frame))
        info.damaged = true;
    return info;
}

} // namespace kvx
