#include "DamagedMP3.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace damaged_mp3 {

std::string encodeSawtooth(std::filesystem::path const& folder)
{
    std::string const wav = (folder / "sawtooth.wav").string();
    std::string const mp3 = (folder / "sawtooth.mp3").string();
    EXPECT_EQ(testing_support::runCommand("sox -n -r 44100 -c 1 '" + wav + "' synth 3 sawtooth 130 vol 0.4"), 0);
    EXPECT_EQ(testing_support::runCommand("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'"), 0);
    return testing_support::readFile(mp3);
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
        at += size_t(144000 * bitRates[rate] / sampleRates[frequency] + ((byte(at + 2) >> 1) & 1));
    }
    return starts;
}

std::string withID3Size(std::string const& mp3, unsigned char high, unsigned char low)
{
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
    // Mono MPEG-1 side information: 9 bits of main data begin, 5 private
    // bits, 4 of scale-factor selection, 12 of part 2 and 3 length, then the
    // 9 bits of the count of big-value pairs.
    for (int bit = 30; bit < 39; ++bit)
        mp3[frame + 4 + size_t(bit / 8)]
            = char(static_cast<unsigned char>(mp3[frame + 4 + size_t(bit / 8)]) | (0x80 >> (bit % 8)));
    return mp3;
}

} // namespace damaged_mp3
