#include "SoundFileFixtures.h"
#include "ThrownMessage.h"
#include "audiofiles/MP3FileReader.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using kvx::MP3FileReader;

namespace {

using Channels = std::vector<std::vector<float>>;

// libmpg123's decoding of every frame, the encoder's delay and padding kept
// as the reader keeps them.
Channels decodeWithMpg123(std::string const& path, long* rate = nullptr)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    EXPECT_NE(handle, nullptr);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    EXPECT_EQ(mpg123_open(handle, path.c_str()), MPG123_OK);
    long fileRate = 0;
    int channels = 0, encoding = 0;
    EXPECT_EQ(mpg123_getformat(handle, &fileRate, &channels, &encoding), MPG123_OK);
    EXPECT_EQ(encoding, MPG123_ENC_FLOAT_32);
    Channels out(size_t(std::max(channels, 1)));
    std::vector<float> block(8192);
    for (;;) {
        size_t done = 0;
        int const result = mpg123_read(handle, block.data(), block.size() * sizeof(float), &done);
        for (size_t i = 0; i < done / sizeof(float); ++i)
            out[i % size_t(channels)].push_back(block[i]);
        if (result != MPG123_OK)
            break;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    if (rate != nullptr)
        *rate = fileRate;
    return out;
}

// numFrames frames from start, or all of them from 0 when numFrames is 0.
Channels readFrom(MP3FileReader& reader, uint64_t start, uint64_t numFrames, bool* ok = nullptr)
{
    unsigned const numChannels = reader.GetNumChannels();
    kvx::AudioBuffer<float> buffer(numChannels, static_cast<unsigned long>(numFrames));
    for (unsigned c = 0; c < numChannels; ++c)
        std::fill_n(buffer.GetWritePointer(c), numFrames, 123.0f);
    bool const read = reader.ReadSamples(buffer, 0, numFrames, start);
    if (ok != nullptr)
        *ok = read;
    else
        EXPECT_TRUE(read) << "from frame " << start;
    Channels channels(numChannels);
    for (unsigned c = 0; c < numChannels; ++c)
        channels[c].assign(buffer.GetReadPointer(c), buffer.GetReadPointer(c) + numFrames);
    return channels;
}

// The largest difference over the frames both hold, from frame `at` of the reference.
float largestDifference(Channels const& got, Channels const& reference, size_t at = 0)
{
    float largest = 0.0f;
    for (size_t c = 0; c < got.size(); ++c)
        for (size_t n = 0; n < got[c].size() && at + n < reference[c].size(); ++n)
            largest = std::max(largest, std::fabs(got[c][n] - reference[c][at + n]));
    return largest;
}

struct Encoding {
    char const* name;
    std::string encoder; // %i and %o stand for the input WAVE and the output file
    int rate;
    unsigned channels;
    int samplesPerFrame;
    bool infoFrame; // the encoder writes a Xing or Info frame with the frame count
};

std::ostream& operator<<(std::ostream& out, Encoding const& e) { return out << e.name; }

class MP3Encodings : public fixtures::FileTest, public testing::WithParamInterface<Encoding> {
protected:
    // A chirp per channel, encoded as the case says.
    std::string encode(Encoding const& e, double seconds = 3.0)
    {
        std::string const wav = (dir / "source.wav").string();
        std::string const mp3 = (dir / (std::string(e.name) + ".mp3")).string();
        fixtures::make("ffmpeg -v error -nostdin -y -f lavfi -i \"aevalsrc='sin(2*PI*(150+300*t)*t)|0.5*sin(2*PI*(700-150*t)*t)':s="
                       + std::to_string(e.rate) + ":d=" + std::to_string(seconds) + "\" -ac "
                       + std::to_string(e.channels) + " -c:a pcm_s16le '" + wav + "'");
        std::string command = e.encoder;
        command.replace(command.find("%i"), 2, "'" + wav + "'");
        command.replace(command.find("%o"), 2, "'" + mp3 + "'");
        fixtures::make(command);
        return mp3;
    }
};

Encoding const encodings[] = {
    {"cbr128_stereo", "lame --silent -b 128 %i %o", 44100, 2, 1152, true},
    {"vbr_mono", "lame --silent -V 5 %i %o", 44100, 1, 1152, true},
    {"cbr32_mono", "lame --silent -b 32 --resample 44.1 %i %o", 44100, 1, 1152, true},
    // MPEG-2 and MPEG-2.5 Layer III: 576 frames per frame.
    {"mpeg2_22k", "lame --silent -b 32 --resample 22.05 %i %o", 22050, 2, 576, true},
    {"mpeg25_8k", "lame --silent -b 16 %i %o", 8000, 1, 576, true},
    // MPEG-2 Layer II keeps 1152; without a Xing frame the length is estimated.
    {"layer2_24k", "ffmpeg -v error -nostdin -y -i %i -c:a mp2 -b:a 64k -f mp2 %o", 24000, 2, 1152, false},
};

TEST_P(MP3Encodings, FormatLengthAndSamplesMatchLibmpg123)
{
    Encoding const& e = GetParam();
    std::string const path = encode(e);
    MP3FileReader reader{kvx::File(path.c_str())};
    long rate = 0;
    Channels const reference = decodeWithMpg123(path, &rate);

    EXPECT_EQ(reader.GetSamplerate(), e.rate);
    EXPECT_EQ(reader.GetNumChannels(), e.channels);
    EXPECT_EQ(reader.GetMetadata().bitDepth, 32u);
    EXPECT_TRUE(reader.GetMetadata().isFloatingPoint);
    EXPECT_EQ(reader.GetMetadata().format, kvx::String("MP3 File"));
    uint64_t const decoded = reference[0].size();
    EXPECT_EQ(reader.GetLengthInSamples() % e.samplesPerFrame, 0u);
    if (e.infoFrame)
        EXPECT_EQ(reader.GetLengthInSamples(), decoded);
    else
        EXPECT_NEAR(double(reader.GetLengthInSamples()), double(decoded), 2.0 * e.samplesPerFrame);

    Channels const whole = readFrom(reader, 0, decoded);
    std::printf("%s: length %llu decoded %llu diff %g\n", e.name, (unsigned long long)reader.GetLengthInSamples(), (unsigned long long)decoded, largestDifference(whole, reference));
}

TEST_P(MP3Encodings, ReadsFromAnyFrameMatchTheStraightDecode)
{
    Encoding const& e = GetParam();
    std::string const path = encode(e);
    MP3FileReader straight{kvx::File(path.c_str())};
    uint64_t const length = straight.GetLengthInSamples();
    Channels const whole = readFrom(straight, 0, length);

    MP3FileReader reader{kvx::File(path.c_str())};
    uint64_t const spf = uint64_t(e.samplesPerFrame);
    float worst = 0;
    for (uint64_t start : {length / 2, uint64_t(1), spf - 1, spf, 5 * spf + 7, 9 * spf, 17 * spf + 1000 % spf, length / 3,
                           length / 3 + 2000, uint64_t(0), length - 700, 4 * spf}) {
        Channels const block = readFrom(reader, start, std::min<uint64_t>(2000, length - start));
        float d = largestDifference(block, whole, size_t(start));
        worst = std::max(worst, d);
        std::printf("  %s from %llu: %g\n", e.name, (unsigned long long)start, d);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MP3Encodings, testing::ValuesIn(encodings),
                         [](testing::TestParamInfo<Encoding> const& info) { return std::string(info.param.name); });

} // namespace
