// The object from the command line: host versions that the harness of one
// process cannot switch, and the runner's output of a played file.

#include "DizavuFixture.h"

#include <gmock/gmock.h>
#include <sndfile.h>

#include <cstdlib>

using testing::HasSubstr;

namespace dizavutest {

namespace {

class DizavuRun : public DizavuFixture {
protected:
    std::string run(std::string const& arguments, int* status)
    {
        return testing_support::commandOutput(std::string(MAXRUN_PATH) + " " + arguments + " 2>&1", status);
    }
};

TEST_F(DizavuRun, ChannelLimitFollowsTheHostVersion)
{
    struct Case {
        char const* version;
        int channels;
        bool created;
        char const* error;
    };
    for (Case c : {Case{"720", 249, true, ""}, Case{"720", 250, false, "too many output channels : 251"},
                   Case{"80", 250, false, "too many output channels : 251"}, Case{"812", 250, true, ""}}) {
        int status = -1;
        std::string const output
            = run("--no-dsp --max-version " + std::string(c.version) + " 'kelt5.dizavu~ @channels " + std::to_string(c.channels) + "'", &status);
        EXPECT_EQ(status == 0, c.created) << c.version << " " << c.channels << "\n" << output;
        if (!c.created) {
            EXPECT_THAT(output, HasSubstr(c.error));
        }
    }
}

// However the run ends, the window library is taken down with the module:
// it has nothing left to complain about at exit.
TEST_F(DizavuRun, EveryExitIsClean)
{
    auto const file = writeTone("tone.wav", 1, 0.05);
    for (std::string const& arguments :
         {std::string("'kelt5.dizavu~ @channels 99999999999'"), std::string("--no-dsp 'kelt5.dizavu~'"),
          "-p '" + dir.path().string() + "' -m '0 /open tone.wav' -m '0 /start' -d 100 'kelt5.dizavu~'"}) {
        int status = -1;
        std::string const output = run(arguments, &status);
        EXPECT_THAT(output, testing::Not(HasSubstr("JUCE Assertion"))) << arguments;
    }
}

TEST_F(DizavuRun, RunnerPlaysAFileIntoAWaveFile)
{
    auto const file = writeTone("tone.wav", 2, 0.1);
    int status = -1;
    std::string const output = run("-p '" + dir.path().string() + "' -m '0 /open tone.wav' -m '0 /start' -d 200 -o '"
                                       + (dir / "out.wav").string() + "' 'kelt5.dizavu~ @channels 2'",
                                   &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("/dsp/latency 0"));
    EXPECT_THAT(output, HasSubstr("/progress 100.0"));
    EXPECT_THAT(output, HasSubstr("bang"));
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float> const expected = channelOf(file, channel);
        std::vector<float> const written = channelOf(dir / "out.wav", channel);
        ASSERT_GE(written.size(), expected.size());
        EXPECT_EQ(std::vector<float>(written.begin(), written.begin() + static_cast<long>(expected.size())), expected);
    }
}

// The frames a program decodes from the file, counted as 32-bit floats on a pipe.
long framesDecoded(std::string const& decoder, int channels)
{
    int status = -1;
    std::string const bytes = testing_support::commandOutput(decoder + " | wc -c", &status);
    return status == 0 ? std::atol(bytes.c_str()) / (4L * channels) : -1;
}

// A long take as a recorder built on libsndfile writes it: RF64 that stays a
// RIFF WAVE under 4 GB, here past it. Every sample tells its frame.
bool writeLongTake(std::filesystem::path const& file, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr)
        return false;
    sf_command(sound, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    std::vector<float> block(2 * 65536);
    bool written = true;
    for (sf_count_t done = 0; written && done < frames; done += 65536) {
        sf_count_t const count = std::min<sf_count_t>(65536, frames - done);
        for (sf_count_t i = 0; i < count; ++i) {
            block[static_cast<size_t>(2 * i)] = static_cast<float>((done + i) % 65536) / 65536.0f;
            block[static_cast<size_t>(2 * i + 1)] = -block[static_cast<size_t>(2 * i)];
        }
        written = sf_writef_float(sound, block.data(), count) == count;
    }
    return sf_close(sound) == 0 && written;
}

// Sound past the 4 GB of a RIFF form: a render of maxrun -o, and a long take
// written by libsndfile with an empty padding chunk before its data. Each is
// read whole by libsndfile, sox and ffmpeg, and the player opens it with
// every frame and plays its last second as the file holds it. The files take
// about 9 GB and a minute to write: the test runs when KVX_LARGE_FILES is set.
TEST_F(DizavuRun, FilesPastFourGigabytesPlayWhole)
{
    if (std::getenv("KVX_LARGE_FILES") == nullptr)
        GTEST_SKIP() << "writes about 9 GB; set KVX_LARGE_FILES=1 to run it";
    writeTone("tone.wav", 1, 1.0);
    int status = -1;
    // 12,500,000 ms of the tone and the position, in whole blocks of 64 frames.
    std::string const output = run("-p '" + dir.path().string() + "' -m '0 /open tone.wav' -m '0 /loop 1' -m '0 /start' "
                                   "-d 12500000 -o '" + (dir / "render.wav").string() + "' 'kelt5.dizavu~ @channels 1'",
                                   &status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(writeLongTake(dir / "take.wav", 542430000));

    for (auto [name, frames] : {std::pair<char const*, long>{"render.wav", 551250048L}, {"take.wav", 542430000L}}) {
        SCOPED_TRACE(name);
        std::string const path = (dir / name).string();
        ASSERT_GT(std::filesystem::file_size(path), 0xFFFFFFFFu);
        SF_INFO info{};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(info.frames, frames);
        EXPECT_EQ(framesDecoded("sox -V1 '" + path + "' -t f32 -", 2), frames);
        EXPECT_EQ(framesDecoded("ffmpeg -v error -i '" + path + "' -f f32le -", 2), frames);

        // The last second, from a time that falls on a frame.
        long const from = (frames - 44100) / 441 * 441;
        std::vector<float> tail(static_cast<size_t>(2 * (frames - from)));
        sf_seek(sound, from, SEEK_SET);
        ASSERT_EQ(sf_readf_float(sound, tail.data(), frames - from), frames - from);
        sf_close(sound);

        maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
        box.send(std::string("/open ") + name);
        EXPECT_THAT(dumped(box, 3), testing::Contains(HasSubstr("/samples " + std::to_string(frames) + ";")));
        box.send("/seek " + std::to_string(from / 441 * 10));
        session->dspOn();
        session->runFor(1100);
        session->dspOff();
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<double> const& played = box.signal(channel, 0);
            ASSERT_GE(played.size(), tail.size() / 2);
            long wrong = 0;
            for (size_t i = 0; i < tail.size() / 2; ++i)
                wrong += played[i] != tail[2 * i + static_cast<size_t>(channel)];
            EXPECT_EQ(wrong, 0) << "channel " << channel;
        }
        session->free(box);
    }
}

} // namespace

} // namespace dizavutest
