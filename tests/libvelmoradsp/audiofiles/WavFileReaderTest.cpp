#include "SoundFileFixtures.h"
#include "ThrownMessage.h"
#include "audiofiles/BWAVChunk.h"
#include "audiofiles/WavFileReader.h"
#include "files/File.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cstdint>

using fixtures::Bytes;
using fixtures::w64Chunk;
using fixtures::w64File;
using fixtures::w64Guid;
using kvx::WavFileReader;
using Mapping = kvx::InterleavedSampleData::Mapping;

namespace {

std::string const soxNoise = "sox -V0 -n -r 44100 ";
std::string const ffmpegNoise = "ffmpeg -loglevel error -y -f lavfi -i 'anoisesrc=d=0.01:r=48000:a=1' ";

class WavFromTools : public fixtures::FileTest, public testing::WithParamInterface<fixtures::ToolFile> {};

} // namespace

// Every sample of files that other programs wrote, at every start frame, on
// both read paths, is what libsndfile decodes from the same file.
TEST_P(WavFromTools, DecodesLikeLibsndfileAtEveryStart)
{
    fixtures::ToolFile const& f = GetParam();
    std::string const path = (dir / (std::string("in") + f.extension)).string();
    ASSERT_NO_FATAL_FAILURE(f.writeTo(path));
    fixtures::Reference const reference = fixtures::decodeWithLibsndfile(path);
    for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
        WavFileReader reader{kvx::File(path.c_str()), mapping};
        EXPECT_EQ(reader.IsMemoryMapped(), mapping == Mapping::whenPossible);
        EXPECT_EQ(reader.GetMetadata().isFloatingPoint, f.expectFloat);
        fixtures::expectSameSamplesAtEveryStart(reader, reference, 64);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wave, WavFromTools,
    testing::Values(fixtures::ToolFile{"sox_u8", soxNoise + "-c 2 -e unsigned -b 8 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_s16", soxNoise + "-c 2 -b 16 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_s24_extensible", soxNoise + "-c 3 -b 24 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_s32", soxNoise + "-c 2 -b 32 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_f32", soxNoise + "-c 2 -e floating-point -b 32 %s synth 0.01 whitenoise", ".wav", true},
                    fixtures::ToolFile{"sox_f64", soxNoise + "-c 1 -e floating-point -b 64 %s synth 0.01 whitenoise", ".wav", true},
                    // Eleven channels: one group of eight through the vector kernels, three beside it.
                    fixtures::ToolFile{"sox_s16_11ch", soxNoise + "-c 11 -b 16 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_s24_11ch", soxNoise + "-c 11 -b 24 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_s32_11ch", soxNoise + "-c 11 -b 32 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile{"sox_f32_11ch", soxNoise + "-c 11 -e floating-point -b 32 %s synth 0.01 whitenoise", ".wav", true},
                    fixtures::ToolFile{"sox_w64", soxNoise + "-c 2 -b 24 %s synth 0.01 whitenoise", ".w64", false},
                    // 24 valid bits in 32: the extensible header says so, the samples are 32-bit.
                    fixtures::ToolFile{"ffmpeg_s24_in_32", ffmpegNoise + "-ac 2 -c:a pcm_s32le -bits_per_raw_sample 24 %s", ".wav", false},
                    fixtures::ToolFile{"ffmpeg_s16_mono", ffmpegNoise + "-c:a pcm_s16le %s", ".wav", false},
                    fixtures::ToolFile{"ffmpeg_s24_6ch", ffmpegNoise + "-ac 6 -c:a pcm_s24le %s", ".wav", false},
                    fixtures::ToolFile{"ffmpeg_f32", ffmpegNoise + "-c:a pcm_f32le %s", ".wav", true},
                    fixtures::ToolFile{"ffmpeg_f64", ffmpegNoise + "-c:a pcm_f64le %s", ".wav", true},
                    fixtures::ToolFile{"ffmpeg_rf64", ffmpegNoise + "-ac 2 -c:a pcm_s24le -rf64 always %s", ".wav", false},
                    fixtures::ToolFile{"ffmpeg_w64", ffmpegNoise + "-ac 2 -c:a pcm_s16le -f w64 %s", ".w64", false},
                    fixtures::ToolFile{"libsndfile_wavex_float", "", ".wav", true, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
                    fixtures::ToolFile{"libsndfile_rf64_s24", "", ".wav", false, SF_FORMAT_RF64 | SF_FORMAT_PCM_24},
                    fixtures::ToolFile{"libsndfile_w64_s32", "", ".w64", false, SF_FORMAT_W64 | SF_FORMAT_PCM_32},
                    fixtures::ToolFile{"libsndfile_w64_u8", "", ".w64", false, SF_FORMAT_W64 | SF_FORMAT_PCM_U8}),
    fixtures::nameOf);

namespace {

class WavFixture : public fixtures::FileTest {
protected:
    std::string write(Bytes const& bytes, std::string const& name = "f.wav") { return FileTest::write(bytes, name); }

    std::string errorOpening(std::string const& path)
    {
        return testing_support::thrownMessage([&] { WavFileReader reader{kvx::File(path.c_str())}; });
    }
};

Bytes samples16(std::vector<int16_t> const& values)
{
    Bytes b;
    for (int16_t v : values)
        b.le16(static_cast<uint16_t>(v));
    return b;
}

} // namespace

TEST_F(WavFixture, PlainStereoFileMetadata)
{
    std::string const path = (dir / "one-second.wav").string();
    fixtures::make("sox -V0 -n -r 44100 -c 2 -b 16 '" + path + "' trim 0 1");
    WavFileReader reader{kvx::File(path.c_str())};
    kvx::AudioFilesMetadata const& m = reader.GetMetadata();
    EXPECT_EQ(m.length, 44100u);
    EXPECT_EQ(m.bitDepth, 16u);
    EXPECT_EQ(m.numChannels, 2u);
    EXPECT_EQ(m.sampleRate, 44100.0);
    EXPECT_EQ(m.GetFormat().ToStdString(), "WAV File");
    EXPECT_EQ(reader.GetLengthInMilliseconds(), 1000.0);
    EXPECT_EQ(reader.GetDefaultFileExtensionForThisFormat().ToStdString(), ".wav");
    EXPECT_EQ(reader.GetFileName(), kvx::String(path));
}

TEST_F(WavFixture, HeaderErrorsNameTheirCause)
{
    Bytes const valid = riffWave(Bytes().riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16)).riffChunk("data", samples16({1, 2})));
    Bytes notWave = valid;
    notWave.data[8] = 'A'; // "AAVE"
    Bytes bw64 = valid;
    std::copy_n("BW64", 4, bw64.data.begin());
    Bytes badRiffGuid = w64File(w64Chunk("fmt ", fixtures::fmtBody(1, 8000, 16)));
    badRiffGuid.data[4] ^= 0xFF;
    Bytes badWaveGuid = w64File(w64Chunk("fmt ", fixtures::fmtBody(1, 8000, 16)));
    badWaveGuid.data[24] = 'W';
    Bytes shortDs64 = Bytes().text("RF64").le32(0xFFFFFFFF).text("WAVE");
    shortDs64.riffChunk("ds64", Bytes().zeros(24)).riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16));

    struct Case {
        Bytes bytes;
        std::string expected; // with @ for the quoted path
    };
    for (Case const& c : {Case{notWave, "file @ is not a valid WAV file"}, Case{bw64, "BW64 chunk is not handled"},
                          Case{badRiffGuid, "invalid riff chunk for w64"}, Case{badWaveGuid, "invalid wave chunk for w64"},
                          Case{shortDs64, "file @ is not a valid WAV file"}, Case{Bytes().text("RI"), "file @ is not a valid WAV file"}}) {
        std::string const path = write(c.bytes);
        std::string expected = c.expected;
        if (auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, "\"" + path + "\"");
        EXPECT_EQ(errorOpening(path), expected);
    }
}

TEST_F(WavFixture, WalkPadsOddChunksAndStepsPastEmptyOnes)
{
    Bytes const fmt = Bytes().riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16));
    Bytes const data = Bytes().riffChunk("data", samples16({100, 200, 300}));
    // An odd-sized chunk is followed by one pad byte.
    WavFileReader padded{kvx::File(write(riffWave(Bytes(fmt).riffChunk("odd ", Bytes().text("abc")).raw(data.data))).c_str())};
    EXPECT_EQ(padded.GetLengthInSamples(), 3u);
    EXPECT_TRUE(fixtures::warningsOf(padded).empty());

    // An unknown chunk of size 0 is stepped past, before the fmt chunk as
    // before the data. The walk once ended there and lost the whole file.
    for (Bytes const& chunks : {Bytes(fmt).riffChunk("PAD ", Bytes()).raw(data.data),
                                Bytes().riffChunk("zero", Bytes()).raw(fmt.data).raw(data.data)}) {
        WavFileReader stepped{kvx::File(write(riffWave(chunks)).c_str())};
        EXPECT_EQ(fixtures::readChannels(stepped, 0, 3)[0], (std::vector<float>{100 / 32768.0f, 200 / 32768.0f, 300 / 32768.0f}));
        EXPECT_TRUE(fixtures::warningsOf(stepped).empty());
    }
    // Zeros name no chunk: they end the walk, which says so.
    WavFileReader zeros{kvx::File(write(riffWave(Bytes(fmt).zeros(64).raw(data.data))).c_str())};
    EXPECT_EQ(zeros.GetLengthInSamples(), 0u);
    EXPECT_EQ(fixtures::warningsOf(zeros),
              std::vector<std::string>{"has a chunk of size 0, which ends its list of chunks before any sound data: it plays nothing"});

    // A data chunk before the fmt chunk has no frame size to count with.
    WavFileReader dataFirst{kvx::File(write(riffWave(Bytes(data).raw(fmt.data))).c_str())};
    EXPECT_EQ(dataFirst.GetLengthInSamples(), 0u);
    EXPECT_EQ(fixtures::warningsOf(dataFirst), std::vector<std::string>{"has its data chunk before its fmt chunk: it plays nothing"});
}

// Encodings that are not read open with no frames, on purpose, and say which
// they are: by name where the format tag has one, whether the tag stands in
// the fmt chunk or in an extensible one's sub-format.
TEST_F(WavFixture, EncodingsNotReadAreNamed)
{
    auto extensible = [](std::vector<uint8_t> const& subFormat) {
        return fixtures::fmtBody(1, 8000, 16, 0xFFFE).le16(22).le16(16).le32(4).raw(subFormat);
    };
    struct Case {
        Bytes fmt;
        char const* warning;
    };
    for (Case const& c :
         {Case{fixtures::fmtBody(1, 8000, 16, 0x0055), "is encoded as MPEG layer 3 (format tag 0x0055), which is not read: it plays nothing"},
          Case{fixtures::fmtBody(1, 8000, 16, 0xA123), "is encoded with format tag 0xa123, which is not read: it plays nothing"},
          Case{fixtures::fmtBody(1, 8000, 16, 0xFFFE).le16(0),
               "has an extensible fmt chunk of 18 bytes, too short to name its encoding: it plays nothing"},
          Case{extensible({0x06, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}),
               "is encoded as A-law (sub-format 0x0006), which is not read: it plays nothing"},
          Case{extensible({0x03, 0, 0, 0, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0}),
               "is encoded as the sub-format 00000003-0721-11d3-8644-c8c1ca000000, which is not read: it plays nothing"}}) {
        WavFileReader reader{kvx::File(write(riffWave(Bytes().riffChunk("fmt ", c.fmt).riffChunk("data", samples16({1, 2})))).c_str())};
        EXPECT_EQ(reader.GetLengthInSamples(), 0u) << c.warning;
        EXPECT_EQ(fixtures::warningsOf(reader), std::vector<std::string>{c.warning});
    }
}

// The length reported is the first data chunk's, and so are the samples.
TEST_F(WavFixture, OnlyTheFirstDataChunkPlays)
{
    Bytes const first = samples16({100, 200, 300});
    Bytes const second = samples16({-5, -5});
    Bytes const riff = riffWave(Bytes().riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16)).riffChunk("data", first).riffChunk("data", second));
    Bytes const w64 = w64File(Bytes()
                                  .raw(w64Chunk("fmt ", fixtures::fmtBody(1, 8000, 16)).data)
                                  .raw(w64Chunk("data", first).data)
                                  .raw(w64Chunk("data", second).data));
    for (std::string const& path : {write(riff), write(w64, "f.w64")}) {
        WavFileReader reader{kvx::File(path.c_str())};
        EXPECT_EQ(fixtures::readChannels(reader, 0, 4)[0], (std::vector<float>{100 / 32768.0f, 200 / 32768.0f, 300 / 32768.0f, 0}))
            << path;
        EXPECT_TRUE(fixtures::warningsOf(reader).empty());
    }
}

TEST_F(WavFixture, Rf64TakesTheDataLengthFromDs64)
{
    Bytes file = Bytes().text("RF64").le32(0xFFFFFFFF).text("WAVE");
    file.riffChunk("ds64", Bytes().le64(0).le64(6).le64(3).le32(0));
    file.riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16));
    file.text("data").le32(0xFFFFFFFF).raw(samples16({-32768, 0, 32767}).data);
    file.riffChunk("cue ", Bytes().le32(1).le32(9).le32(0).text("data").le32(0).le32(0).le32(2));
    file.patchLe32(20, static_cast<uint32_t>(file.size() - 8)); // RIFF size in ds64
    WavFileReader reader{kvx::File(write(file).c_str())};
    EXPECT_TRUE(reader.GetMetadata().isRF64);
    EXPECT_EQ(reader.GetLengthInSamples(), 3u);
    // The walk resumed after the data as ds64 sized it and found the cue chunk.
    EXPECT_EQ(reader.GetMetadata().GetNumMarkers(), 1u);
    EXPECT_EQ(fixtures::readChannels(reader, 0, 3)[0], (std::vector<float>{-1.0f, 0.0f, 32767.0f / 32768.0f}));
}

TEST_F(WavFixture, Wave64ChunksAreAlignedToEightBytes)
{
    // A data body of 100 bytes: the next chunk starts 104 bytes after it.
    Bytes bext = Bytes().text("found").zeros(597);
    Bytes const file = w64File(Bytes()
                                   .raw(w64Chunk("fmt ", fixtures::fmtBody(2, 8000, 16)).data)
                                   .raw(w64Chunk("data", Bytes().zeros(100)).data)
                                   .raw(w64Chunk("bext", bext).data));
    WavFileReader reader{kvx::File(write(file, "f.w64").c_str())};
    EXPECT_EQ(reader.GetLengthInSamples(), 25u);
    EXPECT_EQ(reader.GetMetadata().GetFormat().ToStdString(), "WAV File (BWF) (w64)");
    EXPECT_EQ(reader.GetBroadcastWavePairs().GetValue(kvx::BWAVChunk::bwavDescription, "").ToStdString(), "found");
}

TEST_F(WavFixture, ExtensibleSubFormats)
{
    auto extensible = [](int channels, int bits, std::vector<uint8_t> const& guid) {
        Bytes body = fixtures::fmtBody(channels, 8000, bits, 0xFFFE);
        return body.le16(22).le16(static_cast<unsigned>(bits)).le32(0).raw(guid);
    };
    std::vector<uint8_t> const ieeeFloat = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    std::vector<uint8_t> const ambisonicPcm = {1, 0, 0, 0, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0};
    std::vector<uint8_t> const ambisonicFloat = {3, 0, 0, 0, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0};

    Bytes floats;
    for (float v : {1.5f, -2.0f})
        floats.le32(std::bit_cast<uint32_t>(v));
    // Floats are delivered as stored, never scaled or clipped.
    WavFileReader floatReader{kvx::File(write(riffWave(Bytes().riffChunk("fmt ", extensible(1, 32, ieeeFloat)).riffChunk("data", floats))).c_str())};
    EXPECT_EQ(fixtures::readChannels(floatReader, 0, 2)[0], (std::vector<float>{1.5f, -2.0f}));

    WavFileReader ambisonic{kvx::File(write(riffWave(Bytes().riffChunk("fmt ", extensible(1, 16, ambisonicPcm)).riffChunk("data", samples16({16384})))).c_str())};
    EXPECT_TRUE(ambisonic.IsAmbisonic());
    EXPECT_EQ(fixtures::readChannels(ambisonic, 0, 1)[0], (std::vector<float>{0.5f}));

    WavFileReader unplayable{kvx::File(write(riffWave(Bytes().riffChunk("fmt ", extensible(1, 32, ambisonicFloat)).riffChunk("data", floats))).c_str())};
    EXPECT_EQ(unplayable.GetLengthInSamples(), 0u);
}

// Widths between whole bytes are stored left-justified in the next whole
// byte size, and integers wider than 32 bits keep their bits below the top
// 32 until they are rounded to float: each plays its samples, with the
// length its whole frames give, on both read paths.
TEST_F(WavFixture, IntegerWidthsBetweenWholeBytesAndWiderThanThirtyTwoBits)
{
    struct Case {
        int bits;
        int bytes;
        std::vector<int64_t> stored; // as the file holds them, left-justified in `bytes`
        std::vector<float> expected;
    };
    for (Case const& c : {
             Case{4, 1, {0x00, 0x80, 0xF0}, {-1.0f, 0.0f, 0.875f}}, // unsigned, as all WAVE bytes
             Case{12, 2, {-2048 << 4, 2047 << 4, 1 << 4}, {-1.0f, 32752 / 32768.0f, 1 / 2048.0f}},
             Case{20, 3, {-524288 << 4, 524287 << 4, 1 << 4}, {-1.0f, 8388592 / 8388608.0f, 1 / 524288.0f}},
             Case{36, 5, {-(int64_t(1) << 39), int64_t(1) << 38, 1 << 4}, {-1.0f, 0.5f, 0x1p-35f}},
             Case{64, 8, {INT64_MIN, int64_t(1) << 31, -(int64_t(1) << 62)}, {-1.0f, 0x1p-32f, -0.5f}},
         }) {
        // Two channels, the second one's samples in the other order.
        Bytes data;
        for (size_t frame = 0; frame < 3; ++frame)
            for (int64_t value : {c.stored[frame], c.stored[2 - frame]})
                for (int byte = 0; byte < c.bytes; ++byte)
                    data.u8(static_cast<unsigned>((static_cast<uint64_t>(value) >> (8 * byte)) & 0xFF));
        Bytes fmt = fixtures::fmtBody(2, 8000, c.bits);
        fmt.data[12] = static_cast<uint8_t>(2 * c.bytes); // block alignment: whole bytes
        std::string const path = write(riffWave(Bytes().riffChunk("fmt ", fmt).riffChunk("data", data)));
        for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
            WavFileReader reader{kvx::File(path.c_str()), mapping};
            EXPECT_EQ(reader.GetLengthInSamples(), 3u) << c.bits;
            EXPECT_EQ(reader.GetMetadata().bitDepth, static_cast<uint32_t>(c.bits));
            auto const channels = fixtures::readChannels(reader, 0, 3);
            EXPECT_EQ(channels[0], c.expected) << c.bits;
            EXPECT_EQ(channels[1], (std::vector<float>{c.expected[2], c.expected[1], c.expected[0]})) << c.bits;
        }
    }
}

// A 16-bit file that ffmpeg turns into 64-bit integers: the same samples, exactly.
TEST_F(WavFixture, SixtyFourBitIntegersFromFfmpegPlayTheirSignal)
{
    std::string const s64 = (dir / "s64.wav").string();
    std::string const s16 = (dir / "s16.wav").string();
    fixtures::make("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:sample_rate=48000:d=0.05' -ac 2 -c:a pcm_s16le '"
                   + s16 + "'");
    fixtures::make("ffmpeg -loglevel error -y -i '" + s16 + "' -c:a pcm_s64le '" + s64 + "'");
    WavFileReader wide{kvx::File(s64.c_str())};
    WavFileReader narrow{kvx::File(s16.c_str())};
    EXPECT_EQ(wide.GetMetadata().bitDepth, 64u);
    EXPECT_FALSE(wide.GetMetadata().isFloatingPoint);
    ASSERT_EQ(wide.GetLengthInSamples(), 2400u);
    ASSERT_EQ(narrow.GetLengthInSamples(), 2400u);
    auto const expected = fixtures::readChannels(narrow, 0, 2400);
    EXPECT_EQ(fixtures::readChannels(wide, 0, 2400), expected);
    EXPECT_GT(*std::max_element(expected[0].begin(), expected[0].end()), 0.08f);
}

// A data chunk that claims more than the file holds (the largest size, as a
// header written before its data says), and a file that ends in the middle
// of a frame: the file ends with its last whole frame, on both paths, and
// the frames announced beyond are counted.
TEST_F(WavFixture, DataClaimingMoreThanTheFileHoldsEndsWithTheLastWholeFrame)
{
    for (uint32_t claimed : {4000u, 0xFFFFFFFFu}) {
        Bytes file = riffWave(Bytes().riffChunk("fmt ", fixtures::fmtBody(2, 8000, 16)).text("data").le32(claimed));
        file.raw(samples16({1000, -1000, 2000, -2000}).data).le16(static_cast<uint16_t>(-16384)).u8(0x40);
        std::string const path = write(file);
        for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
            WavFileReader reader{kvx::File(path.c_str()), mapping};
            EXPECT_EQ(reader.GetLengthInSamples(), 2u);
            EXPECT_EQ(reader.GetMissingFrames(), claimed / 4 - 2);
            auto const channels = fixtures::readChannels(reader, 1, 3);
            EXPECT_EQ(channels[0], (std::vector<float>{2000 / 32768.0f, 0, 0}));
            EXPECT_EQ(channels[1], (std::vector<float>{-2000 / 32768.0f, 0, 0}));
        }
    }
}

// A data chunk of size 0 that no chunk follows, as a writer that never came
// back to give its size leaves it, plays the whole frames after it and says
// so, on both paths: to the end of the file where the RIFF form ends with the
// chunk (a recording never closed), to the form's end where the form counts
// them. One that a chunk follows is empty, and the chunks after it are no sound.
TEST_F(WavFixture, AnEmptyDataChunkThatNoChunkFollowsPlaysTheFramesAfterIt)
{
    Bytes const fmt = Bytes().riffChunk("fmt ", fixtures::fmtBody(2, 8000, 16));
    Bytes const frames = samples16({1000, -1000, 2000, -2000}).u8(0x40);
    Bytes neverClosed = riffWave(Bytes(fmt).text("data").le32(0));
    neverClosed.patchLe32(4, static_cast<uint32_t>(neverClosed.size() - 8));
    neverClosed.raw(frames.data);
    // Past the form's end, a frame that is not the recording's.
    Bytes sizeLeftAtZero = riffWave(Bytes(fmt).text("data").le32(0).raw(frames.data));
    sizeLeftAtZero.raw(samples16({3000, -3000}).data);
    for (Bytes const& file : {neverClosed, sizeLeftAtZero}) {
        std::string const path = write(file);
        for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
            WavFileReader reader{kvx::File(path.c_str()), mapping};
            EXPECT_EQ(reader.GetLengthInSamples(), 2u);
            EXPECT_EQ(reader.GetMissingFrames(), 0u);
            EXPECT_EQ(fixtures::warningsOf(reader),
                      std::vector<std::string>{"has a data chunk of size 0: it holds 2 frames after it, and plays them"});
            auto const channels = fixtures::readChannels(reader, 1, 2);
            EXPECT_EQ(channels[0], (std::vector<float>{2000 / 32768.0f, 0}));
            EXPECT_EQ(channels[1], (std::vector<float>{-2000 / 32768.0f, 0}));
        }
    }

    Bytes const list = Bytes().riffChunk("LIST", Bytes().text("INFO").riffChunk("ISFT", Bytes().text("recorder")));
    for (Bytes const& empty : {riffWave(Bytes(fmt).riffChunk("data", Bytes()).raw(list.data)),
                               riffWave(Bytes(fmt).riffChunk("data", Bytes()))}) {
        WavFileReader reader{kvx::File(write(empty).c_str())};
        EXPECT_EQ(reader.GetLengthInSamples(), 0u);
        EXPECT_TRUE(fixtures::warningsOf(reader).empty());
    }
}

// Frames wider than the staging buffer take the plain path a group of
// channels at a time; the last frame is cut inside a sample, so the file
// ends with the frame before it.
TEST_F(WavFixture, FramesWiderThanTheStagingBuffer)
{
    int const channels = static_cast<int>(kvx::InterleavedSampleData::stagingSize / 3) + 20;
    int const frames = 3;
    auto sample = [](int f, int c) { return (c * 3 + f * 7919) % 8388608 - 4194304; };
    Bytes data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data.u8(sample(f, c) & 0xFF).u8((sample(f, c) >> 8) & 0xFF).u8((sample(f, c) >> 16) & 0xFF);
    data.data.resize(data.size() - 5);
    Bytes chunks = Bytes().riffChunk("fmt ", fixtures::fmtBody(channels, 8000, 24));
    chunks.text("data").le32(static_cast<uint32_t>(frames * channels * 3)).raw(data.data);
    std::string const path = write(riffWave(chunks));
    for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
        WavFileReader reader{kvx::File(path.c_str()), mapping};
        ASSERT_EQ(reader.GetLengthInSamples(), 2u);
        EXPECT_EQ(reader.GetMissingFrames(), 1u);
        auto const got = fixtures::readChannels(reader, 0, 3);
        for (int f = 0; f < frames - 1; ++f)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(got[static_cast<size_t>(c)][static_cast<size_t>(f)], static_cast<float>(sample(f, c)) / 8388608.0f) << f << " " << c;
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ(got[static_cast<size_t>(c)][2], 0.0f) << c;
    }
}

TEST_F(WavFixture, BroadcastWaveFromFfmpeg)
{
    std::string const path = (dir / "bwf.wav").string();
    fixtures::make("ffmpeg -loglevel error -y -f lavfi -i 'anoisesrc=d=0.01:r=48000' -c:a pcm_s24le -write_bext 1 "
                   "-metadata description='A take' -metadata originator=Tester -metadata originator_reference=REF1 "
                   "-metadata origination_date=2024-05-17 -metadata origination_time=10:11:12 "
                   "-metadata time_reference=96000 -metadata coding_history=A=PCM '"
                   + path + "'");
    WavFileReader reader{kvx::File(path.c_str())};
    kvx::AudioFilesMetadata const& m = reader.GetMetadata();
    EXPECT_TRUE(m.isBroadcastWave);
    EXPECT_EQ(m.GetFormat().ToStdString(), "WAV File (BWF)");
    auto value = [&](kvx::String const& key) { return m.broadcastWavePairs.GetValue(key, "<missing>").ToStdString(); };
    EXPECT_EQ(value(kvx::BWAVChunk::bwavDescription), "A take");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavOriginator), "Tester");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavOriginatorRef), "REF1");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavOriginationDate), "2024-05-17");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavOriginationTime), "10:11:12");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavTimeReference), "96000");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavTimeReferenceTranslated), "00:00:02.000");
    EXPECT_EQ(value(kvx::BWAVChunk::bwavCodingHistory).rfind("A=PCM", 0), 0u);
}

// Chunks of the same kind: the later record replaces the earlier, except
// markers, which accumulate. A bext chunk before fmt has no rate to translate with.
TEST_F(WavFixture, MetadataChunksInOneFile)
{
    auto cue = [](uint32_t identifier, uint32_t offset) {
        return Bytes().le32(1).le32(identifier).le32(0).text("data").le32(0).le32(0).le32(offset);
    };
    Bytes chna = Bytes().le16(1).le16(1).le16(1).text("ATU_00000001").text("AT_00031001_01").text("AP_00031001").u8(0);
    Bytes const file = riffWave(Bytes()
                                    .riffChunk("bext", Bytes().text("first").zeros(597).le64(0))
                                    .riffChunk("bext", Bytes().text("second").zeros(596))
                                    .riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16))
                                    .riffChunk("cue ", cue(1, 10))
                                    .riffChunk("chna", chna)
                                    .riffChunk("axml", Bytes().text("<ebuCoreMain/>"))
                                    .riffChunk("data", samples16({1, 2, 3}))
                                    .riffChunk("cue ", cue(2, 20)));
    WavFileReader reader{kvx::File(write(file).c_str())};
    kvx::AudioFilesMetadata const& m = reader.GetMetadata();
    EXPECT_EQ(m.broadcastWavePairs.GetValue(kvx::BWAVChunk::bwavDescription, "").ToStdString(), "second");
    EXPECT_EQ(m.broadcastWavePairs.GetValue(kvx::BWAVChunk::bwavTimeReferenceTranslated, "<missing>").ToStdString(), "");
    ASSERT_EQ(m.GetNumMarkers(), 2u);
    EXPECT_EQ(m.GetMarker(0).position, 10u);
    EXPECT_EQ(m.GetMarker(1).position, 20u);
    EXPECT_EQ(reader.GetCuePairs().GetValue("Cue0Offset", "").ToStdString(), "20");
    EXPECT_EQ(reader.GetChannelAssignment().trackReferences[0].ToStdString(), "AT_00031001_01");
    EXPECT_EQ(reader.GetAxmlText().ToStdString(), "<ebuCoreMain/>");
}

// Sizes that would send the walk backwards or nowhere end it instead.
TEST_F(WavFixture, DamagedSizesNeverStallTheWalk)
{
    Bytes w64 = w64File(Bytes()
                            .raw(w64Chunk("fmt ", fixtures::fmtBody(1, 8000, 16)).data)
                            .raw(w64Guid("junk").le64(0).data)
                            .raw(w64Chunk("data", samples16({1, 2})).data));
    WavFileReader wave64{kvx::File(write(w64, "f.w64").c_str())};
    EXPECT_EQ(wave64.GetLengthInSamples(), 0u);

    Bytes rf64 = Bytes().text("RF64").le32(0xFFFFFFFF).text("WAVE");
    rf64.riffChunk("ds64", Bytes().le64(1000).le64(~uint64_t(0) - 15).le64(0).le32(0));
    rf64.riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16)).riffChunk("data", samples16({1, 2}));
    WavFileReader huge{kvx::File(write(rf64).c_str())};
    EXPECT_EQ(huge.GetLengthInSamples(), 2u);
    EXPECT_GT(huge.GetMissingFrames(), 1000000000u);
    EXPECT_EQ(fixtures::readChannels(huge, 0, 3)[0], (std::vector<float>{1 / 32768.0f, 2 / 32768.0f, 0}));
}

// A size past the end of the file reads what the file holds and sets aside no more.
TEST_F(WavFixture, ChunkSizesPastTheEndReadWhatTheFileHolds)
{
    Bytes chunks = Bytes().riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16)).riffChunk("data", samples16({7}));
    chunks.text("axml").le32(0xFFFFFFF0).text("<a/>");
    WavFileReader reader{kvx::File(write(riffWave(chunks)).c_str())};
    EXPECT_EQ(reader.GetAxmlText().ToStdString(), "<a/>");
    EXPECT_EQ(reader.GetLengthInSamples(), 1u);
    // After the sound data, such a chunk costs nothing worth a word.
    EXPECT_TRUE(fixtures::warningsOf(reader).empty());
}

// A file cut short after it was opened: the plain path's reads deliver
// nothing from the cut on, which ends them; the frames read as zeros.
TEST_F(WavFixture, FileCutAfterOpeningReadsZeros)
{
    Bytes const file = riffWave(Bytes().riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16)).riffChunk("data", samples16({100, 200, 300, 400})));
    std::string const path = write(file);
    WavFileReader reader{kvx::File(path.c_str()), Mapping::never};
    std::filesystem::resize_file(path, file.size() - 6);
    EXPECT_EQ(fixtures::readChannels(reader, 0, 5)[0], (std::vector<float>{100 / 32768.0f, 0, 0, 0, 0}));
    EXPECT_EQ(fixtures::readChannels(reader, 3, 1)[0], (std::vector<float>{0}));
}

// Without a map, a player's small blocks come from a window of the file read
// ahead, the next window read on another thread once they go in order: blocks
// in sequence across several windows, a long read between them (through the
// handle while the next window may be under way), a jump back, and the blocks
// that run past the end read what libsndfile decodes, zeros beyond.
TEST_F(WavFixture, SmallBlocksReadAheadAcrossWindowsAndBack)
{
    std::string const path = (dir / "long.wav").string();
    fixtures::make("sox -V0 -n -r 48000 -c 3 -b 24 '" + path + "' synth 5.03 whitenoise");
    fixtures::Reference const reference = fixtures::decodeWithLibsndfile(path);
    ASSERT_GT(reference.frames * 9, 2 * kvx::InterleavedSampleData::readAheadSize);
    WavFileReader reader{kvx::File(path.c_str()), Mapping::never};
    auto expectBlock = [&](int64_t start, uint64_t frames) {
        auto const got = fixtures::readChannels(reader, static_cast<uint64_t>(start), frames);
        for (int c = 0; c < reference.channels; ++c)
            for (uint64_t f = 0; f < frames; ++f) {
                int64_t const at = start + static_cast<int64_t>(f);
                float const expected = at < reference.frames
                    ? reference.samples[static_cast<size_t>(at * reference.channels + c)] : 0.0f;
                ASSERT_EQ(got[static_cast<size_t>(c)][f], expected) << start << " " << f << " " << c;
            }
    };
    int64_t start = 0;
    for (; start < reference.frames / 2; start += 61)
        expectBlock(start, 61);
    uint64_t const longRead = kvx::InterleavedSampleData::readAheadSize / 9 + 1;
    expectBlock(start, longRead);
    for (start += static_cast<int64_t>(longRead); start < reference.frames + 100; start += 61)
        expectBlock(start, 61);
    expectBlock(1000, 64);
    expectBlock(reference.frames - 10, 64);
    expectBlock(12345, 7);
}
