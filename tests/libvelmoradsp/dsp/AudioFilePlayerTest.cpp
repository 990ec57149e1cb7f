/*
 * Exercises AudioFilePlayer playback through its C++ calls and a few messages: the samples,
 * playback position, progress, fill level and marker reports of each block, for whole files, time
 * and marker seeks, loops, pause and resume, differing channel counts and offline rendering. Files
 * are written with known samples, and each test compares runBlocks output with expectedSample at
 * the file frame it should carry. In real time fillRing has the frames read before the blocks that
 * need them; offline each block waits, and a shared ReaderControl delays, fails or records the
 * disk reads. Further tests check error texts, allocation-free audio steps and state round trips.
 */
#include "dsp/AudioFilePlayer.h"

#include "LogCapture.h"
#include "AllocationCounter.h"
#include "TestEnvironment.h"
#include "common/Exception.h"
#include "files/File.h"
#include "osc/OscMessage.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace player_test;
using kvx::OscMessage;
using kvx::OscAddressPattern;
using Kind = RecordingListener::Report;

namespace {

// Blocks of 64 frames; several worked numbers below are multiples of it.
constexpr unsigned int blockSize = 64;

OscMessage message(char const* address)
{
    return OscMessage(OscAddressPattern(address));
}

// The fold adds each argument in order with the Add overload its type selects, so message("/loop",
// 1) carries an integer and message("/seek/marker/byid", 2.0) a double.
template <typename... Arguments>
OscMessage message(char const* address, Arguments... arguments)
{
    OscMessage built{OscAddressPattern(address)};
    (built.Add(arguments), ...);
    return built;
}

// Frames to milliseconds at the given rate: ms(48000) is 1000.0, ms(64) about 1.333.
double ms(uint64_t frames, double rate = 48000.0)
{
    return static_cast<double>(frames) * 1000.0 / rate;
}

// The frame a time in milliseconds stands for, as seeking converts it.
uint64_t frameAt(double milliseconds, double rate = 48000.0)
{
    // Truncates toward zero: frameAt(11.25, 8000.0) is 90 and frameAt(10.0, 8000.0) is 80.
    return static_cast<uint64_t>(std::trunc(milliseconds * 0.001 * rate));
}

class AudioFilePlayerTest : public testing::Test {
protected:
    // Each player shares the fixture's ReaderControl, so a delay or failure set on it reaches
    // every player and all reads are recorded in one place.
    std::unique_ptr<TestPlayer> makePlayer(unsigned int channels, unsigned long bufferSize = 192000,
                                           double sampleRate = 48000.0)
    {
        auto player = std::make_unique<TestPlayer>(channels, bufferSize, control);
        player->Configure(sampleRate, blockSize, true);
        player->AddListener(&listener);
        player->AddHostListener(&host);
        return player;
    }

    std::string wave(std::string const& name, unsigned int channels, uint64_t frames, unsigned int rate = 48000)
    {
        return writeSoundFile(dir / name, channels, frames, rate).string();
    }

    // Opens, starts and has the whole segment read before the first block.
    void openAndStart(TestPlayer& player, std::string const& path, uint64_t frames)
    {
        player.OpenAudioFile(kvx::File(path));
        player.PlayWhole();
        // The frames are read before any block runs, so the real-time audio step never outruns the
        // reader.
        player.fillRing(frames);
    }

    std::vector<std::string> errorsAndWarnings() const
    {
        std::vector<std::string> found;
        // rfind from position 0 matches only at the start, so every post not beginning with
        // "message: " is kept.
        for (std::string const& post : host.posts())
            if (post.rfind("message: ", 0) != 0)
                found.push_back(post);
        return found;
    }

    testing_support::TempDir dir;
    LogCapture quiet;
    // Shared by every player a test makes, so tests can slow the disk, make it fail or inspect the
    // reads.
    std::shared_ptr<ReaderControl> control = std::make_shared<ReaderControl>();
    RecordingListener listener;
    RecordingHost host;
};

// ASSERT_EQ inside a void helper stops only this helper at the first wrong sample; the calling
// test goes on.
void expectFramesFrom(Output const& output, size_t firstOutputFrame, uint64_t firstFileFrame, uint64_t count,
                      unsigned int numChannels)
{
    for (unsigned int c = 0; c < numChannels; ++c)
        for (uint64_t i = 0; i < count; ++i)
            ASSERT_EQ(output.channels[c][firstOutputFrame + i], expectedSample(firstFileFrame + i, c))
                << "channel " << c << ", output frame " << firstOutputFrame + i;
}

// Checks every frame from the given one to the end of the output.
void expectSilenceFrom(Output const& output, size_t firstOutputFrame, unsigned int numChannels)
{
    for (unsigned int c = 0; c < numChannels; ++c)
        for (size_t i = firstOutputFrame; i < output.channels[c].size(); ++i)
            ASSERT_EQ(output.channels[c][i], 0.0f) << "channel " << c << ", output frame " << i;
}

} // namespace

TEST_F(AudioFilePlayerTest, PlaysAFileToItsEndThroughItsMessages)
{
    auto player = makePlayer(2);
    uint64_t const frames = 10000; // 156 blocks and 16 frames
    std::string const path = wave("two.wav", 2, frames);

    // The file is opened by its full path, given as the message's string argument.
    EXPECT_TRUE(send(*player, message("/open", path.c_str())));
    EXPECT_EQ(listener.dumpedMessages("/filename"), std::vector<std::string>{"/filename \"" + path + "\""});
    EXPECT_TRUE(send(*player, message("/start")));
    player->fillRing(frames);
    // 160 blocks are 10240 frames, 240 past the file's end, to see the silence and the single end
    // report.
    Output const output = runBlocks(*player, 160, blockSize);

    expectFramesFrom(output, 0, 0, frames, 2);
    expectSilenceFrom(output, frames, 2);
    EXPECT_EQ(listener.count(Kind::end), 1);

    // The position ramps over each block to the frame after it, then holds at the end.
    std::vector<float> const& position = output.position();
    // For block b the ramp runs from ms(64b) to ms of the frame after the block, in 63 equal steps
    // over its 64 samples: block 0 goes from 0 to about 1.333 ms, and block 156, from frame 9984,
    // ends at frame 10000.
    for (uint64_t block = 0; block <= frames / blockSize; ++block) {
        uint64_t const from = block * blockSize;
        uint64_t const to = std::min<uint64_t>(from + blockSize, frames);
        for (uint64_t i = 0; i + 1 < blockSize; ++i)
            ASSERT_EQ(position[from + i],
                      static_cast<float>(ms(from) + static_cast<double>(i) * (ms(to) - ms(from)) / (blockSize - 1)))
                << "block " << block << ", sample " << i;
        ASSERT_EQ(position[from + blockSize - 1], static_cast<float>(ms(to)));
    }
    // From frame 10048, the first block wholly past the end, the position holds at ms(10000),
    // about 208.33 ms.
    for (size_t i = (frames / blockSize + 1) * blockSize; i < position.size(); ++i)
        ASSERT_EQ(position[i], static_cast<float>(ms(frames)));

    // Progress: 0 at the start, steps of at least half a point, 100 in the
    // block of the last frame and again in the block that ends the file.
    std::vector<double> const progress = listener.values(Kind::progress);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress[progress.size() - 1], 100.0);
    EXPECT_EQ(progress[progress.size() - 2], 100.0);
    // The last two reports are both 100, so the step rule stops before them.
    for (size_t i = 1; i + 2 < progress.size(); ++i)
        EXPECT_GE(progress[i] - progress[i - 1], 0.5) << i;
    // The first step covers one block, 64 of 10000 frames: 0.64 percent.
    EXPECT_NEAR(progress[1], 0.64, 1e-12);

    // Fill level: 0 and 100 whenever reached, otherwise steps of 2 points;
    // the ring is empty once the file has been played.
    std::vector<double> const buffering = listener.values(Kind::buffering);
    ASSERT_FALSE(buffering.empty());
    for (size_t i = 1; i < buffering.size(); ++i) {
        // A report at either bound may follow any value; only intermediate ones must have moved by
        // two points or more.
        if (buffering[i] != 0.0 && buffering[i] != 100.0) {
            EXPECT_GE(std::fabs(buffering[i] - buffering[i - 1]), 2.0) << i;
        }
    }
    EXPECT_EQ(buffering.back(), 0.0);

    size_t const reportsAtEnd = listener.reports().size();
    runBlocks(*player, 10, blockSize);
    EXPECT_EQ(listener.reports().size(), reportsAtEnd) << "a stopped player reports nothing";
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(AudioFilePlayerTest, TheAudioStepAllocatesNothing)
{
    // Counts calls only, replacing the recording listener for the measured blocks.
    CountingListener counting;
    uint64_t const frames = 3000;
    // Markers at frames 100 and 2990 make marker reports part of the measured audio steps.
    std::string const path = writeAiffWithMarkers(dir / "m.aiff", 2, frames, {{1, 100, "a"}, {2, 2990, "b"}});
    auto player = makePlayer(2);
    player->RemoveListener(&listener);
    player->AddListener(&counting);
    openAndStart(*player, path, frames);
    // Three channels: the two outputs and the playback position.
    kvx::AudioBuffer<float> out(3, blockSize);

    testing_support::AllocationCounter allocations;
    // 60 blocks are 3840 frames, past the 3000-frame file, so the end report falls inside the
    // measurement too.
    for (int block = 0; block < 60; ++block)
        player->Process(out);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_GT(counting.calls.load(), 50) << "markers, progress, fill level and the end were reported";
}

TEST_F(AudioFilePlayerTest, OutputsFollowTheFileChannelsUpToThePlayers)
{
    struct Case {
        unsigned int playerChannels;
        unsigned int fileChannels;
    };
    // A file narrower than the player, one wider, and both at one channel.
    for (Case const c : {Case{3, 2}, Case{2, 4}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.playerChannels) + " outputs, " + std::to_string(c.fileChannels) + " in the file");
        auto player = makePlayer(c.playerChannels);
        std::string const path = wave("f" + std::to_string(c.fileChannels) + ".wav", c.fileChannels, 1000);
        openAndStart(*player, path, 1000);
        Output const output = runBlocks(*player, 4, blockSize);
        // Outputs beyond the file's channels stay silent; file channels beyond the outputs are
        // dropped.
        unsigned int const played = std::min(c.playerChannels, c.fileChannels);
        expectFramesFrom(output, 0, 0, 4 * blockSize, played);
        for (unsigned int channel = played; channel < c.playerChannels; ++channel)
            EXPECT_EQ(output.channels[channel], std::vector<float>(4 * blockSize, 0.0f)) << channel;
    }
}

TEST_F(AudioFilePlayerTest, AWiderFileGrowsTheRingAndANarrowerOneKeepsIt)
{
    auto player = makePlayer(2);
    // Four channels through two outputs: only the first two channels sound.
    openAndStart(*player, wave("four.wav", 4, 1000), 1000);
    expectFramesFrom(runBlocks(*player, 2, blockSize), 0, 0, 2 * blockSize, 2);

    listener.clear();
    // Reopening with a narrower file dumps its metadata and leaves output 1 silent.
    openAndStart(*player, wave("one.wav", 1, 1000), 1000);
    EXPECT_EQ(listener.dumpedMessages("/filename").size(), 1u) << "the new file's metadata is dumped";
    Output const output = runBlocks(*player, 2, blockSize);
    expectFramesFrom(output, 0, 0, 2 * blockSize, 1);
    EXPECT_EQ(output.channels[1], std::vector<float>(2 * blockSize, 0.0f));
}

TEST_F(AudioFilePlayerTest, TheBufferSizeIsClamped)
{
    struct Case {
        unsigned long requested;
        uint64_t capacity;
    };
    // Below the least size it rises to 192000 frames, within range it stays, and above the
    // greatest it falls to 2880000.
    for (Case const c : {Case{1000, 192000}, Case{480000, 480000}, Case{10000000, 2880000}}) {
        kvx::AudioFilePlayer player(1, c.requested);
        EXPECT_EQ(player.GetBufferSize(), c.capacity) << c.requested;
    }
}

TEST_F(AudioFilePlayerTest, AFileAtAnotherRateIsPlayedAtTheHostsRateWithAWarning)
{
    auto player = makePlayer(1);
    // 88200 frames at 44.1 kHz: two seconds at the file's own rate.
    std::string const path = wave("cd.wav", 1, 88200, 44100);
    player->OpenAudioFile(kvx::File(path));
    EXPECT_EQ(errorsAndWarnings(),
              std::vector<std::string>{"warning: sampling rate in \"" + path +
                                       "\" (44.1 kHz) differs from the host current samplerate  (48 kHz)"});
    // Times convert at the host rate: 1000 ms is frame 48000, not 44100, since the file plays at
    // 48 kHz.
    player->Seek(1000.0);
    player->fillRing(4096);
    expectFramesFrom(runBlocks(*player, 1, blockSize), 0, 48000, blockSize, 1);
}

TEST_F(AudioFilePlayerTest, StartAfterOpenPlaysTheFramesAlreadyRead)
{
    auto player = makePlayer(1);
    player->OpenAudioFile(kvx::File(wave("keep.wav", 1, 50000)));
    player->fillRing(4096);
    player->PlayWhole();
    expectFramesFrom(runBlocks(*player, 2, blockSize), 0, 0, 2 * blockSize, 1);
    // Counts the recorded reads whose first member, the frame a read started at, is 0.
    auto readsFromStart = [this] {
        int count = 0;
        for (auto const& read : control->reads())
            count += read.first == 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(readsFromStart(), 1) << "frame 0 was read once";

    // Once the segment did not start at frame 0, start reads from frame 0 again.
    player->Seek(100.0);
    player->PlayWhole();
    EXPECT_EQ(readsFromStart(), 2);
    expectFramesFrom(runBlocks(*player, 1, blockSize), 0, 0, blockSize, 1);
}

TEST_F(AudioFilePlayerTest, SeeksToTimesAndSegments)
{
    uint64_t const frames = 144000;
    std::string const path = wave("three.wav", 1, frames);
    struct Case {
        char const* name;
        void (*seek)(kvx::AudioFilePlayer&);
        uint64_t first;
        uint64_t length;
    };
    // A negative time gives 0, a reversed segment is swapped, an empty one plays nothing, and
    // times past the end give the file's length, 144000, leaving nothing to play.
    Case const cases[] = {
        {"negative time", [](kvx::AudioFilePlayer& p) { p.Seek(-20.0); }, 0, frames},
        {"zero", [](kvx::AudioFilePlayer& p) { p.Seek(0.0); }, 0, frames},
        {"one second", [](kvx::AudioFilePlayer& p) { p.Seek(1000.0); }, 48000, frames - 48000},
        {"segment", [](kvx::AudioFilePlayer& p) { p.Seek(1000.0, 2000.0); }, 48000, 48000},
        {"reversed segment", [](kvx::AudioFilePlayer& p) { p.Seek(2000.0, 1000.0); }, 48000, 48000},
        {"empty segment", [](kvx::AudioFilePlayer& p) { p.Seek(500.0, 500.0); }, 24000, 0},
        {"beyond the end", [](kvx::AudioFilePlayer& p) { p.Seek(1.0e9); }, frames, 0},
        {"infinity", [](kvx::AudioFilePlayer& p) { p.Seek(HUGE_VAL); }, frames, 0},
    };
    // One player serves every case; each case's seek replaces the previous segment.
    auto player = makePlayer(1);
    player->OpenAudioFile(kvx::File(path));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        listener.clear();
        c.seek(*player);
        player->fillRing(c.length);
        // Two extra blocks cover the silence after the segment and its end report, even for an
        // empty segment.
        unsigned int const numBlocks = static_cast<unsigned int>(c.length / blockSize) + 2;
        Output const output = runBlocks(*player, numBlocks, blockSize);
        expectFramesFrom(output, 0, c.first, c.length, 1);
        expectSilenceFrom(output, c.length, 1);
        // Even an empty segment ends once and starts its progress at 0.
        EXPECT_EQ(listener.count(Kind::end), 1);
        EXPECT_EQ(listener.values(Kind::progress).front(), 0.0);
        // The last position is the frame after the segment: for "one second", ms(144000), 3000 ms.
        EXPECT_EQ(output.position().back(), static_cast<float>(ms(c.first + c.length)));
    }
}

// A segment shorter than one block, in a ring that still holds frames of the
// previous segment at the indices that follow: those never sound.
TEST_F(AudioFilePlayerTest, FramesPastTheEndOfAShortSegmentAreSilence)
{
    // At 8 kHz, four blocks of the whole file play frames 0 to 255 first.
    auto player = makePlayer(1, 192000, 8000.0);
    openAndStart(*player, wave("short.wav", 1, 8000, 8000), 8000);
    runBlocks(*player, 4, blockSize);

    listener.clear();
    // Frames 80 to 90: ten frames, fewer than a block.
    player->Seek(10.0, 11.25);
    uint64_t const first = frameAt(10.0, 8000.0);
    uint64_t const length = frameAt(11.25, 8000.0) - first;
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, blockSize);
    Output const output = runBlocks(*player, 3, blockSize);
    expectFramesFrom(output, 0, first, length, 1);
    expectSilenceFrom(output, length, 1);
    EXPECT_EQ(listener.count(Kind::end), 1);
    // Three reports only, 0 and then 100 twice, with nothing between since the segment ends inside
    // its first block.
    EXPECT_EQ(listener.values(Kind::progress), (std::vector<double>{0.0, 100.0, 100.0}));
}

TEST_F(AudioFilePlayerTest, PauseResumeAndSwitch)
{
    auto player = makePlayer(1);
    std::string const path = wave("pause.wav", 1, 20000);

    // Resume with nothing played yet starts the whole file.
    player->OpenAudioFile(kvx::File(path));
    // Resume before anything has played starts the whole file.
    EXPECT_TRUE(send(*player, message("/resume")));
    player->fillRing(20000);
    Output output = runBlocks(*player, 10, blockSize);
    expectFramesFrom(output, 0, 0, 10 * blockSize, 1);

    EXPECT_TRUE(send(*player, message("/pause")));
    Output const paused = runBlocks(*player, 3, blockSize);
    expectSilenceFrom(paused, 0, 1);
    // Paused, the outputs are silent and the position holds at the frame reached: ms(640), about
    // 13.33 ms, on every sample.
    EXPECT_EQ(paused.position(), std::vector<float>(3 * blockSize, static_cast<float>(ms(10 * blockSize))));

    EXPECT_TRUE(send(*player, message("/resume")));
    // Resume continues from frame 640.
    expectFramesFrom(runBlocks(*player, 2, blockSize), 0, 10 * blockSize, 2 * blockSize, 1);

    EXPECT_TRUE(send(*player, message("/switch")));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(send(*player, message("/switch")));
    EXPECT_TRUE(player->IsPlaying());
    // Two switches leave it playing, from frame 768 on.
    expectFramesFrom(runBlocks(*player, 1, blockSize), 0, 12 * blockSize, blockSize, 1);

    // After the end, resume starts again from the beginning.
    runBlocks(*player, 20000 / blockSize, blockSize);
    ASSERT_FALSE(player->IsPlaying());
    EXPECT_TRUE(send(*player, message("/resume")));
    expectFramesFrom(runBlocks(*player, 1, blockSize), 0, 0, blockSize, 1);
}

TEST_F(AudioFilePlayerTest, LoopsASegmentWithoutAGap)
{
    struct Case {
        uint64_t first;
        uint64_t length;
    };
    // Marker 7 at 1500 lies inside the 20 ms segment, frames 960 to 1920; marker 8 at 900 lies
    // before it; the 1 ms segment, frames 960 to 1008, holds none.
    std::string const path = writeAiffWithMarkers(dir / "loop.aiff", 1, 20000, {{7, 1500, "in"}, {8, 900, "before"}});
    // From 20 ms: 20 ms long, and 1 ms long, shorter than a block.
    for (double const duration : {20.0, 1.0}) {
        SCOPED_TRACE(duration);
        // frameAt(20.0) is 960; the lengths are 960 and 48 frames.
        Case const c{frameAt(20.0), frameAt(20.0 + duration) - frameAt(20.0)};
        auto player = makePlayer(1);
        player->OpenAudioFile(kvx::File(path));
        EXPECT_TRUE(send(*player, message("/loop", 1)));
        listener.clear();
        player->Seek(20.0, 20.0 + duration);
        // 2560 frames: three passes of the 960-frame segment, the last partial, or 54 of the
        // 48-frame one.
        uint64_t const played = 40 * blockSize;
        player->fillRing(played);
        Output const output = runBlocks(*player, 40, blockSize);
        for (uint64_t i = 0; i < played; ++i) {
            // Output frame i carries the segment's first frame plus i modulo the length, and the
            // position names that same frame on every sample, so the turns leave no gap.
            uint64_t const frame = c.first + i % c.length;
            ASSERT_EQ(output.channels[0][i], expectedSample(frame, 0)) << i;
            ASSERT_EQ(output.position()[i], static_cast<float>(ms(frame))) << i;
        }
        EXPECT_EQ(listener.count(Kind::end), 0);
        // Each pass starts its progress from 0, and reports its markers once.
        std::vector<double> const progress = listener.values(Kind::progress);
        long const zeros = std::count(progress.begin(), progress.end(), 0.0);
        uint64_t const passes = (played - 1) / c.length + 1;
        // A pass of a block or more restarts progress at least once per pass; a shorter segment
        // yields at least one 0 in each of the 40 blocks.
        EXPECT_GE(zeros, c.length >= blockSize ? static_cast<long>(passes) : 40) << "reports of 0";
        auto const markerReports = listener.dumpedMessages("/marker");
        // Marker 7 is reported once per pass of the long segment, three times, and never for the
        // short one.
        EXPECT_EQ(markerReports.size(), c.length > 500 ? passes : 0u);
        for (std::string const& report : markerReports)
            EXPECT_EQ(report, "/marker 7 1500 \"in\"");
    }
}

// Offline, blocks come faster than a slow disk delivers: each block waits for
// its frames, also after the prefill and across a loop's turns.
TEST_F(AudioFilePlayerTest, AnOfflineRenderHoldsEveryFrameOfASlowDisk)
{
    uint64_t const frames = 30000;
    std::string const path = wave("slow.wav", 2, frames);
    // Every read takes an extra 3 ms, and the ring is never filled ahead, so the blocks outrun the
    // disk.
    control->setDelay(std::chrono::milliseconds(3));
    for (bool const looping : {false, true}) {
        SCOPED_TRACE(looping);
        auto player = makePlayer(2);
        player->SetRenderingOffline(true);
        player->OpenAudioFile(kvx::File(path));
        if (looping) {
            EXPECT_TRUE(send(*player, message("/loop", 1)));
            // Frames 1000 to 21000: a 20000-frame loop, matching the modulo below.
            player->Seek(ms(1000), ms(21000));
        } else {
            player->PlayWhole();
        }
        // 468 blocks for the file plus 20, 31232 frames in all, past its end.
        unsigned int const numBlocks = static_cast<unsigned int>(frames / blockSize + 20);
        Output const output = runBlocks(*player, numBlocks, blockSize);
        if (looping) {
            for (uint64_t i = 0; i < numBlocks * uint64_t{blockSize}; ++i)
                ASSERT_EQ(output.channels[1][i], expectedSample(1000 + i % 20000, 1)) << i;
        } else {
            expectFramesFrom(output, 0, 0, frames, 2);
            expectSilenceFrom(output, frames, 2);
            EXPECT_EQ(listener.count(Kind::end), 1);
        }
        listener.clear();
    }
}

// Offline, the frames go from the file straight into the outputs: a file
// wider than the player, outputs nobody listens to and a narrower file.
TEST_F(AudioFilePlayerTest, AnOfflineRenderPlaysTheFileWhicheverOutputsAreConnected)
{
    struct Case {
        unsigned int playerChannels;
        unsigned int fileChannels;
        std::vector<short> outletCounts;
    };
    // A four-channel file through two connected outputs; a two-channel file on three outputs whose
    // first is unconnected; only output 0 connected.
    for (Case const& c : {Case{2, 4, {1, 1, 1}}, Case{3, 2, {0, 1, 1, 1}}, Case{2, 2, {1, 0, 0}}}) {
        SCOPED_TRACE(std::to_string(c.playerChannels) + " outputs, " + std::to_string(c.fileChannels) + " in the file");
        uint64_t const frames = 10000;
        auto player = makePlayer(c.playerChannels);
        // One count per outlet, outputs then position; a count of 0 marks an outlet with nothing
        // connected.
        player->SetInletsAndOutletsStatus(c.outletCounts.data(), false);
        player->SetRenderingOffline(true);
        player->OpenAudioFile(kvx::File(wave("f" + std::to_string(c.fileChannels) + ".wav", c.fileChannels, frames)));
        player->PlayWhole();
        Output const output = runBlocks(*player, frames / blockSize + 2, blockSize);
        for (unsigned int channel = 0; channel < c.playerChannels; ++channel) {
            SCOPED_TRACE(channel);
            // An output sounds only when the file has that channel and its outlet is connected;
            // any other stays entirely silent.
            if (channel < c.fileChannels && c.outletCounts[channel] > 0) {
                for (uint64_t i = 0; i < frames; ++i)
                    ASSERT_EQ(output.channels[channel][i], expectedSample(i, channel)) << i;
                // Checks silence after the file's end on this channel and those before it.
                expectSilenceFrom(output, frames, channel + 1);
            } else {
                EXPECT_TRUE(output.nonSilent(channel).empty());
            }
        }
    }
}

// Offline frames not played yet stay where the next block finds them, when
// the loop is switched on, the host goes back to real time, the file starts
// over or the disk fails.
TEST_F(AudioFilePlayerTest, OfflineFramesNotPlayedYetSurviveWhatComesNext)
{
    // Four things that may follow the first ten offline blocks.
    enum class Next { loop, realTime, startOver, failingDisk };
    for (Next const next : {Next::loop, Next::realTime, Next::startOver, Next::failingDisk}) {
        SCOPED_TRACE(static_cast<int>(next));
        uint64_t const frames = 6000;
        unsigned int const firstBlocks = 10;
        // 640 frames played before the change.
        uint64_t const played = firstBlocks * blockSize;
        // The control is shared by every player the test makes, so the failure set in the last
        // case is cleared before each case and after the loop.
        control->setFailing(false);
        auto player = makePlayer(2);
        player->SetRenderingOffline(true);
        player->OpenAudioFile(kvx::File(wave("next.wav", 2, frames)));
        player->PlayWhole();
        Output output = runBlocks(*player, firstBlocks, blockSize);
        expectFramesFrom(output, 0, 0, played, 2);

        unsigned int const moreBlocks = 150;
        switch (next) {
        case Next::loop:
            EXPECT_TRUE(send(*player, message("/loop", 1)));
            appendBlocks(output, *player, moreBlocks, blockSize);
            // Looping now covers the whole file: output frame i carries file frame i modulo 6000,
            // with no gap at the turn.
            for (uint64_t i = played; i < output.channels[1].size(); ++i)
                ASSERT_EQ(output.channels[1][i], expectedSample(i % frames, 1)) << i;
            break;
        case Next::realTime:
            player->SetRenderingOffline(false);
            // Back in real time, the ring is filled before the blocks; playback continues at frame
            // 640.
            player->fillRing(frames);
            appendBlocks(output, *player, moreBlocks, blockSize);
            expectFramesFrom(output, played, played, frames - played, 2);
            expectSilenceFrom(output, frames, 2);
            break;
        case Next::startOver:
            // Starting over replaces the output: the new blocks play from frame 0.
            player->PlayWhole();
            output = runBlocks(*player, moreBlocks, blockSize);
            expectFramesFrom(output, 0, 0, frames, 2);
            expectSilenceFrom(output, frames, 2);
            break;
        case Next::failingDisk:
            control->setFailing(true);
            appendBlocks(output, *player, moreBlocks, blockSize);
            // With every read failing, everything after frame 640 is silence.
            expectSilenceFrom(output, played, 2);
            break;
        }
        listener.clear();
    }
    control->setFailing(false);
}

TEST_F(AudioFilePlayerTest, EachMarkerIsReportedOnceWhenItsFrameIsPlayed)
{
    uint64_t const frames = 20000;
    // Markers out of frame order, identifier 2 used twice, and one at frame 20000, the file's
    // length, which no block plays.
    std::string const path = writeAiffWithMarkers(
        dir / "markers.aiff", 1, frames,
        {{1, 0, "zero"}, {3, 19990, "near end"}, {2, 5000, "Middle"}, {2, 7000, "second two"}, {4, 20000, "at end"}});
    auto player = makePlayer(1);
    openAndStart(*player, path, frames);
    runBlocks(*player, frames / blockSize + 3, blockSize);
    // Reported in frame order, each once, the shared identifier under both labels; the marker at
    // 20000 never comes.
    EXPECT_EQ(listener.dumpedMessages("/marker"),
              (std::vector<std::string>{"/marker 1 0 \"zero\"", "/marker 2 5000 \"Middle\"",
                                        "/marker 2 7000 \"second two\"", "/marker 3 19990 \"near end\""}));

    // Markers before the segment's start are not reported.
    listener.clear();
    // ms(6000) is 125 ms, which converts back to frame 6000.
    player->Seek(ms(6000));
    player->fillRing(frames);
    runBlocks(*player, frames / blockSize + 3, blockSize);
    EXPECT_EQ(listener.dumpedMessages("/marker"),
              (std::vector<std::string>{"/marker 2 7000 \"second two\"", "/marker 3 19990 \"near end\""}));
}

TEST_F(AudioFilePlayerTest, SeeksToMarkersByLabelAndIdentifier)
{
    // A frame that a trip through milliseconds would turn into the one before it.
    uint64_t tricky = 0;
    // The first frame that frame to ms and back to frame loses through truncation; the marker seek
    // to it below shows that a marker seek reaches its exact frame.
    for (uint64_t f = 1; f < 19000 && tricky == 0; ++f)
        if (static_cast<uint64_t>(std::trunc(static_cast<double>(f) * 1000.0 / 48000.0 * 0.001 * 48000.0)) != f)
            tricky = f;
    ASSERT_NE(tricky, 0u);

    std::string const path = writeAiffWithMarkers(
        dir / "seek.aiff", 1, 20000,
        {{1, 0, "zero"},
         {2, 5000, "Middle"},
         {2, 7000, "second two"},
         {5, static_cast<uint32_t>(tricky), "tricky"},
         {6, 3000, "3"}});
    auto player = makePlayer(1);
    player->OpenAudioFile(kvx::File(path));
    struct Case {
        char const* name;
        void (*seek)(kvx::AudioFilePlayer&);
        uint64_t first;
    };
    // Labels match in any letter case; of the two markers with identifier 2 the one at 5000 is
    // chosen; an integer 3 matches the label "3"; a double 2.0 is taken as identifier 2.
    Case const cases[] = {
        {"label in other letter case", [](kvx::AudioFilePlayer& p) { p.SeekMarker(kvx::String("MIDDLE")); }, 5000},
        {"first of two identifiers", [](kvx::AudioFilePlayer& p) { p.SeekMarker(2u); }, 5000},
        {"marker at frame 0", [](kvx::AudioFilePlayer& p) { p.SeekMarker(1u); }, 0},
        {"frame not reached through milliseconds", [](kvx::AudioFilePlayer& p) { p.SeekMarker(5u); }, tricky},
        {"label given as an integer",
         [](kvx::AudioFilePlayer& p) { EXPECT_TRUE(send(p, message("/seek/marker/bylabel", 3))); }, 3000},
        {"identifier given as a float",
         [](kvx::AudioFilePlayer& p) { EXPECT_TRUE(send(p, message("/seek/marker/byid", 2.0))); }, 5000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        c.seek(*player);
        expectFramesFrom(runBlocks(*player, 1, blockSize), 0, c.first, blockSize, 1);
    }
}

TEST_F(AudioFilePlayerTest, TransportErrors)
{
    auto player = makePlayer(1);
    auto const failure = [](auto&& operation) {
        try {
            operation();
        } catch (kvx::Exception const& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Every transport call throws the same text while no file is open.
    for (auto const& operation : std::vector<std::function<void()>>{
             [&] { player->PlayWhole(); }, [&] { player->Seek(10.0); }, [&] { player->Seek(1.0, 2.0); },
             [&] { player->SeekMarker(1u); }, [&] { player->SeekMarker(kvx::String("a")); }})
        EXPECT_EQ(failure(operation), "No open file");

    player->OpenAudioFile(kvx::File(wave("plain.wav", 1, 1000)));
    // A file without markers fails before any identifier is looked up.
    EXPECT_EQ(failure([&] { player->SeekMarker(1u); }), "there is no marker");

    player->OpenAudioFile(kvx::File(writeAiffWithMarkers(dir / "one.aiff", 1, 1000, {{1, 10, "ten"}})));
    player->PlayWhole();
    // Identifier 9 is in range but absent.
    EXPECT_EQ(failure([&] { player->SeekMarker(9u); }), "no marker with ID \"9\"");
    // 2^32 + 1 is no marker's identifier, whatever its low bits say.
    EXPECT_EQ(failure([&] { player->SeekMarker(4294967297u); }),
              "no marker with ID \"4294967297\": marker IDs go from 0 to 65535");
    // 65537 is refused as out of range too, though its low 16 bits are 1, the identifier of the
    // marker present.
    EXPECT_EQ(failure([&] { player->SeekMarker(65537u); }), "no marker with ID \"65537\": marker IDs go from 0 to 65535");
    EXPECT_EQ(failure([&] { player->SeekMarker(kvx::String("nope")); }), "no marker with label \"nope\"");
    EXPECT_TRUE(player->IsPlaying()) << "a failed marker seek leaves the player as it was";

    // A missing path fails with the path quoted in the message.
    EXPECT_EQ(failure([&] { player->OpenAudioFile(kvx::File((dir / "missing.wav").string())); }),
              "Could not find file \"" + (dir / "missing.wav").string() + "\"");
    EXPECT_TRUE(player->IsPlaying()) << "a failed open leaves the current file playing";
}

// A ring for 600 channels of 2880000 frames is beyond the containers' 6 GB
// guard. The refusal leaves the current file open and playing, from a message
// run at once as well as from one the audio thread runs.
TEST_F(AudioFilePlayerTest, ARingThatCannotGrowLeavesThePlayerAsItWas)
{
    // The largest ring, 2880000 frames, so 600 channels would need 1,728,000,000 samples.
    auto player = makePlayer(1, 2880000);
    std::string const current = wave("current.wav", 1, 20000);
    openAndStart(*player, current, 20000);
    expectFramesFrom(runBlocks(*player, 2, blockSize), 0, 0, 2 * blockSize, 1);
    // It is the ring for the file's 600 channels that is refused, not its ten frames.
    std::string const wide = wave("wide.wav", 600, 10);

    try {
        player->OpenAudioFile(kvx::File(wide));
        ADD_FAILURE() << "the ring grew";
    } catch (kvx::Exception const& e) {
        // Only the start of the text is fixed; the sizes in the parentheses are not checked.
        EXPECT_EQ(std::string(e.what()).rfind("Overly large buffer allocation (", 0), 0u) << e.what();
    }
    EXPECT_TRUE(player->IsPlaying());
    // Still the current file, continuing at frame 128.
    expectFramesFrom(runBlocks(*player, 1, blockSize), 0, 2 * blockSize, blockSize, 1);

    // The audio step hands the file to the buffering thread, which opens it.
    EXPECT_TRUE(player->ProcessOsc(message("/open", wide.c_str()), kvx::MessageFlag::normal, true));
    // The block after the queued open still plays the current file, from frame 192.
    expectFramesFrom(runBlocks(*player, 1, blockSize), 0, 3 * blockSize, blockSize, 1);
    std::vector<std::string> errors;
    // Polls for up to about ten seconds for the post from the buffering thread.
    for (int tries = 0; tries < 1000 && errors.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        errors = errorsAndWarnings();
    }
    EXPECT_TRUE(player->IsPlaying());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Overly large buffer allocation ("), std::string::npos) << errors[0];
    // The state still names the current file.
    EXPECT_EQ(player->GetStateAsOscBundle().ToStringArray()[0].ToStdString(), "/filename \"" + current + "\"");
}

// The state holds entries that describe the file; fed back, they are accepted
// without effect, and an empty file name stands for a player without a file.
TEST_F(AudioFilePlayerTest, RestoringAStateNeedsNoSupportForItsReadOnlyEntries)
{
    auto player = makePlayer(2);
    std::string const path = wave("state.wav", 2, 4800);
    player->OpenAudioFile(kvx::File(path));
    kvx::OscBundle const withFile = player->GetStateAsOscBundle();
    kvx::StringArray const lines = withFile.ToStringArray();
    // File name, loop, channel count and length: 4800 frames at 48 kHz are 100 ms.
    ASSERT_GE(lines.Size(), 4u);
    EXPECT_EQ(lines[0].ToStdString(), "/filename \"" + path + "\"");
    EXPECT_EQ(lines[1].ToStdString(), "/loop 0");
    EXPECT_EQ(lines[2].ToStdString(), "/channel/number 2");
    EXPECT_EQ(lines[3].ToStdString(), "/length 100");

    listener.clear();
    // Feeding the whole state back reopens the file and accepts the read-only entries with no
    // error or warning posted.
    EXPECT_TRUE(player->ProcessOsc(withFile, kvx::MessageFlag::normal, false));
    EXPECT_EQ(errorsAndWarnings(), std::vector<std::string>{});
    EXPECT_EQ(listener.dumpedMessages("/filename").size(), 1u) << "the file was opened again";

    kvx::OscBundle const withoutFile = makePlayer(2)->GetStateAsOscBundle();
    EXPECT_EQ(withoutFile.ToStringArray()[0].ToStdString(), "/filename \"\"");
    // The empty name closes the file, so starting afterwards throws.
    EXPECT_TRUE(player->ProcessOsc(withoutFile, kvx::MessageFlag::normal, false));
    EXPECT_EQ(errorsAndWarnings(), std::vector<std::string>{});
    EXPECT_EQ(player->GetStateAsOscBundle().ToStringArray()[0].ToStdString(), "/filename \"\"");
    EXPECT_THROW(player->PlayWhole(), kvx::Exception);
}

// A message with "/set" prefixes is stripped on the thread that queues it: the
// audio step runs it without making an address. A wildcard that also matches
// a file load's row still loads (or fails to) as before.
TEST_F(AudioFilePlayerTest, QueuedSetPrefixesAreStrippedBeforeTheAudioStep)
{
    // A host listener that ignores posts, used while allocations are counted.
    struct Silent : kvx::HostNotifier::Listener {
        void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const&, kvx::String const&) override {}
    } silent;
    CountingListener counting;
    uint64_t const frames = 48000;
    std::string const path = wave("p.wav", 2, frames);
    auto player = makePlayer(2);
    player->RemoveListener(&listener);
    player->AddListener(&counting);
    openAndStart(*player, path, frames);
    kvx::AudioBuffer<float> out(2, blockSize);
    // No input channels; none are read.
    kvx::AudioBuffer<float> in(0, blockSize);
    player->Perform(out, in);

    player->RemoveHostListener(&host);
    player->AddHostListener(&silent);
    // Repeated prefixes are all stripped, and the wildcard prefix "/s?t" counts as one too.
    for (auto const& [text, looping] : {std::pair{"/set/loop 1", true}, std::pair{"/set/set/loop 0", false},
                                        std::pair{"/s?t/loop 1", true}}) {
        // Queued here, the message takes effect in the Perform that follows, where the allocation
        // counter watches.
        player->ProcessOsc(kvx::OscMessage::CreateFromText(text), kvx::MessageFlag::normal, true);
        testing_support::AllocationCounter allocations;
        player->Perform(out, in);
        EXPECT_EQ(allocations.count(), 0) << text;
        EXPECT_EQ(player->IsLooping(), looping) << text;
    }
    player->RemoveHostListener(&silent);
    player->AddHostListener(&host);

    // Back with the recording host, so the load's failure shows among the posts.
    player->ProcessOsc(kvx::OscMessage::CreateFromText("/*/load \"missing.txt\""), kvx::MessageFlag::normal, true);
    player->Perform(out, in);
    EXPECT_FALSE(errorsAndWarnings().empty());
}
