// maxrun's WAVE writer past the 4 GB a RIFF form holds, shown on small files
// with the limit lowered, and the files it cannot write.

#include "WavWriter.h"

#include "TestEnvironment.h"

#include "maxhost/HostError.h"
#include "maxhost/SoundFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace maxhost;
using testing::HasSubstr;

namespace {

constexpr int blockFrames = 100;

// Every sample tells its frame and its channel, exactly in a float.
float expected(long frame, int channel, int channels)
{
    return static_cast<float>(frame * channels + channel);
}

void writeBlock(WavWriter& writer, long firstFrame, int channels)
{
    std::vector<float> block(static_cast<size_t>(blockFrames * channels));
    for (long i = 0; i < blockFrames; ++i)
        for (int c = 0; c < channels; ++c)
            block[static_cast<size_t>(i * channels + c)] = expected(firstFrame + i, c, channels);
    writer.write(block.data(), blockFrames);
}

// The frames a program decodes to 32-bit floats on its standard output.
long framesDecoded(const std::string& command, int channels)
{
    int status = -1;
    std::string const samples = testing_support::commandOutput(command, &status);
    return status == 0 ? static_cast<long>(samples.size() / (4 * static_cast<size_t>(channels))) : -1;
}

// Where the data chunk's samples begin, found by walking the chunks as a reader does.
size_t samplesAt(const std::string& bytes)
{
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        bytes.copy(reinterpret_cast<char*>(&size), 4, at + 4);
        if (bytes.compare(at, 4, "data") == 0)
            return at + 8;
        at += 8 + size + (size & 1);
    }
    return 0;
}

// The header turns RF64 in place once the RIFF size passes the limit: the
// samples stay where they were, and libsndfile, sox and ffmpeg read every
// frame. With two channels the padding chunk left is empty, as in the files
// long recorders write.
TEST(WavWriter, PastTheRiffLimitTheHeaderTurnsRf64InPlace)
{
    constexpr std::uint64_t limit = 2000;
    for (int channels : {1, 2, 3}) {
        testing_support::TempDir dir;
        std::filesystem::path const file = dir / "out.wav";
        WavWriter writer(file, channels, 8000, limit);
        writeBlock(writer, 0, channels);
        std::string const riff = testing_support::readFile(file);
        ASSERT_EQ(riff.substr(0, 4), "RIFF") << channels;
        constexpr int blocks = 5; // past the limit with one channel
        for (int b = 1; b < blocks; ++b)
            writeBlock(writer, b * blockFrames, channels);

        std::string const rf64 = testing_support::readFile(file);
        ASSERT_EQ(rf64.substr(0, 4), "RF64") << channels;
        EXPECT_EQ(samplesAt(rf64), samplesAt(riff)) << channels;
        SoundData const read = readSoundFile(file);
        ASSERT_EQ(read.frames, blocks * blockFrames) << channels;
        for (long i = 0; i < read.frames; ++i)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(read.samples[static_cast<size_t>(i * channels + c)], expected(i, c, channels)) << channels;
        std::string const quoted = "'" + file.string() + "'";
        EXPECT_EQ(framesDecoded("sox -V1 " + quoted + " -t f32 -", channels), blocks * blockFrames) << channels;
        EXPECT_EQ(framesDecoded("ffmpeg -v error -i " + quoted + " -f f32le -", channels), blocks * blockFrames) << channels;
        writer.close();
        EXPECT_EQ(testing_support::readFile(file), rf64) << channels;
    }
}

// A file that cannot be written is named with its cause, whether the header
// cannot hold the format, the file cannot be made or the disk is full.
TEST(WavWriter, AFileThatCannotBeWrittenIsNamedWithItsCause)
{
    testing_support::TempDir dir;
    const struct {
        std::filesystem::path file;
        int channels;
        double rate;
        const char* error;
    } cases[] = {
        {dir / "no/out.wav", 1, 44100, "/no/out.wav: No such file or directory"},
        {dir.path(), 1, 44100, ": Is a directory"},
        {"/dev/full", 1, 44100, "cannot write /dev/full: No space left on device"},
        {dir / "wide.wav", 16384, 44100, "a WAVE file holds 1 to 16383 channels of 32-bit samples, not 16384"},
        {dir / "fast.wav", 16383, 70000, "a WAVE header cannot hold 16383 channels at 70000 Hz"},
    };
    for (const auto& c : cases) {
        try {
            WavWriter writer(c.file, c.channels, c.rate);
            std::vector<float> const block(static_cast<size_t>(blockFrames * c.channels));
            writer.write(block.data(), blockFrames);
            ADD_FAILURE() << c.file << " was written";
        } catch (const HostError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
            EXPECT_THAT(e.what(), HasSubstr("cannot write " + c.file.string()));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "wide.wav"));
}

} // namespace
