/*
 * Tests the reading entry points that are shared by all formats: file-type detection, the
 * CreateReaderFor factory and its refusals, ReadSamples' checks on the destination buffer, and the
 * ReadHelper conversions from stored sample forms into 32-bit slots. Test files are written into
 * the fixture's directory with Bytes or outside tools. POSIX calls make a locked file, named
 * pipes, a socket and a guarded memory page. The CutFile suite shortens tool-written files by ten
 * and a half frames and checks that each reader ends at the last whole frame and counts the eleven
 * that are missing.
 */
#include "SoundFileFixtures.h"
#include "ThrownMessage.h"
#include "audiofiles/AiffFileReader.h"
#include "audiofiles/AudioFileReader.h"
#include "audiofiles/WavFileReader.h"
#include "common/Exceptions.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using fixtures::Bytes;
using kvx::AudioFileReader;

namespace {

class AudioFileReaderTest : public fixtures::FileTest {
protected:
    // Returns the message that the factory throws for the path.
    std::string errorCreating(std::string const& path)
    {
        return testing_support::thrownMessage([&] { AudioFileReader::CreateReaderFor(kvx::File(path.c_str())); });
    }
};

// A RIFF/WAVE file holding 16-bit samples, stored little-endian at two bytes each, in a data chunk
// after the fmt chunk.
Bytes monoWave16(std::vector<int16_t> const& samples)
{
    Bytes data;
    for (int16_t v : samples)
        data.le16(static_cast<uint16_t>(v));
    return fixtures::riffWave(Bytes().riffChunk("fmt ", fixtures::fmtBody(1, 8000, 16)).riffChunk("data", data));
}

} // namespace

TEST_F(AudioFileReaderTest, TypeFromTheFirstBytesElseTheExtension)
{
    struct Case {
        std::string bytes;
        std::string name;
        std::string expected;
    };
    // When the first four bytes name a container, they decide the type and override the extension:
    // RIFF, RF64 and BW64 mean WAV, and FORM means AIFF. Otherwise the extension decides, without
    // regard to case, and an extension no reader knows gives "unknown". "RI" and an empty file are
    // too short to match, so their extensions decide.
    for (Case const& c : {Case{"RIFFxxxx", "a.aif", "WAV File"}, Case{"RF64", "a", "WAV File"}, Case{"BW64", "a.mp3", "WAV File"},
                          Case{"FORMxxxx", "a.wav", "AIFF File"}, Case{"abcd", "a.AIF", "AIFF File"}, Case{"abcd", "a.WAV", "WAV File"},
                          Case{"abcd", "a.W64", "WAV File"}, Case{"abcd", "a.Mp3", "MP3 File"}, Case{"abcd", "a.m4a", "unknown"},
                          Case{"RI", "a.aiff", "AIFF File"}, Case{"", "a.bwf", "WAV File"}}) {
        std::string const path = write(Bytes().text(c.bytes), c.name);
        EXPECT_EQ(kvx::AudioFilesManager::TryToDetermineFileType(kvx::File(path.c_str())).ToStdString(), c.expected) << c.name;
        std::filesystem::remove(path);
    }
    // The extension lists the two readers declare, in order.
    EXPECT_EQ(kvx::WavFileReader::GetListOfPossibleExtensions().Flattened(" ").ToStdString(), ".wav .w64 .bwf .bw64 .amb .uhj");
    EXPECT_EQ(kvx::AiffFileReader::GetListOfPossibleExtensions().Flattened(" ").ToStdString(), ".aiff .aif");
}

TEST_F(AudioFileReaderTest, FactoryPicksTheReaderOrRefusesClearly)
{
    // A File built with no path gives a null reader, not an exception.
    EXPECT_EQ(AudioFileReader::CreateReaderFor(kvx::File()), nullptr);

    // A WAV file with an unrelated extension still gets the WAV reader, found from its bytes.
    std::string const wav = write(monoWave16({1, 2, 3}), "sound.data");
    auto reader = AudioFileReader::CreateReaderFor(kvx::File(wav.c_str()));
    ASSERT_NE(dynamic_cast<kvx::WavFileReader*>(reader.get()), nullptr);
    EXPECT_EQ(reader->GetLengthInSamples(), 3u);

    std::string const aiff = (dir / "sound.aiff").string();
    fixtures::make("sox -V0 -n -r 8000 -c 1 -b 16 '" + aiff + "' trim 0 10s");
    ASSERT_NE(dynamic_cast<kvx::AiffFileReader*>(AudioFileReader::CreateReaderFor(kvx::File(aiff.c_str())).get()), nullptr);

    std::string const missing = (dir / "missing.wav").string();
    EXPECT_EQ(errorCreating(missing), "Could not find file \"" + missing + "\"");
    // A missing file throws NoSuchFile, carrying the message checked above.
    EXPECT_THROW(AudioFileReader::CreateReaderFor(kvx::File(missing.c_str())), kvx::exceptions::NoSuchFile);

    // A reader's own refusal passes out unchanged; no other reader is tried.
    std::string const riffNotWave = write(Bytes().text("RIFF").le32(4).text("AVI "), "movie.avi");
    // A RIFF of type AVI is sent to the WAV reader by its bytes, and that reader's refusal is what
    // the caller sees.
    EXPECT_EQ(errorCreating(riffNotWave), "file \"" + riffNotWave + "\" is not a valid WAV file");
    std::string const bw64 = write(Bytes().text("BW64").le32(4).text("WAVE"), "x.bw64");
    // A BW64 header with nothing after WAVE gets the WAV reader's own message.
    EXPECT_EQ(errorCreating(bw64), "BW64 chunk is not handled");
    std::string const capitals = write(Bytes().text("not a sound file"), "TAKE.WAV");
    // Plain text in a file named .WAV is sent to the WAV reader by its upper-case extension.
    EXPECT_EQ(errorCreating(capitals), "file \"" + capitals + "\" is not a valid WAV file");

    std::string const other = write(Bytes().text("....ftypM4A "), "song.m4a");
    // Unknown bytes with an extension no reader takes get the factory's own message. It is
    // capitalised and ends in a period, unlike the readers' messages.
    EXPECT_EQ(errorCreating(other), "File \"" + other + "\" is not a valid audio file.");
}

TEST_F(AudioFileReaderTest, UnreadableFileFallsToTheSystemReaderWhichCannotOpenIt)
{
    // The super-user can read files whatever their permissions, so the file could not be made
    // unreadable for that user.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    std::string const path = write(monoWave16({1}), "locked.wav");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // The file exists, so the failure surfaces as UnsupportedFile and not as NoSuchFile.
    EXPECT_THROW(AudioFileReader::CreateReaderFor(kvx::File(path.c_str())), kvx::exceptions::UnsupportedFile);
}

// A named pipe without a writer, a device and a socket would hold the thread
// that reads them: the one open the factory makes refuses them at once and
// says what they are, whatever reader their name points to, in one line of
// the log.
TEST_F(AudioFileReaderTest, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // Pipes named .wav, .mp3 and .m4a lead to the WAV reader, to the MP3 type, and to no reader at
    // all.
    std::string const pipe = (dir / "pipe.wav").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string const pipeMp3 = (dir / "pipe.mp3").string();
    ASSERT_EQ(mkfifo(pipeMp3.c_str(), 0600), 0);
    std::string const pipeOther = (dir / "pipe.m4a").string();
    ASSERT_EQ(mkfifo(pipeOther.c_str(), 0600), 0);
    std::string const socketPath = (dir / "socket.aif").string();
    int const listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size. Copying at most one byte less leaves the last byte of the zeroed
    // struct as the terminator.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // bind creates the socket file at the path. Nothing listens on it; the test only needs the
    // file to exist.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        char const* kind;
    };
    for (Case const& c : {Case {pipe, "a named pipe"}, Case {pipeMp3, "a named pipe"}, Case {pipeOther, "a named pipe"},
                          Case {"/dev/null", "a character device"}, Case {socketPath, "a socket"}}) {
        LogCapture log;
        std::string const expected = "Error reading file \"" + c.path + "\" (it is " + c.kind + ", not a file)";
        EXPECT_EQ(errorCreating(c.path), expected);
        std::string const logged = log.text();
        // Counts every occurrence of the text in the captured log, so a message logged twice gives
        // 2.
        auto const lines = [&](std::string const& text) {
            size_t count = 0;
            // Each search restarts one byte past the previous hit, so overlapping occurrences are
            // also counted.
            for (size_t at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1))
                ++count;
            return count;
        };
        EXPECT_EQ(lines("Exception occurred"), 1u) << logged;
        EXPECT_EQ(lines(expected), 1u) << logged;
    }
    close(listening);
}

TEST_F(AudioFileReaderTest, ReadSamplesChecksTheBufferFirst)
{
    std::string const path = write(monoWave16({-32768, 32767, 16384}), "f.wav");
    auto reader = AudioFileReader::CreateReaderFor(kvx::File(path.c_str()));

    // One channel of two frames. The arguments are buffer, destination offset, frame count and
    // file start.
    kvx::AudioBuffer<float> small(1, 2);
    // A read of zero frames succeeds even at destination offset 5, which lies beyond the two-frame
    // buffer.
    EXPECT_TRUE(reader->ReadSamples(small, 5, 0, 0));
    // Three frames do not fit in two.
    EXPECT_FALSE(reader->ReadSamples(small, 0, 3, 0));
    // An offset of 1 plus two frames overruns the buffer by one frame.
    EXPECT_FALSE(reader->ReadSamples(small, 1, 2, 0));
    kvx::AudioBuffer<float> noChannels(0, 8);
    // A buffer with no channels to write into is refused.
    EXPECT_FALSE(reader->ReadSamples(noChannels, 0, 1, 0));

    // Extra buffer channels are not touched; the frames go where asked.
    kvx::AudioBuffer<float> wide(2, 5);
    std::fill_n(wide.GetWritePointer(0), 5, 9.0f);
    std::fill_n(wide.GetWritePointer(1), 5, 9.0f);
    // Four frames from the start of the file go into positions 1 to 4. The file's three samples
    // arrive, then a zero for the frame past its end, and position 0 keeps its 9.
    ASSERT_TRUE(reader->ReadSamples(wide, 1, 4, 0));
    EXPECT_EQ(std::vector<float>(wide.GetReadPointer(0), wide.GetReadPointer(0) + 5),
              (std::vector<float>{9.0f, -1.0f, 32767.0f / 32768.0f, 0.5f, 0.0f}));
    // The second buffer channel, beyond the file's channels, keeps its 9s.
    EXPECT_EQ(std::vector<float>(wide.GetReadPointer(1), wide.GetReadPointer(1) + 5), std::vector<float>(5, 9.0f));
}

TEST(AudioFileReaderReadHelper, ConvertsEveryStoredForm)
{
    using namespace kvx::AudioData;
    // Calls read for one frame, with one destination and one source channel at destination offset
    // 0, and returns the slot. For Float32 destinations the slot holds the float's bits, which
    // asFloat recovers.
    auto one = [](auto member, std::vector<uint8_t> bytes) {
        int slot = 0;
        int* dest[] = {&slot};
        member(dest, 0, 1, bytes.data(), 1, 1);
        return slot;
    };
    auto asFloat = [](int slot) { return std::bit_cast<float>(slot); };
    // Left-justified integers: the stored sign lands in bit 31.
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, UInt8, LittleEndian>::read, {0}), INT32_MIN);
    // Unsigned 8-bit input is offset binary: 128 maps to 0, and 0 maps to INT32_MIN.
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, UInt8, LittleEndian>::read, {128}), 0);
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, Int8, BigEndian>::read, {0x80}), INT32_MIN);
    // 0x7FFF read little-endian lands in the top 16 bits, giving 0x7FFF0000.
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, Int16, LittleEndian>::read, {0xFF, 0x7F}), 0x7FFF0000);
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, Int16, BigEndian>::read, {0x80, 0x00}), INT32_MIN);
    // Three bytes fill bits 31 to 8 and leave the low byte zero. The top byte 0x83 makes the
    // result negative.
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, Int24, LittleEndian>::read, {0x01, 0x02, 0x83}), int(0x83020100));
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, Int24, BigEndian>::read, {0x83, 0x02, 0x01}), int(0x83020100));
    EXPECT_EQ(one(AudioFileReader::ReadHelper<Int32, Int32, BigEndian>::read, {0x12, 0x34, 0x56, 0x78}), 0x12345678);
    // Floating point passes unscaled and unclipped.
    EXPECT_EQ(asFloat(one(AudioFileReader::ReadHelper<Float32, Float32, BigEndian>::read, {0x3F, 0xC0, 0, 0})), 1.5f);
    EXPECT_EQ(asFloat(one(AudioFileReader::ReadHelper<Float32, Float32, LittleEndian>::read, {0, 0, 0xC0, 0xBF})), -1.5f);
    // 1 + 1e-12 stored as a double must narrow to exactly 1.0f.
    auto const tiny = std::bit_cast<std::array<uint8_t, 8>>(1.0 + 1e-12);
    EXPECT_EQ(asFloat(one(AudioFileReader::ReadHelper<Float32, Float64, LittleEndian>::read, {tiny.begin(), tiny.end()})), 1.0f);
}

TEST(AudioFileReaderReadHelper, ChannelsBeyondTheSourceAreZeroedNullOnesSkipped)
{
    // Two interleaved 16-bit source channels, three frames.
    std::vector<uint8_t> const source = {0, 0x40, 0, 0xC0, 0, 0x20, 0, 0xE0, 0, 0x10, 0, 0xF0};
    // The sentinel 7 marks slots the call must not touch. Index 0 lies before destination offset
    // 1.
    std::vector<int> left(4, 7), extra(4, 7);
    // Destination channel 1 is null and is skipped. Channel 2 has no source channel, so it gets
    // zeros from the offset on.
    int* dest[] = {left.data(), nullptr, extra.data()};
    // The arguments are destinations, destination offset 1, three destination channels, the
    // source, two source channels and three frames.
    AudioFileReader::ReadHelper<kvx::AudioData::Int32, kvx::AudioData::Int16, kvx::AudioData::LittleEndian>::read(dest, 1, 3, source.data(), 2, 3);
    EXPECT_EQ(left, (std::vector<int>{7, 0x40000000, 0x20000000, 0x10000000}));
    EXPECT_EQ(extra, (std::vector<int>{7, 0, 0, 0}));

    // In place: each 16-bit sample widens into the slot that holds it.
    std::vector<int> mono(3);
    // The six source bytes fill the first half of the three ints, and the 32-bit results overwrite
    // them. The helper must therefore read each sample before its slot is written.
    std::memcpy(mono.data(), std::vector<uint8_t>{0, 0x40, 0, 0xC0, 0, 0x20}.data(), 6);
    int* inPlace[] = {mono.data()};
    AudioFileReader::ReadHelper<kvx::AudioData::Int32, kvx::AudioData::Int16, kvx::AudioData::LittleEndian>::read(inPlace, 0, 1, mono.data(), 1, 3);
    EXPECT_EQ(mono, (std::vector<int>{0x40000000, int(0xC0000000), 0x20000000}));
}

// The last sample of a block may end where readable memory ends (a mapped
// file ending on a page boundary): no conversion reads a byte beyond it.
TEST(AudioFileReaderReadHelper, BlockEndingAtTheLastReadableByte)
{
    using namespace kvx::AudioData;
    auto const page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Two pages. The second is made unreadable, so any read past the first page faults.
    void* const pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    // Two channels of 24-bit samples, 40 frames (more than one tile), the last byte at the guard page.
    constexpr int frames = 40;
    // The 240 bytes (40 frames of two 3-byte samples) end exactly at the guard page.
    auto* const block = static_cast<unsigned char*>(pages) + page - frames * 6;
    for (int i = 0; i < frames * 6; ++i)
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    std::vector<int> left(frames), right(frames);
    int* dest[] = {left.data(), right.data()};
    AudioFileReader::ReadHelper<Int32, Int24, LittleEndian>::read(dest, 0, 2, block, 2, frames);
    // Little-endian: the last frame's right sample is the block's final three bytes, with the last
    // byte the most significant, shifted into bits 31 to 8.
    EXPECT_EQ(right[frames - 1], static_cast<int>(static_cast<uint32_t>(block[frames * 6 - 1]) << 24
                                                  | static_cast<uint32_t>(block[frames * 6 - 2]) << 16
                                                  | static_cast<uint32_t>(block[frames * 6 - 3]) << 8));
    // The same block read big-endian puts the earliest of the three bytes at the top.
    AudioFileReader::ReadHelper<Int32, Int24, BigEndian>::read(dest, 0, 2, block, 2, frames);
    EXPECT_EQ(right[frames - 1], static_cast<int>(static_cast<uint32_t>(block[frames * 6 - 3]) << 24
                                                  | static_cast<uint32_t>(block[frames * 6 - 2]) << 16
                                                  | static_cast<uint32_t>(block[frames * 6 - 1]) << 8));
    // Frame 1's left sample starts at byte 6.
    EXPECT_EQ(left[1], static_cast<int>(static_cast<uint32_t>(block[6]) << 24 | static_cast<uint32_t>(block[7]) << 16
                                        | static_cast<uint32_t>(block[8]) << 8));
    munmap(pages, 2 * page);
}

namespace {

// Parameterised over files of four containers written by tools.
class CutFile : public fixtures::FileTest, public testing::WithParamInterface<fixtures::ToolFile> {};

} // namespace

// A file cut inside its sample data (a copy that stopped, a recording that
// never closed its header): the reader plays the whole frames there are and
// ends there, and says how many frames the header announced beyond them,
// instead of playing silence for the rest of the announced length.
TEST_P(CutFile, EndsWhereItsDataEndsAndCountsTheFramesMissing)
{
    fixtures::ToolFile const& f = GetParam();
    std::string const path = (dir / (std::string("cut") + f.extension)).string();
    ASSERT_NO_FATAL_FAILURE(f.writeTo(path));
    fixtures::Reference reference = fixtures::decodeWithLibsndfile(path);
    auto const whole = AudioFileReader::CreateReaderFor(kvx::File(path.c_str()));
    // The uncut file announces no missing frames.
    EXPECT_EQ(whole->GetMissingFrames(), 0u);
    // Bytes per frame come from the channels and the bit depth. Two channels at 16 bits give 4, so
    // the wav case loses 40 + 2 = 42 bytes.
    auto const frameSize = static_cast<uintmax_t>(whole->GetNumChannels() * whole->GetMetadata().bitDepth / 8);

    // Ten whole frames and part of one more go.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10 * frameSize - frameSize / 2);
    // The expected samples drop the same eleven frames from their end.
    reference.frames -= 11;
    reference.samples.resize(static_cast<size_t>(reference.frames * reference.channels));
    for (auto mapping : {kvx::InterleavedSampleData::Mapping::whenPossible, kvx::InterleavedSampleData::Mapping::never}) {
        auto const cut = AudioFileReader::CreateReaderFor(kvx::File(path.c_str()), mapping);
        EXPECT_EQ(cut->GetMissingFrames(), 11u);
        fixtures::expectSameSamplesAtEveryStart(*cut, reference, 64);
    }
}

// WAV, Wave64, RF64 forced by ffmpeg, and AIFF, each with two channels. sox picks the container
// from the extension.
INSTANTIATE_TEST_SUITE_P(
    Formats, CutFile,
    testing::Values(fixtures::ToolFile {"wav", "sox -V0 -n -r 44100 -c 2 -b 16 %s synth 0.01 whitenoise", ".wav", false},
                    fixtures::ToolFile {"w64", "sox -V0 -n -r 44100 -c 2 -b 24 %s synth 0.01 whitenoise", ".w64", false},
                    fixtures::ToolFile {"rf64",
                                        "ffmpeg -loglevel error -y -f lavfi -i 'anoisesrc=d=0.01:r=48000:a=1' -ac 2 "
                                        "-c:a pcm_s24le -rf64 always %s",
                                        ".wav", false},
                    fixtures::ToolFile {"aiff", "sox -V0 -n -r 44100 -c 2 -b 16 %s synth 0.01 whitenoise", ".aif", false}),
    fixtures::nameOf);
