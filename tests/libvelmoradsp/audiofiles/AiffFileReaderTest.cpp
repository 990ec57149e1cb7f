/*
 * Checks the AIFF and AIFC reader against files written by outside tools and against byte images
 * built chunk by chunk. The parameterised suite has sox, ffmpeg or libsndfile write a file, takes
 * libsndfile's decoding as the reference, and compares reads from every start with both mapping
 * modes. The fixture tests build FORM containers with Bytes and write them under the fixture's
 * directory. They check sample values, rates, lengths, missing-frame counts, markers, warnings and
 * the exact refusal message. Each reader is built only after its file is written, because a
 * malformed file already throws while the reader is being constructed.
 */
#include "SoundFileFixtures.h"
#include "ThrownMessage.h"
#include "audiofiles/AiffFileReader.h"
#include "files/File.h"

#include <gtest/gtest.h>
#include <sndfile.h>

using fixtures::Bytes;
using kvx::AiffFileReader;
using Mapping = kvx::InterleavedSampleData::Mapping;

namespace {

// The common start of every sox command: no input, 44100 Hz, two channels. Each case adds the
// width, the type, the %s path slot and a 0.01 s white-noise synth.
std::string const soxNoise = "sox -V0 -n -r 44100 -c 2 ";
// The ffmpeg start for two-channel 48000 Hz noise at amplitude 1, forced to the AIFF muxer. Cases
// add the codec and the %s path.
std::string const ffmpegNoise = "ffmpeg -loglevel error -y -f lavfi -i 'anoisesrc=d=0.01:r=48000:a=1' -ac 2 -f aiff ";
// Independent noise on each of eleven channels.
std::string const ffmpegNoise11 = [] {
    std::string channels;
    // Joins eleven aevalsrc expressions with '|'. For c = 0 and 1 this gives
    // "2*random(0)-1|2*random(1)-1".
    for (int c = 0; c < 11; ++c)
        channels += (c > 0 ? "|" : "") + ("2*random(" + std::to_string(c) + ")-1");
    // There is no -ac option here, because the channel count comes from the number of expressions.
    return "ffmpeg -loglevel error -y -f lavfi -i 'aevalsrc=" + channels + ":d=0.01:s=48000' -f aiff ";
}();

// Each parameter is a ToolFile that carries a name, a command with a %s path slot (empty for the
// libsndfile cases, which pass format flags instead), the extension, and whether the reader should
// report floating point.
class AiffFromTools : public fixtures::FileTest, public testing::WithParamInterface<fixtures::ToolFile> {};

} // namespace

TEST_P(AiffFromTools, DecodesLikeLibsndfileAtEveryStart)
{
    fixtures::ToolFile const& f = GetParam();
    std::string const path = (dir / (std::string("in") + f.extension)).string();
    // Stops the test if writing the file failed, so no reference is decoded from a file that does
    // not exist.
    ASSERT_NO_FATAL_FAILURE(f.writeTo(path));
    fixtures::Reference const reference = fixtures::decodeWithLibsndfile(path);
    // The mapped and the unmapped read paths must decode the same samples from the same file.
    for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
        AiffFileReader reader{kvx::File(path.c_str()), mapping};
        // Every variant, including AIFC with compression, reports the same format name.
        EXPECT_EQ(reader.GetMetadata().format.ToStdString(), "AIFF File");
        EXPECT_EQ(reader.GetMetadata().isFloatingPoint, f.expectFloat);
        fixtures::expectSameSamplesAtEveryStart(reader, reference, 64);
    }
}

// Sixteen files. sox writes plain AIFF at 8, 16, 24 and 32 bits, eleven-channel AIFF, and
// uncompressed AIFC. ffmpeg writes AIFC as sowt (little-endian), twos (big-endian) and 32-bit
// float. libsndfile writes through its format flags. Only the float cases expect isFloatingPoint.
INSTANTIATE_TEST_SUITE_P(
    Aiff, AiffFromTools,
    testing::Values(fixtures::ToolFile{"sox_aiff_s8", soxNoise + "-b 8 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"sox_aiff_s16", soxNoise + "-b 16 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"sox_aiff_s24", soxNoise + "-b 24 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"sox_aiff_s32", soxNoise + "-b 32 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    // Eleven channels: one group of eight through the vector kernels, three beside it.
                    fixtures::ToolFile{"sox_aiff_s16_11ch", soxNoise + "-c 11 -b 16 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"sox_aiff_s24_11ch", soxNoise + "-c 11 -b 24 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"sox_aiff_s32_11ch", soxNoise + "-c 11 -b 32 -t aiff %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"ffmpeg_aifc_sowt16_11ch", ffmpegNoise11 + "-c:a pcm_s16le %s", ".aif", false},
                    fixtures::ToolFile{"ffmpeg_aifc_fl32_11ch", ffmpegNoise11 + "-c:a pcm_f32be %s", ".aif", true},
                    fixtures::ToolFile{"sox_aifc_none", soxNoise + "-b 16 -t aifc %s synth 0.01 whitenoise", ".aif", false},
                    fixtures::ToolFile{"ffmpeg_aifc_sowt16", ffmpegNoise + "-c:a pcm_s16le %s", ".aif", false},
                    fixtures::ToolFile{"ffmpeg_aifc_twos16", ffmpegNoise + "-c:a pcm_s16be -tag:a twos %s", ".aif", false},
                    fixtures::ToolFile{"ffmpeg_aifc_fl32", ffmpegNoise + "-c:a pcm_f32be %s", ".aif", true},
                    fixtures::ToolFile{"libsndfile_aifc_sowt16", "", ".aif", false, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE},
                    fixtures::ToolFile{"libsndfile_aifc_fl32", "", ".aif", true, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                    fixtures::ToolFile{"libsndfile_aiff_s24", "", ".aif", false, SF_FORMAT_AIFF | SF_FORMAT_PCM_24}),
    fixtures::nameOf);

namespace {

// Every hand-built file gets the same name, f.aif, so invalid() can predict the path that appears
// in the refusal message.
class AiffFixture : public fixtures::FileTest {
protected:
    std::string write(Bytes const& bytes) { return FileTest::write(bytes, "f.aif"); }

    // Returns the message thrown while constructing a reader for these bytes. The reader is only
    // built and is never read.
    std::string errorOpening(Bytes const& bytes)
    {
        std::string const path = write(bytes);
        return testing_support::thrownMessage([&] { AiffFileReader reader{kvx::File(path.c_str())}; });
    }

    // The exact text the reader throws for a malformed file, quoting the file's full path.
    std::string invalid() const { return "file \"" + (dir / "f.aif").string() + "\" is not a valid AIFF file"; }
};

// The FVER body these AIFC images carry. RefusedFiles shows that a version word one higher makes
// the file refused.
Bytes fver()
{
    return Bytes().be32(0xA2805140);
}

// A MARK body: the count, then per marker its identifier, position and name.
Bytes mark(std::vector<std::tuple<unsigned, uint32_t, std::string>> const& markers)
{
    Bytes b;
    // The marker count, 16 bits big-endian.
    b.be16(static_cast<unsigned>(markers.size()));
    for (auto const& [identifier, position, name] : markers) {
        // The identifier is 16 bits and the position 32 bits, both big-endian, followed by the
        // name as a length byte and its text.
        b.be16(identifier).be32(position).u8(static_cast<unsigned>(name.size())).text(name);
        // The length byte plus the text must make an even total. So "b" takes 2 bytes, while "cd"
        // and "" each get a zero pad, giving 4 and 2.
        if (name.size() % 2 == 0)
            b.u8(0);
    }
    return b;
}

} // namespace

TEST_F(AiffFixture, SampleByteOrders)
{
    struct Case {
        std::string form;
        std::string compression;
        std::vector<uint8_t> bytes;
    };
    // Each case stores one frame of two 16-bit channels holding -32768 and 32767. AIFF, AIFC NONE
    // and AIFC twos store them big-endian, and sowt stores them little-endian, so all four must
    // read the same floats.
    for (Case const& c : {Case{"AIFF", "", {0x80, 0x00, 0x7F, 0xFF}}, Case{"AIFC", "NONE", {0x80, 0x00, 0x7F, 0xFF}},
                          Case{"AIFC", "twos", {0x80, 0x00, 0x7F, 0xFF}}, Case{"AIFC", "sowt", {0x00, 0x80, 0xFF, 0x7F}}}) {
        Bytes chunks;
        // Only the AIFC images get an FVER chunk, placed ahead of COMM.
        if (c.form == "AIFC")
            chunks.aiffChunk("FVER", fver());
        chunks.aiffChunk("COMM", fixtures::commBody(2, 1, 16, 44100, c.compression)).aiffChunk("SSND", fixtures::ssndBody(Bytes().raw(c.bytes)));
        AiffFileReader reader{kvx::File(write(fixtures::form(c.form, chunks)).c_str())};
        EXPECT_EQ(reader.GetSamplerate(), 44100.0);
        auto const channels = fixtures::readChannels(reader, 0, 1);
        // -32768 / 32768 gives exactly -1, and 32767 / 32768 gives the top value, so samples are
        // scaled by 2^15 with no offset.
        EXPECT_EQ(channels[0][0], -1.0f) << c.compression;
        EXPECT_EQ(channels[1][0], 32767.0f / 32768.0f) << c.compression;
    }

    // Eight-bit AIFF samples are signed. 0x80 is -128, which reads as -1.0, and 0x40 is 64, which
    // reads as 0.5.
    Bytes eightBit = fixtures::form("AIFF", Bytes().aiffChunk("COMM", fixtures::commBody(1, 2, 8, 8000)).aiffChunk("SSND", fixtures::ssndBody(Bytes().u8(0x80).u8(0x40), 3)));
    AiffFileReader reader{kvx::File(write(eightBit).c_str())};
    EXPECT_EQ(fixtures::readChannels(reader, 0, 2)[0], (std::vector<float>{-1.0f, 0.5f}));
}

// A width between whole bytes is stored left-justified in the next whole byte
// size (12 bits take two bytes, and the sound chunk's frames are counted so);
// integers wider than 32 bits keep their low bits until rounded to float.
TEST_F(AiffFixture, WidthsBetweenWholeBytesAndWiderThanThirtyTwoBits)
{
    struct Case {
        int bits;
        int bytes;
        std::vector<uint64_t> stored; // two frames of two channels, left-justified in `bytes`
        std::vector<float> left, right;
    };
    // The stored values are L0, R0, L1, R1. At 12 bits, 0x0010 reads as 16 / 32768 = 1/2048, since
    // the four pad bits are zero. At 40 bits, 0x100 over 2^39 gives 2^-31. At 64 bits, 2^31 over
    // 2^63 gives 2^-32, and all ones (-1) gives -2^-63; both values lie below bit 32.
    for (Case const& c : {Case{12, 2, {0x8000, 0x0010, 0x7FF0, 0x0000}, {-1.0f, 32752 / 32768.0f}, {1 / 2048.0f, 0.0f}},
                          Case{40, 5, {0x8000000000, 0x0000000100, 0x4000000000, 0xC000000000}, {-1.0f, 0.5f}, {0x1p-31f, -0.5f}},
                          Case{64, 8, {uint64_t(1) << 63, uint64_t(1) << 31, uint64_t(1) << 62, ~uint64_t(0)}, {-1.0f, 0.5f},
                               {0x1p-32f, -0x1p-63f}}}) {
        Bytes samples;
        // Writes each value big-endian in exactly `bytes` bytes, most significant byte first.
        for (uint64_t value : c.stored)
            for (int byte = c.bytes - 1; byte >= 0; --byte)
                samples.u8(static_cast<unsigned>((value >> (8 * byte)) & 0xFF));
        // COMM announces 100 frames but only two are present. The expected length of 2 shows that
        // the sound chunk bounds the count.
        Bytes const file = fixtures::form("AIFF", Bytes().aiffChunk("COMM", fixtures::commBody(2, 100, c.bits, 8000)).aiffChunk("SSND", fixtures::ssndBody(samples)));
        AiffFileReader reader{kvx::File(write(file).c_str())};
        EXPECT_EQ(reader.GetLengthInSamples(), 2u) << c.bits;
        EXPECT_EQ(reader.GetMetadata().bitDepth, static_cast<uint32_t>(c.bits));
        auto const channels = fixtures::readChannels(reader, 0, 2);
        EXPECT_EQ(channels[0], c.left) << c.bits;
        EXPECT_EQ(channels[1], c.right) << c.bits;
    }
}

TEST_F(AiffFixture, SampleRatesAsStored)
{
    struct Case {
        std::vector<uint8_t> rate;
        double expected; // 0: the file is refused
    };
    // The first four bytes of the 80-bit extended rate vary here. With exponent 0x400E and
    // mantissa 0xAC44 the rate reads as 44100. 0x400F doubles 0xBB80 (48000) to 96000. The last
    // three cases must be refused.
    for (Case const& c : {Case{{0x40, 0x0E, 0xAC, 0x44}, 44100}, Case{{0x40, 0x0E, 0xBB, 0x80}, 48000},
                          Case{{0x40, 0x0F, 0xBB, 0x80}, 96000}, Case{{0x3F, 0xFF, 0x80, 0x00}, 0},
                          Case{{0x40, 29, 0x80, 0x00}, 0}, Case{{0x41, 0x0E, 0xAC, 0x44}, 0}}) {
        // COMM written by hand: one channel, one frame and 16 bits, then the rate's four bytes and
        // six zero bytes to complete the ten-byte field.
        Bytes comm = Bytes().be16(1).be32(1).be16(16).raw(c.rate).zeros(6);
        Bytes const file = fixtures::form("AIFF", Bytes().aiffChunk("COMM", comm).aiffChunk("SSND", fixtures::ssndBody(Bytes().be16(0))));
        if (c.expected == 0) {
            EXPECT_EQ(errorOpening(file), invalid());
        } else {
            AiffFileReader reader{kvx::File(write(file).c_str())};
            EXPECT_EQ(reader.GetSamplerate(), c.expected);
        }
    }
}

TEST_F(AiffFixture, RefusedFiles)
{
    Bytes const comm = Bytes().aiffChunk("COMM", fixtures::commBody(1, 1, 16, 8000));
    Bytes const sound = Bytes().aiffChunk("SSND", fixtures::ssndBody(Bytes().be16(0)));
    // In order: an AIFC with ulaw compression, an AIFC whose FVER word differs from fver(), a FORM
    // of type WAVE, a RIFF header, and an AIFF with SSND but no COMM. All five get the same
    // message.
    for (Bytes const& file : {fixtures::form("AIFC", Bytes().aiffChunk("FVER", fver()).aiffChunk("COMM", fixtures::commBody(1, 1, 16, 8000, "ulaw")).raw(sound.data)),
                              fixtures::form("AIFC", Bytes().aiffChunk("FVER", Bytes().be32(0xA2805141)).raw(comm.data).raw(sound.data)),
                              fixtures::form("WAVE", Bytes(comm).raw(sound.data)), Bytes().text("RIFF").raw(comm.data),
                              fixtures::form("AIFF", sound)})
        EXPECT_EQ(errorOpening(file), invalid());

    // A companded file as a tool writes it.
    std::string const path = (dir / "ulaw.aif").string();
    // The pcm_mulaw file that ffmpeg writes must get the same refusal as the hand-built ulaw
    // image.
    fixtures::make("ffmpeg -loglevel error -y -f lavfi -i 'anoisesrc=d=0.01' -c:a pcm_mulaw -f aiff '" + path + "'");
    EXPECT_EQ(testing_support::thrownMessage([&] { AiffFileReader reader{kvx::File(path.c_str())}; }),
              "file \"" + path + "\" is not a valid AIFF file");
}

// The frames the sound chunk holds bound the count, whichever of COMM and
// SSND comes first; its offset and block-size fields and the bytes skipped by
// the offset hold none. A count of 0 over frames is one never filled in: the
// frames the chunk holds, up to the end of the file, play, and say so.
TEST_F(AiffFixture, SoundChunkBoundsTheLength)
{
    // Holds the samples 1 and 2, so whenever any frame plays, the first sample read is 1/32768.
    Bytes const twoFrames = Bytes().aiffChunk("SSND", fixtures::ssndBody(Bytes().be16(1).be16(2)));
    Bytes const oneFrame = Bytes().aiffChunk("SSND", fixtures::ssndBody(Bytes().be16(1), 6));
    // cutShort claims 600 sample bytes after its offset and block-size words, which the 8 covers.
    // It holds three samples, and then the file ends.
    Bytes cutShort = Bytes().text("SSND").be32(8 + 600).be32(0).be32(0).raw(Bytes().be16(1).be16(2).be16(3).data);
    auto comm = [](uint32_t frames) { return Bytes().aiffChunk("COMM", fixtures::commBody(1, frames, 16, 8000)); };
    std::string const noCount = "has a COMM chunk that announces 0 frames: it holds 2 in its chunk \"SSND\", and plays them";
    struct Case {
        Bytes chunks;
        uint64_t length;
        uint64_t missing;
        std::vector<std::string> warnings;
    };
    // With COMM at 500 there are 2 frames and 498 missing, in either chunk order. COMM at 1 plays
    // one of the two frames with none missing. COMM at 0 plays every frame held and warns,
    // counting 3 for cutShort, which stops at the end of the file. An empty SSND with COMM at 0
    // plays nothing and gives no warning.
    for (Case const& c : {Case{comm(500).raw(twoFrames.data), 2, 498, {}},
                          Case{Bytes(twoFrames).raw(comm(500).data), 2, 498, {}},
                          Case{Bytes(twoFrames).raw(comm(5).data).aiffChunk("ANNO", Bytes().text("a note")), 2, 3, {}},
                          Case{comm(500).raw(oneFrame.data), 1, 499, {}},
                          Case{comm(1).raw(twoFrames.data), 1, 0, {}},
                          Case{Bytes(twoFrames).raw(comm(1).data), 1, 0, {}},
                          Case{comm(0).raw(twoFrames.data), 2, 0, {noCount}},
                          Case{Bytes(twoFrames).raw(comm(0).data), 2, 0, {noCount}},
                          Case{comm(0).raw(cutShort.data), 3, 0,
                               {"has a COMM chunk that announces 0 frames: it holds 3 in its chunk \"SSND\", and plays them"}},
                          Case{comm(0).aiffChunk("SSND", fixtures::ssndBody(Bytes())), 0, 0, {}}}) {
        AiffFileReader reader{kvx::File(write(fixtures::form("AIFF", c.chunks)).c_str())};
        EXPECT_EQ(reader.GetLengthInSamples(), c.length);
        EXPECT_EQ(reader.GetMissingFrames(), c.missing);
        EXPECT_EQ(fixtures::warningsOf(reader), c.warnings);
        // Reading frame 0 of a file with no frames still yields a zero sample instead of failing.
        EXPECT_EQ(fixtures::readChannels(reader, 0, 1)[0][0], c.length > 0 ? 1 / 32768.0f : 0.0f);
    }
}

// Markers with names of odd and even length, in file order; in an AIFC file
// the MARK chunk is read also when it follows the sound data.
TEST_F(AiffFixture, MarkersWhereverTheyStand)
{
    // The markers are out of position order, with identifiers 2, 1 and 7. The reader must keep
    // file order and sort neither by position nor by identifier.
    Bytes const markers = mark({{2, 300, "b"}, {1, 100, "cd"}, {7, 100, ""}});
    // 1000 bytes hold 500 frames of one 16-bit channel, which matches COMM.
    Bytes const sound = Bytes().aiffChunk("SSND", fixtures::ssndBody(Bytes().zeros(1000)));
    Bytes const comm = Bytes().aiffChunk("COMM", fixtures::commBody(1, 500, 16, 8000, "NONE"));
    // An AIFF with MARK first, and an AIFC with MARK after SSND.
    for (Bytes const& file : {fixtures::form("AIFF", Bytes().aiffChunk("MARK", markers).raw(comm.data).raw(sound.data)),
                              fixtures::form("AIFC", Bytes().aiffChunk("FVER", fver()).raw(comm.data).raw(sound.data).aiffChunk("MARK", markers))}) {
        AiffFileReader reader{kvx::File(write(file).c_str())};
        kvx::AudioFilesMetadata const& m = reader.GetMetadata();
        ASSERT_EQ(m.GetNumMarkers(), 3u);
        EXPECT_EQ(m.GetMarker(0).identifier, 2);
        EXPECT_EQ(m.GetMarker(0).position, 300u);
        EXPECT_EQ(m.GetMarker(0).label.ToStdString(), "b");
        EXPECT_EQ(m.GetMarker(1).label.ToStdString(), "cd");
        EXPECT_EQ(m.GetMarker(1).position, 100u);
        EXPECT_EQ(m.GetMarker(2).label.ToStdString(), "");
    }

    // A count above what the chunk holds gives the markers it holds, the
    // sound data after it unread; a name running past the chunk ends with it.
    Bytes overstated = markers;
    // Setting the high byte of the count turns 3 into 0xFF03, while the chunk still holds only
    // three markers.
    overstated.data[0] = 0xFF;
    Bytes longName = mark({{4, 50, "abc"}});
    // Byte 8 is the first name's length byte (2 count bytes, 2 identifier bytes, 4 position
    // bytes). The value 10 claims a name longer than both "abc" and the rest of the chunk.
    longName.data[8] = 10;
    struct Case {
        Bytes chunks;
        size_t markers;
        std::string lastLabel;
    };
    // In every case the length stays 500, so a faulty MARK chunk leaves the reading of COMM and
    // SSND intact, whether it stands before them or after.
    for (Case const& c : {Case{Bytes(comm).aiffChunk("MARK", overstated).raw(sound.data), 3, ""},
                          Case{Bytes(comm).raw(sound.data).aiffChunk("MARK", overstated), 3, ""},
                          Case{Bytes(comm).aiffChunk("MARK", longName).raw(sound.data), 1, "abc"}}) {
        AiffFileReader reader{kvx::File(write(fixtures::form("AIFF", c.chunks)).c_str())};
        kvx::AudioFilesMetadata const& m = reader.GetMetadata();
        ASSERT_EQ(m.GetNumMarkers(), c.markers);
        // With the overstated count, the last marker is the third one, whose name is empty.
        EXPECT_EQ(m.GetMarker(c.markers - 1).label.ToStdString(), c.lastLabel);
        EXPECT_EQ(reader.GetLengthInSamples(), 500u);
    }
}

// Without reachable sound data the file plays nothing, never its own header,
// and says why.
TEST_F(AiffFixture, SoundDataOutOfReachPlaysNothing)
{
    Bytes const comm = Bytes().aiffChunk("COMM", fixtures::commBody(1, 500, 16, 8000));
    Bytes const sound = Bytes().aiffChunk("SSND", fixtures::ssndBody(Bytes().zeros(1000)));
    struct Case {
        Bytes chunks;
        char const* warning;
    };
    // The first case is COMM alone. The second is a JUNK header claiming 0xFFFFFFFF bytes, which
    // hides the SSND chunk after it.
    for (Case const& c : {Case{comm, "holds no sound data: it plays nothing"},
                          Case{Bytes(comm).text("JUNK").be32(0xFFFFFFFF).raw(sound.data),
                               "has a chunk \"JUNK\" that runs past the end of the file before any sound data: it plays nothing"}}) {
        AiffFileReader reader{kvx::File(write(fixtures::form("AIFF", c.chunks)).c_str())};
        EXPECT_EQ(reader.GetLengthInSamples(), 0u) << c.warning;
        EXPECT_EQ(reader.GetMissingFrames(), 0u);
        EXPECT_EQ(fixtures::warningsOf(reader), std::vector<std::string>{c.warning});
        // Reading two frames from a file of zero length fills both with zeros.
        EXPECT_EQ(fixtures::readChannels(reader, 0, 2)[0], (std::vector<float>{0, 0}));
    }
    // The same COMM and SSND without JUNK give no warnings, so the warnings above come from the
    // faults.
    AiffFileReader reader{kvx::File(write(fixtures::form("AIFF", Bytes(comm).raw(sound.data))).c_str())};
    EXPECT_TRUE(fixtures::warningsOf(reader).empty());
}

// The sound data ends inside its second frame: the file ends with its first.
// The frames COMM announces are missing, whether the SSND chunk claims them
// all or already fewer.
TEST_F(AiffFixture, CutSoundEndsWithItsLastWholeFrame)
{
    // 600 is the size 100 frames of two 24-bit channels need, and more than the file holds. 300 is
    // already fewer than that but still more than is present.
    for (uint32_t const claimedBytes : {600u, 300u}) {
        SCOPED_TRACE(claimedBytes);
        Bytes chunks = Bytes().aiffChunk("COMM", fixtures::commBody(2, 100, 24, 8000));
        // Seven sample bytes: one whole 6-byte frame of 0x400000 and 0xC00000 (0.5 and -0.5), then
        // one byte of the next frame.
        chunks.text("SSND").be32(8 + claimedBytes).be32(0).be32(0).raw({0x40, 0, 0, 0xC0, 0, 0, 0x20});
        std::string const path = write(fixtures::form("AIFF", chunks));
        for (Mapping mapping : {Mapping::whenPossible, Mapping::never}) {
            AiffFileReader reader{kvx::File(path.c_str()), mapping};
            EXPECT_EQ(reader.GetLengthInSamples(), 1u);
            // One frame plays, and 99 of the 100 announced frames count as missing.
            EXPECT_EQ(reader.GetMissingFrames(), 99u);
            auto const channels = fixtures::readChannels(reader, 0, 3);
            // Frames past the end read as zeros.
            EXPECT_EQ(channels[0], (std::vector<float>{0.5f, 0, 0}));
            EXPECT_EQ(channels[1], (std::vector<float>{-0.5f, 0, 0}));
        }
    }
}
