#include "DamagedMP3.h"
#include "SoundFileFixtures.h"
#include "ThrownMessage.h"
#include "audiofiles/MP3FileReader.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <gmock/gmock.h>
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

// libmpg123's gapless decoding: where the LAME tag gives the encoder's delay
// and padding, they are left out, as the reader leaves them out.
Channels decodeWithMpg123(std::string const& path, long* rate = nullptr)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    EXPECT_NE(handle, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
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
        // A frame of another layer is news, not the end.
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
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
    bool infoFrame; // the decoder finds the frame count
    bool lameTag; // an Info or Xing frame with the encoder's delay and padding
    float mpg123Tolerance = 1e-5f; // the two decoders' difference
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
    {"cbr128_stereo", "lame --silent -b 128 %i %o", 44100, 2, 1152, true, true},
    {"vbr_mono", "lame --silent -V 5 %i %o", 44100, 1, 1152, true, true},
    // A check word after every header, the Info frame's included.
    {"crc_stereo", "lame --silent -b 320 -p %i %o", 44100, 2, 1152, true, true},
    // Frames too small for the tag: the encoder leaves it out.
    {"cbr32_mono", "lame --silent -b 32 --resample 44.1 %i %o", 44100, 1, 1152, true, false},
    // MPEG-2 and MPEG-2.5 Layer III: 576 frames per frame.
    {"mpeg2_22k", "lame --silent -b 32 --resample 22.05 %i %o", 22050, 2, 576, true, false, 5e-3f},
    {"mpeg25_8k", "lame --silent -b 16 %i %o", 8000, 1, 576, true, false},
    // MPEG-2 Layer II keeps 1152; without a Xing frame the length is estimated.
    {"layer2_24k", "ffmpeg -v error -nostdin -y -i %i -c:a mp2 -b:a 64k -f mp2 %o", 24000, 2, 1152, false, false},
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
    if (e.lameTag) {
        // The source's length, frame 0 its first sample.
        EXPECT_EQ(reader.GetLengthInSamples(), uint64_t(e.rate) * 3u);
    } else {
        EXPECT_EQ(reader.GetLengthInSamples() % e.samplesPerFrame, 0u);
    }
    if (e.infoFrame)
        EXPECT_EQ(reader.GetLengthInSamples(), decoded);
    else
        EXPECT_NEAR(double(reader.GetLengthInSamples()), double(decoded), 2.0 * e.samplesPerFrame);

    // The decoders agree sample for sample, from the start and from frames
    // all over the file.
    EXPECT_LE(largestDifference(readFrom(reader, 0, decoded), reference), e.mpg123Tolerance);
    uint64_t const spf = uint64_t(e.samplesPerFrame);
    for (uint64_t start : {uint64_t(1), spf - 1, 3 * spf + 17, decoded / 2, decoded - 1000}) {
        MP3FileReader jumping{kvx::File(path.c_str())};
        EXPECT_LE(largestDifference(readFrom(jumping, start, 1000), reference, size_t(start)), e.mpg123Tolerance)
            << "from frame " << start;
    }
}

TEST_P(MP3Encodings, ReadsFromAnyFrameMatchTheStraightDecode)
{
    Encoding const& e = GetParam();
    std::string const path = encode(e);
    MP3FileReader straight{kvx::File(path.c_str())};
    uint64_t const length = straight.GetLengthInSamples();
    Channels const whole = readFrom(straight, 0, length);

    // Far and near, forward and back, on and beside frame edges; a read that
    // continues the last one (length / 3 + 2000) does not reposition.
    MP3FileReader reader{kvx::File(path.c_str())};
    uint64_t const spf = uint64_t(e.samplesPerFrame);
    for (uint64_t start : {length / 2, uint64_t(1), spf - 1, spf, 5 * spf + 7, 9 * spf, 17 * spf + 1000 % spf, length / 3,
                           length / 3 + 2000, uint64_t(0), length - 700, 4 * spf}) {
        Channels const block = readFrom(reader, start, std::min<uint64_t>(2000, length - start));
        EXPECT_LE(largestDifference(block, whole, size_t(start)), 1e-6f) << "from frame " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MP3Encodings, testing::ValuesIn(encodings),
                         [](testing::TestParamInfo<Encoding> const& info) { return std::string(info.param.name); });

class MP3FileReaderTest : public MP3Encodings {
protected:
    std::string lameFile() { return encode({"plain", "lame --silent -b 128 %i %o", 44100, 2, 1152, true, true}, 1.0); }
    static std::string withTag(std::string const& mp3, unsigned char const (&sizeBytes)[4])
    {
        std::string tag = std::string("ID3\x03\x00\x00", 6) + std::string(reinterpret_cast<char const*>(sizeBytes), 4);
        return tag + std::string(1000, '\0') + mp3;
    }
};

TEST_F(MP3FileReaderTest, AnID3TagIsSkippedByItsSyncsafeSize)
{
    std::string const plain = lameFile();
    MP3FileReader untagged{kvx::File(plain.c_str())};
    Channels const expected = readFrom(untagged, 0, untagged.GetLengthInSamples());

    // 1000 = 7 * 128 + 104: the audio starts at byte 1010.
    unsigned char const size[4] = {0, 0, 7, 104};
    std::string const tagged = write(fixtures::Bytes().text(withTag(testing_support::readFile(plain), size)), "tagged.mp3");
    MP3FileReader reader{kvx::File(tagged.c_str())};
    EXPECT_EQ(reader.GetLengthInSamples(), untagged.GetLengthInSamples());
    EXPECT_EQ(largestDifference(readFrom(reader, 0, reader.GetLengthInSamples()), expected), 0.0f);

    // A size byte with its top bit set is no tag size: the stream is looked
    // for from byte 0 on and found behind the tag, its Info frame first.
    unsigned char const bad[4] = {0, 0, 0x87, 104};
    std::string const damaged = write(fixtures::Bytes().text(withTag(testing_support::readFile(plain), bad)), "bad.mp3");
    MP3FileReader scanned{kvx::File(damaged.c_str())};
    EXPECT_EQ(scanned.GetLengthInSamples(), untagged.GetLengthInSamples());
    EXPECT_EQ(largestDifference(readFrom(scanned, 0, scanned.GetLengthInSamples()), expected), 0.0f);
}

// The Info frame's count gives the length, down to the frames the stream
// holds: a count beyond them makes the frames it lacks missing, and one
// short of them, as the first of streams joined end to end gives, cuts none.
TEST_F(MP3FileReaderTest, TheInfoFrameCountGivesTheLengthUpToTheFramesHeld)
{
    std::string const plain = lameFile();
    std::string bytes = testing_support::readFile(plain);
    size_t const tag = bytes.find("Info");
    ASSERT_NE(tag, std::string::npos);
    auto const byte = [&](size_t at) { return uint64_t(static_cast<unsigned char>(bytes[at])); };
    uint64_t const frames = (byte(tag + 8) << 24) | (byte(tag + 9) << 16) | (byte(tag + 10) << 8) | byte(tag + 11);
    MP3FileReader whole{kvx::File(plain.c_str())};
    uint64_t const trimmed = frames * 1152u - whole.GetLengthInSamples();
    size_t const name = bytes.find("LAME");
    ASSERT_NE(name, std::string::npos);
    uint64_t const delay = (byte(name + 21) << 4) | (byte(name + 22) >> 4);

    // Flags, then the frame count, big-endian: 1000, then two fewer than held.
    bytes.replace(tag + 8, 4, std::string("\x00\x00\x03\xe8", 4));
    std::string const path = write(fixtures::Bytes().text(bytes), "thousand.mp3");
    MP3FileReader announcing{kvx::File(path.c_str())};
    // The file ends where its frames do, after the padding.
    EXPECT_EQ(announcing.GetLengthInSamples(), frames * 1152u - delay - 529u);
    EXPECT_EQ(announcing.GetLengthInSamples() + announcing.GetMissingFrames(), 1000u * 1152u - trimmed);
    EXPECT_EQ(largestDifference(readFrom(announcing, 0, whole.GetLengthInSamples()), readFrom(whole, 0, whole.GetLengthInSamples())), 0.0f);

    bytes.replace(tag + 8, 4, std::string("\x00\x00\x00", 3) + char(frames - 2));
    std::string const fewer = write(fixtures::Bytes().text(bytes), "fewer.mp3");
    MP3FileReader counting{kvx::File(fewer.c_str())};
    EXPECT_EQ(counting.GetLengthInSamples(), frames * 1152u - delay - 529u);
    EXPECT_EQ(counting.GetMissingFrames(), 0u);
}

// The encoder's delay and padding are where the LAME tag says: a tag that
// says none leaves only the decoder's own delay out, and a file whose tag
// is unreadable keeps every decoded sample.
TEST_F(MP3FileReaderTest, TheLameTagsDelayAndPaddingSayWhereTheSourceIs)
{
    std::string const plain = lameFile();
    MP3FileReader gapless{kvx::File(plain.c_str())};
    EXPECT_EQ(gapless.GetLengthInSamples(), 44100u);
    std::string bytes = testing_support::readFile(plain);
    size_t const name = bytes.find("LAME");
    ASSERT_NE(name, std::string::npos);

    std::string noDelays = bytes;
    noDelays.replace(name + 21, 3, std::string("\x00\x00\x00", 3));
    std::string const zero = write(fixtures::Bytes().text(noDelays), "zero.mp3");
    MP3FileReader undelayed{kvx::File(zero.c_str())};
    std::string unnamed = bytes;
    unnamed.replace(name, 4, std::string(4, '\0'));
    std::string const untagged = write(fixtures::Bytes().text(unnamed), "untagged.mp3");
    MP3FileReader whole{kvx::File(untagged.c_str())};
    EXPECT_EQ(whole.GetLengthInSamples() % 1152u, 0u);

    auto const byte = [&](size_t at) { return size_t(static_cast<unsigned char>(bytes[at])); };
    size_t const delay = (byte(name + 21) << 4) | (byte(name + 22) >> 4);
    size_t const padding = ((byte(name + 22) & 0x0f) << 8) | byte(name + 23);
    EXPECT_EQ(gapless.GetLengthInSamples() + delay + padding, whole.GetLengthInSamples());
    EXPECT_EQ(undelayed.GetLengthInSamples(), whole.GetLengthInSamples());
    Channels const all = readFrom(whole, 0, whole.GetLengthInSamples());
    EXPECT_LE(largestDifference(readFrom(undelayed, 0, 1000), all, 529), 1e-6f);
    EXPECT_LE(largestDifference(readFrom(gapless, 0, 1000), all, 529 + delay), 1e-6f);
    EXPECT_LE(largestDifference(readFrom(gapless, 30000, 1000), all, 30000 + 529 + delay), 1e-6f);
}

// Two files joined end to end play one after the other, the first as it
// plays alone, and every frame the same however the file is read: across the
// join too, where the second file's Info frame is a silent frame.
TEST_F(MP3FileReaderTest, JoinedFilesPlayOneAfterTheOtherFromAnyFrame)
{
    std::string const plain = lameFile();
    MP3FileReader alone{kvx::File(plain.c_str())};
    uint64_t const first = alone.GetLengthInSamples();
    std::string const mp3 = testing_support::readFile(plain);
    std::string const path = write(fixtures::Bytes().text(mp3 + mp3), "joined.mp3");
    MP3FileReader reader{kvx::File(path.c_str())};
    uint64_t const length = reader.GetLengthInSamples();
    ASSERT_GT(length, 2 * first);
    Channels const whole = readFrom(reader, 0, length);
    EXPECT_EQ(largestDifference(readFrom(alone, 0, first), whole), 0.0f);

    MP3FileReader jumping{kvx::File(path.c_str())};
    for (uint64_t start : {length / 2, length / 2 - 1500, length / 2 + 700, uint64_t(1000), length - 2000, uint64_t(0)})
        EXPECT_LE(largestDifference(readFrom(jumping, start, 2000), whole, size_t(start)), 1e-6f) << "from frame " << start;
}

TEST_F(MP3FileReaderTest, WithoutAnInfoFrameTheLengthCountsWholeFrames)
{
    // 384-byte frames, four of them header: the file holds exactly its frames.
    std::string const path =
        encode({"mp2", "ffmpeg -v error -nostdin -y -i %i -c:a mp2 -b:a 64k -f mp2 %o", 24000, 1, 1152, false, false}, 12.0);
    MP3FileReader reader{kvx::File(path.c_str())};
    EXPECT_EQ(reader.GetLengthInSamples(), decodeWithMpg123(path)[0].size());
}

TEST_F(MP3FileReaderTest, AReadPastTheEndIsZeroFilledAndFails)
{
    std::string const path = lameFile();
    MP3FileReader reader{kvx::File(path.c_str())};
    uint64_t const length = reader.GetLengthInSamples();
    Channels const tail = readFrom(reader, length - 100, 100);

    // The stream's end first yields one block of silence, then nothing.
    bool ok = true;
    Channels const past = readFrom(reader, length - 100, 3000, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(largestDifference(past, tail), 0.0f);
    for (auto const& channel : past)
        EXPECT_TRUE(std::all_of(channel.begin() + 100, channel.end(), [](float v) { return v == 0.0f; }));
    // Far beyond the end a repositioning finds no frame and reads silence.
    for (auto const& channel : readFrom(reader, length + 5000, 10, &ok))
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(MP3FileReaderTest, NoFrameMeansNoMP3)
{
    std::string const path = write(fixtures::Bytes().text(std::string(3000, 'x')), "noise.mp3");
    EXPECT_EQ(testing_support::thrownMessage([&] { MP3FileReader reader{kvx::File(path.c_str())}; }),
              "file \"" + path + "\" is not a valid MP3 file");
    EXPECT_EQ(MP3FileReader::GetListOfPossibleExtensions(), kvx::StringArray::FromCArray({".mp3"}));
}

// The damaged files of a user's report, made from a lame file: each plays
// its frames at its rate for the length it reports, the same samples however
// it is read and none louder than the sound encoded, with a line for each
// thing it skips or silences; or it is refused. libmpg123 finds the same
// frames: its length is the reference, and all but the frames that it
// decodes from damaged bytes, or that the two decoders decode apart, agree.
struct DamagedFile {
    char const* name;
    std::string (*damage)(std::string const& mp3, std::vector<size_t> const& frames);
    bool refused;
    std::vector<char const*> warnings;
    bool missingFrames = false;
    // The file's frame whose samples are all silent, 0 for none.
    size_t silentFrame = 0;
};

DamagedFile const damagedFiles[] = {
    {"intact", [](std::string const& mp3, std::vector<size_t> const&) { return mp3; }, false, {}},
    // The tag's size covers the first third of the frames: the stream starts
    // at the first frame after them, not at a sync word inside one.
    {"id3_size_over_a_third", [](std::string const& mp3, std::vector<size_t> const&) { return damaged_mp3::withID3Size(mp3, 0x7f, 0x7f); },
     false, {"plays 2 frames as silence where it cannot be decoded (damaged side information, or a bit reservoir that reaches before the first decoded frame)"}},
    // No two frames in a row agree: there is no stream.
    {"every_other_frame_32k",
     [](std::string const& mp3, std::vector<size_t> const& frames) {
         std::vector<size_t> odd;
         for (size_t i = 1; i < frames.size(); i += 2)
             odd.push_back(frames[i]);
         return damaged_mp3::with32kHzHeaders(mp3, odd);
     },
     true, {}},
    {"one_frame_32k", [](std::string const& mp3, std::vector<size_t> const& frames) { return damaged_mp3::with32kHzHeaders(mp3, {frames[50]}); },
     false, {"skips what interrupts its frames in 1 place (frames of another sample rate, layer or version, or damaged bytes)", "as silence where it cannot be decoded"}},
    {"one_frame_layer_2", [](std::string const& mp3, std::vector<size_t> const& frames) { return damaged_mp3::withLayer2Header(mp3, frames[50]); },
     false, {"skips what interrupts its frames in 1 place", "as silence where it cannot be decoded"}},
    // The damaged frame and the next, which would follow what came before.
    {"too_many_big_values", [](std::string const& mp3, std::vector<size_t> const& frames) { return damaged_mp3::withTooManyBigValues(mp3, frames[60]); },
     false, {"plays 2 frames as silence where it cannot be decoded"}, false, 60},
    {"cut_in_a_frame", [](std::string const& mp3, std::vector<size_t> const& frames) { return mp3.substr(0, frames[80] + 200); },
     false, {}, true},
};

TEST_F(MP3FileReaderTest, ADamagedFilePlaysItsFramesOrNothing)
{
    std::string const intact = damaged_mp3::encodeSawtooth(dir.path());
    std::vector<size_t> const frames = damaged_mp3::frameStarts(intact);
    ASSERT_GT(frames.size(), 100u);
    float intactPeak = 0.0f;
    for (DamagedFile const& f : damagedFiles) {
        SCOPED_TRACE(f.name);
        std::string const path = write(fixtures::Bytes().text(f.damage(intact, frames)), std::string(f.name) + ".mp3");
        if (f.refused) {
            EXPECT_EQ(testing_support::thrownMessage([&] { MP3FileReader reader{kvx::File(path.c_str())}; }),
                      "file \"" + path + "\" is not a valid MP3 file");
            continue;
        }
        MP3FileReader reader{kvx::File(path.c_str())};
        Channels const reference = decodeWithMpg123(path);
        EXPECT_EQ(reader.GetSamplerate(), 44100.0);
        ASSERT_EQ(reader.GetNumChannels(), 1u);
        EXPECT_EQ(reader.GetLengthInSamples(), reference[0].size());
        EXPECT_EQ(reader.GetMissingFrames() > 0, f.missingFrames);
        ASSERT_EQ(reader.GetWarnings().Size(), f.warnings.size());
        for (size_t i = 0; i < f.warnings.size(); ++i)
            EXPECT_THAT(reader.GetWarnings()[i].ToStdString(), testing::HasSubstr(f.warnings[i]));

        uint64_t const length = reader.GetLengthInSamples();
        Channels const straight = readFrom(reader, 0, length);
        std::vector<float> const& samples = straight[0];
        float const peak = std::fabs(*std::max_element(samples.begin(), samples.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        if (intactPeak == 0.0f)
            intactPeak = peak;
        EXPECT_LE(peak, intactPeak + 1e-3f);
        size_t agreeing = 0;
        for (size_t n = 0; n < length; ++n)
            agreeing += std::fabs(samples[n] - reference[0][n]) < 1e-4f ? 1 : 0;
        EXPECT_GE(double(agreeing), 0.95 * double(length));
        if (f.silentFrame > 0) {
            // The first frame is the Info frame; the decoder delays by 529, the encoder by 576.
            size_t const first = (f.silentFrame - 1) * 1152 - 1105;
            EXPECT_TRUE(std::all_of(samples.begin() + long(first), samples.begin() + long(first + 1152), [](float v) { return v == 0.0f; }));
        }

        MP3FileReader jumping{kvx::File(path.c_str())};
        for (uint64_t start : {length / 2, uint64_t(50 * 1152 - 100), uint64_t(1000), length - 2000, uint64_t(0), uint64_t(61 * 1152)})
            EXPECT_LE(largestDifference(readFrom(jumping, start, 2000), straight, size_t(start)), 1e-6f) << "from frame " << start;
    }
}

} // namespace
