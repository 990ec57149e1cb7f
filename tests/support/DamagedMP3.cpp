/*
 * Builds test MP3s by synthesising a WAV with sox and encoding it with lame, then returns copies
 * damaged in memory. frameStarts walks the frame chain from byte 0 using each header's bit rate,
 * sample rate and padding bit, and its offsets are what the damaging functions take as frame; each
 * of those functions takes the file by value and returns the changed copy.
 */
#include "DamagedMP3.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace damaged_mp3 {

namespace {

// Mono MPEG-1 side information: 9 bits of main data begin, 5 private bits, 4
// of scale-factor selection, then the first granule's 12 of part 2 and 3
// length, 9 of the count of big-value pairs and 8 of global gain.
constexpr int bigValuesBit = 30;
constexpr int globalGainBit = 39;

// Sets count bits to one from bit first, counted most significant bit first from the byte at
// sideInfo; for example, bit 30 falls in byte 3 under mask 0x80 >> 6 = 0x02.
std::string withSideInfoBitsSet(std::string mp3, size_t sideInfo, int first, int count)
{
    for (int bit = first; bit < first + count; ++bit) {
        char& byte = mp3[sideInfo + size_t(bit / 8)];
        byte = char(static_cast<unsigned char>(byte) | (0x80 >> (bit % 8)));
    }
    return mp3;
}

} // namespace

std::string encode(std::filesystem::path const& folder, std::string const& name, int rate, std::string const& synth,
                   std::string const& lameOptions, int channels)
{
    std::string const wav = (folder / (name + ".wav")).string();
    std::string const mp3 = (folder / (name + ".mp3")).string();
    // EXPECT_EQ only records a failure, so the file is still read even when sox or lame failed;
    // the paths are single-quoted for the shell.
    EXPECT_EQ(testing_support::runCommand("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '"
                                          + wav + "' synth " + synth),
              0);
    EXPECT_EQ(testing_support::runCommand("lame --quiet " + lameOptions + " '" + wav + "' '" + mp3 + "'"), 0);
    return testing_support::readFile(mp3);
}

std::string encodeSawtooth(std::filesystem::path const& folder)
{
    return encode(folder, "sawtooth", 44100, "3 sawtooth 130 vol 0.4", "-b 128");
}

std::vector<size_t> frameStarts(std::string const& mp3)
{
    // kbit/s of MPEG-1 Layer III by bit-rate index; Hz by sample-rate index.
    static int const bitRates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static int const sampleRates[3] = {44100, 48000, 32000};
    std::vector<size_t> starts;
    auto const byte = [&](size_t at) { return static_cast<unsigned char>(mp3[at]); };
    for (size_t at = 0; at + 4 <= mp3.size() && byte(at) == 0xff && (byte(at + 1) & 0xfe) == 0xfa;) {
        int const rate = byte(at + 2) >> 4;
        int const frequency = (byte(at + 2) >> 2) & 3;
        if (rate == 0 || rate == 15 || frequency == 3)
            break;
        starts.push_back(at);
        // The frame length in bytes is 144000 × kbit/s ÷ Hz, truncated, plus the padding bit: 128
        // kbit/s at 44100 Hz gives 417, or 418 when padded.
        at += size_t(144000 * bitRates[rate] / sampleRates[frequency] + ((byte(at + 2) >> 1) & 1));
    }
    return starts;
}

std::string withID3Size(std::string const& mp3, unsigned char high, unsigned char low)
{
    // The explicit length of 8 keeps the embedded zero bytes, which would end a plain C string.
    return std::string("ID3\x03\x00\x00\x00\x00", 8) + char(high) + char(low) + mp3;
}

std::string with32kHzHeaders(std::string mp3, std::vector<size_t> const& frames)
{
    for (size_t at : frames)
        mp3[at + 2] = char((static_cast<unsigned char>(mp3[at + 2]) & 0xf3) | 0x08);
    return mp3;
}

std::string withLayer2Header(std::string mp3, size_t frame)
{
    mp3[frame + 1] = char((static_cast<unsigned char>(mp3[frame + 1]) & 0xf9) | 0x04);
    return mp3;
}

std::string withTooManyBigValues(std::string mp3, size_t frame)
{
    return withSideInfoBitsSet(std::move(mp3), frame + 4, bigValuesBit, 9);
}

std::string withLoudestGain(std::string mp3, size_t frame)
{
    // The extra two bytes skip the check word that sits between the header and the side
    // information.
    return withSideInfoBitsSet(std::move(mp3), frame + 4 + 2, globalGainBit, 8);
}

} // namespace damaged_mp3
