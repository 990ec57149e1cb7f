// maxrun's WAVE writer: it holds about a second of audio however long the
// run, and the file's header counts what it wrote, so that a run that never
// closes the file (killed, interrupted) leaves a valid one.

#include "SignalWriter.h"

#include "TestEnvironment.h"

#include "maxhost/HostError.h"
#include "maxhost/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace maxhost;

namespace {

constexpr double rate = 1000; // a second is 1000 frames
constexpr int blockFrames = 32;

// Blocks of two outlets, the right one of two channels. Every sample tells
// its frame and its column of the file, exactly in a float.
class Feed {
public:
    static constexpr int columns = 3;

    const std::vector<Session::SignalChannel>& next()
    {
        for (int c = 0; c < columns; ++c)
            for (int i = 0; i < blockFrames; ++i)
                samples[c * blockFrames + i] = expected(frame + i, c);
        frame += blockFrames;
        return channels;
    }

    static float expected(long frame, int column) { return static_cast<float>(frame * columns + column); }

    // The first frame read that is not the one fed, -1 when all are.
    static long firstWrong(const SoundData& data)
    {
        for (long i = 0; i < data.frames; ++i)
            for (int c = 0; c < columns; ++c)
                if (data.samples[static_cast<size_t>(i * columns + c)] != expected(i, c))
                    return i;
        return -1;
    }

private:
    long frame = 0;
    std::vector<double> samples = std::vector<double>(columns * blockFrames);
    std::vector<Session::SignalChannel> channels {
        {0, 0, samples.data()}, {1, 0, samples.data() + blockFrames}, {1, 1, samples.data() + 2 * blockFrames}};
};

std::uint32_t le32(const std::string& bytes, size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The RIFF form's size and the data chunk's place and size, as a reader
// finds them.
struct WaveSizes {
    size_t fileSize = 0;
    std::uint32_t riff = 0;
    size_t dataAt = 0;
    std::uint32_t data = 0;
};

WaveSizes waveSizes(const std::filesystem::path& file)
{
    std::string const bytes = testing_support::readFile(file);
    WaveSizes s;
    s.fileSize = bytes.size();
    s.riff = le32(bytes, 4);
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + le32(bytes, at + 4) + (le32(bytes, at + 4) & 1))
        if (bytes.compare(at, 4, "data") == 0) {
            s.dataAt = at + 8;
            s.data = le32(bytes, at + 4);
            break;
        }
    return s;
}

TEST(SignalWriter, HoldsAboutASecondOfAudioHoweverLongTheRun)
{
    testing_support::TempDir dir;
    SignalWriter writer(dir / "out.wav", rate);
    Feed feed;
    constexpr long blocks = static_cast<long>(10 * 60 * rate) / blockFrames; // ten minutes
    size_t most = 0;
    for (long b = 0; b < blocks; ++b) {
        writer.add(feed.next(), blockFrames);
        most = std::max(most, writer.heldSamples());
    }
    EXPECT_LE(most, static_cast<size_t>((rate + blockFrames) * Feed::columns));
    writer.close();

    SoundData data = readSoundFile(dir / "out.wav");
    ASSERT_EQ(data.channels, Feed::columns);
    EXPECT_EQ(data.sampleRate, rate);
    ASSERT_EQ(data.frames, blocks * blockFrames);
    EXPECT_EQ(Feed::firstWrong(data), -1);
}

TEST(SignalWriter, AFileNotClosedYetIsAValidWaveOfWhatWasWritten)
{
    testing_support::TempDir dir;
    SignalWriter writer(dir / "out.wav", rate);
    Feed feed;
    constexpr long fed = static_cast<long>(2.5 * rate) / blockFrames * blockFrames;
    for (long frame = 0; frame < fed; frame += blockFrames)
        writer.add(feed.next(), blockFrames);

    WaveSizes const sizes = waveSizes(dir / "out.wav");
    EXPECT_EQ(sizes.riff + size_t(8), sizes.fileSize);
    EXPECT_EQ(sizes.dataAt + sizes.data, sizes.fileSize);
    SoundData data = readSoundFile(dir / "out.wav");
    EXPECT_EQ(data.frames * Feed::columns * 4, long(sizes.data));
    EXPECT_GE(data.frames, fed - static_cast<long>(rate) - blockFrames);
    EXPECT_EQ(Feed::firstWrong(data), -1);

    writer.close();
    EXPECT_EQ(readSoundFile(dir / "out.wav").frames, fed);
}

// The first block sets the file's channels: a channel missing later is
// silent, a channel it did not have cannot be written.
TEST(SignalWriter, TheFirstBlockSetsTheChannels)
{
    testing_support::TempDir dir;
    SignalWriter writer(dir / "out.wav", rate);
    std::vector<double> const ones(blockFrames, 1.0);
    std::vector<double> const twos(blockFrames, 2.0);
    writer.add({{0, 0, ones.data()}, {0, 1, twos.data()}}, blockFrames);
    writer.add({{0, 1, twos.data()}}, blockFrames);
    try {
        writer.add({{0, 0, ones.data()}, {1, 0, ones.data()}}, blockFrames);
        ADD_FAILURE() << "a new channel was taken";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("the signal outlets changed during the run"), std::string::npos) << e.what();
    }
    writer.close();

    SoundData data = readSoundFile(dir / "out.wav");
    ASSERT_EQ(data.channels, 2);
    ASSERT_EQ(data.frames, 2 * blockFrames);
    EXPECT_EQ(data.samples[0], 1.0f);
    EXPECT_EQ(data.samples[1], 2.0f);
    EXPECT_EQ(data.samples[2 * blockFrames], 0.0f);
    EXPECT_EQ(data.samples[2 * blockFrames + 1], 2.0f);
}

} // namespace
