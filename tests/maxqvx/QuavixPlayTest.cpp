// The transport of quavix.play~ through a run that returns its input after
// 1024 frames: what is played, where, and when each marker arrives.

#include "PlayFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace maxqvxtest {

namespace {

using maxhost::Box;
using testing::Contains;
using testing::ElementsAre;

constexpr int kLatency = 1024; // frames, as the latency formula gives for window 1024, delay 0, stretch 1
constexpr double kSpm = 44.1;

class QuavixPlayTest : public PlayFixture {
protected:
    Box& player(const char* boxText = "quavix.play~ snd", long bufferChannels = 1, long frames = 44100)
    {
        rampBuffer(bufferChannels, frames);
        Box& box = create(boxText);
        run.install();
        session->dspOn();
        return box;
    }
    // The frame of the buffer that the outlet's sample at t came from, or -1 for silence.
    static long source(const Box& box, size_t t, int outlet = 0)
    {
        double v = box.signal(outlet)[t];
        if (v == 0)
            return -1;
        return std::lround((v - outlet) / 1e-5) - 1;
    }
    // The spans of consecutive buffer frames the outlet played, first and last frame each.
    static std::vector<std::pair<long, long>> playedFrames(const Box& box)
    {
        std::vector<std::pair<long, long>> spans;
        for (size_t t = 0; t < box.signal(0).size(); ++t) {
            long const frame = source(box, t);
            if (frame < 0)
                continue;
            if (!spans.empty() && spans.back().second + 1 == frame)
                spans.back().second = frame;
            else
                spans.emplace_back(frame, frame);
        }
        return spans;
    }
    double ms(long frames) const { return frames / kSpm; }
    // Markers are timed from the block that fed the wrap, which runs up to
    // a block ahead of the output, and the delay is truncated to whole ms.
    double tolerance() const { return 2 * msPerBlock(); }
};

TEST_F(QuavixPlayTest, SilentUntilStartedThenPlaysFromTheFirstFrame)
{
    Box& box = player();
    session->runBlocks(4);
    for (double v : box.signal(0))
        EXPECT_EQ(v, 0.0);
    box.send("start");
    session->runBlocks(40);
    size_t const started = 4 * 64;
    EXPECT_EQ(source(box, started + kLatency - 1), -1);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(source(box, started + kLatency + i), static_cast<long>(i)) << i;
}

TEST_F(QuavixPlayTest, TheLastSegmentEndsAtTheBufferAndEndArrivesAfterTheTail)
{
    Box& box = player("quavix.play~ snd", 1, 4410);
    box.send("start");
    session->runFor(300);
    auto markers = timedInfo(box);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].second, "end");
    EXPECT_NEAR(markers[0].first, ms(4410 + kLatency), tolerance());
    // The tail counts from the block that fed the last frame.
    EXPECT_EQ(source(box, 4409 - 64 + kLatency), 4409 - 64);
    EXPECT_EQ(source(box, 4410 + kLatency + 64), -1);
    // Played again from its begin.
    box.send("start");
    size_t const again = box.signal(0).size();
    session->runFor(200);
    size_t first = again;
    while (first < box.signal(0).size() && source(box, first) != 0)
        ++first;
    ASSERT_LT(first, box.signal(0).size());
    EXPECT_EQ(source(box, first + 100), 100);
    EXPECT_THAT(info(box), ElementsAre("end"));
}

// A segment with nothing left to play, when a block starts or as it comes
// off the queue, is finished at once as one that runs out while it is fed:
// the next queued segment starts with its "next", or the transport ends.
// No marker goes out for a segment with nothing in it: no switch to it is
// heard. A loop that holds no frame ends as a segment without loop does; a
// position past the end of a loop that holds frames wraps to its begin.
TEST_F(QuavixPlayTest, ASegmentWithNothingLeftToPlayIsFinishedAtOnce)
{
    constexpr double kWhereMoved = -1; // the frame before the first message sent after 0 ms
    struct Case {
        const char* name;
        std::vector<std::pair<double, const char*>> messages; // at ms
        std::vector<std::pair<double, double>> played;        // buffer ms [begin, end) in the order heard
        std::vector<std::string> markers;
    };
    const Case cases[] = {
        {"position past the end", {{0, "play 0 500"}, {100, "position 700"}}, {{0, kWhereMoved}}, {"end"}},
        {"position at the end", {{0, "play 0 500"}, {100, "position 500"}}, {{0, kWhereMoved}}, {"end"}},
        {"end moved before the position", {{0, "play 0 500"}, {100, "end 50"}}, {{0, kWhereMoved}}, {"end"}},
        {"begin after end", {{0, "play 500 200"}}, {}, {"end"}},
        {"begin at the buffer's end", {{0, "play 1000 1800"}}, {}, {"end"}},
        {"begin past the buffer's end", {{0, "play 1500 1800"}}, {}, {"end"}},
        {"a loop of no length", {{0, "play 300 300 1 1"}}, {}, {"end"}},
        {"a loop past the buffer's end", {{0, "play 1500 1800 1 1"}}, {}, {"end"}},
        {"a queued segment that begins after its end",
         {{0, "play 0 100"}, {0, "append 500 200"}, {0, "append 600 700"}},
         {{0, 100}, {600, 700}},
         {"next", "end"}},
        {"a queued segment past the buffer's end",
         {{0, "play 0 100"}, {0, "append 1500 1800"}, {0, "append 600 700"}},
         {{0, 100}, {600, 700}},
         {"next", "end"}},
        {"an empty queued segment last", {{0, "play 0 100"}, {0, "append 500 200"}}, {{0, 100}}, {"end"}},
        {"position past the end with a segment queued",
         {{0, "play 0 500"}, {0, "append 600 700"}, {100, "position 800"}},
         {{0, kWhereMoved}, {600, 700}},
         {"next", "end"}},
        {"next to an empty segment",
         {{0, "play 0 500"}, {0, "append 700 600"}, {0, "append 800 900"}, {100, "next"}},
         {{0, kWhereMoved}, {800, 900}},
         {"next", "end"}},
        {"a loop's position past the buffer's end",
         {{0, "play 0 2000 1 1"}, {100, "position 1500"}, {600, "loop 0"}},
         {{0, kWhereMoved}, {0, 1000}},
         {"end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box& box = player();
        double now = 0;
        int32_t moved = -1;
        for (auto [at, message] : c.messages) {
            if (at > now)
                session->runFor(at - now);
            if (at > 0 && moved < 0)
                moved = record(box)->position.load();
            now = at;
            box.send(message);
        }
        session->runFor(1600 - now);
        std::vector<std::pair<long, long>> expected;
        for (auto [begin, end] : c.played)
            expected.emplace_back(maxqvx::msToFrames(begin, kSpm),
                                  end == kWhereMoved ? moved - 1 : maxqvx::msToFrames(end, kSpm) - 1);
        // The tail counts from the block that fed the last frame, which
        // leaves up to two blocks of it unplayed.
        std::vector<std::pair<long, long>> spans = playedFrames(box);
        ASSERT_EQ(spans.size(), expected.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].first, expected[i].first) << i;
            if (i + 1 < spans.size())
                EXPECT_EQ(spans[i].second, expected[i].second) << i;
            else
                EXPECT_THAT(spans[i].second, testing::AllOf(testing::Le(expected[i].second),
                                                            testing::Ge(expected[i].second - 128)));
        }
        EXPECT_EQ(info(box), c.markers);
        EXPECT_EQ(record(box)->countdown.load(), 0); // idle: the run is no longer fed
        session->free(box);
    }
}

TEST_F(QuavixPlayTest, ALoopSendsLoopAfterTheLatencyAtEachWrap)
{
    Box& box = player();
    box.send("play 0 100 1 1");
    session->runFor(350);
    auto markers = timedInfo(box);
    ASSERT_GE(markers.size(), 3u);
    long const wrap = static_cast<long>(100 * kSpm);
    double const delay = std::trunc(kLatency / kSpm);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(markers[i].second, "loop");
        EXPECT_NEAR(markers[i].first, ms(wrap * static_cast<long>(i + 1)) + delay, tolerance()) << i;
    }
    EXPECT_EQ(source(box, static_cast<size_t>(wrap + kLatency)), 0);
    EXPECT_EQ(source(box, static_cast<size_t>(wrap + kLatency - 1)), wrap - 1);
}

TEST_F(QuavixPlayTest, PauseResumesWhereItWasAndStopRestartsAtTheBegin)
{
    Box& box = player();
    box.send("play 100");
    session->runBlocks(20);
    box.send("pause");
    session->runFor(100);
    EXPECT_THAT(info(box), ElementsAre("halted"));
    box.send("getposition");
    std::vector<std::string> position = info(box);
    box.send("start");
    session->runBlocks(1);
    box.send("getposition");
    EXPECT_THAT(info(box), ElementsAre(testing::StartsWith("position ")));
    long const paused = std::lround(std::stod(position[0].substr(9)) * kSpm);
    EXPECT_EQ(paused, static_cast<long>(100 * kSpm) + 20 * 64);

    box.send("append 0 50");
    box.send("stop");
    session->runFor(100);
    EXPECT_THAT(info(box), ElementsAre("halted"));
    size_t const from = box.signal(0).size();
    box.send("start");
    session->runFor(100);
    EXPECT_EQ(source(box, from + kLatency), static_cast<long>(100 * kSpm));
    EXPECT_TRUE(info(box).empty()); // the queue went with "stop"
}

TEST_F(QuavixPlayTest, QueuedSegmentsFollowInOrderWithNext)
{
    Box& box = player();
    box.send("play 0 50");
    box.send("append 200 250");
    box.send("append 400 450 0.5 0");
    session->runFor(400);
    auto markers = timedInfo(box);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].second, "next");
    EXPECT_EQ(markers[1].second, "next");
    EXPECT_EQ(markers[2].second, "end");
    double const delay = std::trunc(kLatency / kSpm);
    EXPECT_NEAR(markers[0].first, ms(static_cast<long>(50 * kSpm)) + delay, tolerance());
    long const first = static_cast<long>(50 * kSpm);
    EXPECT_EQ(source(box, static_cast<size_t>(first + kLatency)), static_cast<long>(200 * kSpm));
    box.send("getstretch");
    EXPECT_THAT(info(box), ElementsAre("stretch 2.0"));
}

TEST_F(QuavixPlayTest, NextSwitchesWhilePlayingAndIsIgnoredWhileHalted)
{
    Box& box = player();
    box.send("append 500 600");
    box.send("next");
    session->runBlocks(2);
    EXPECT_EQ(record(box)->position.load(), 0);
    box.send("play 0 1000");
    box.send("append 500 600");
    session->runBlocks(2);
    box.send("next");
    session->runBlocks(1);
    EXPECT_EQ(record(box)->position.load(), static_cast<int32_t>(500 * kSpm) + 64);
    session->runFor(50);
    EXPECT_TRUE(info(box).empty());
}

TEST_F(QuavixPlayTest, SpeedsOfPlayAndAppendBecomeStretchFactorsByOneRule)
{
    Box& box = player();
    struct Case {
        const char* speed;
        const char* stretch;
    };
    // 0 is the slowest, a negative speed the fastest, for both messages.
    const Case cases[] = {
        {"0", "stretch 100.0"},   {"-2", "stretch 0.01"},   {"-0.001", "stretch 0.01"},
        {"4", "stretch 0.25"},    {"1000", "stretch 0.01"}, {"0.001", "stretch 100.0"},
    };
    for (const Case& c : cases) {
        box.send(std::string("play 0 10 ") + c.speed);
        box.send("getstretch");
        EXPECT_THAT(info(box), ElementsAre(c.stretch)) << "play " << c.speed;

        box.send("play 0 1");
        box.send(std::string("append 0 1000 ") + c.speed);
        session->runFor(10);
        box.send("getstretch");
        // The segment's "next" may come before or after the answer.
        EXPECT_THAT(info(box), Contains(c.stretch)) << "append " << c.speed;
    }
    box.send("play 0 10");
    box.send("getstretch");
    EXPECT_THAT(info(box), ElementsAre("stretch 1.0"));
}

TEST_F(QuavixPlayTest, BufferChannelsBeyondTheObjectsAreNotPlayedAndMissingOnesAreSilent)
{
    Box& box = player("quavix.play~ snd 2", 4);
    run.channels = 2;
    run.install();
    box.send("start");
    session->runBlocks(30);
    EXPECT_EQ(box.signal(0)[kLatency + 7], value(7, 0));
    EXPECT_EQ(box.signal(1)[kLatency + 7], value(7, 1));
    session->free(box);

    Box& mono = player("quavix.play~ snd 2", 1);
    run.channels = 2;
    run.install();
    mono.send("start");
    session->runBlocks(30);
    EXPECT_EQ(mono.signal(0)[kLatency + 7], value(7, 0));
    for (double v : mono.signal(1))
        EXPECT_EQ(v, 0.0);
}

TEST_F(QuavixPlayTest, PositionWithoutArgumentsWarnsOnce)
{
    Box& box = player();
    box.send("position 1000");
    box.send("position");
    box.send("position");
    box.send("getposition");
    EXPECT_THAT(info(box), ElementsAre("position 1000.0", "position 1000.0", "position 1000.0"));
    std::vector<std::string> warnings = console(maxhost::ConsoleLine::Kind::Warning);
    EXPECT_THAT(warnings, ElementsAre("warning: the message 'position' without arguments is deprecated - please use "
                                      "'getposition' instead"));
    box.send("position x");
    box.send("position -5");
    box.send("getposition");
    EXPECT_THAT(info(box), ElementsAre("position 0.0"));
}

TEST_F(QuavixPlayTest, TimesBeyondThe32BitFrameRangeAreClamped)
{
    Box& box = player();
    box.send("position 1e300");
    EXPECT_EQ(record(box)->position.load(), std::numeric_limits<int32_t>::max());
    box.send("play 0 1e15");
    session->runBlocks(2);
    EXPECT_EQ(record(box)->position.load(), 128);
    EXPECT_EQ(maxqvx::msToFrames(-1, kSpm), 0);
    EXPECT_EQ(maxqvx::msToFrames(std::nan(""), kSpm), 0);
}

TEST_F(QuavixPlayTest, HaltingTakesAtLeastOneFrameSoHaltedIsAlwaysSent)
{
    run.window = 64;
    run.latency = 64;
    Box& box = player("quavix.play~ snd 1 64");
    box.send("play 0 1000 100"); // stretch 0.01: (0 + 32) x 0.01 frames of tail
    session->runBlocks(3);
    box.send("pause");
    session->runBlocks(3);
    EXPECT_THAT(info(box), ElementsAre("halted"));
}

// The next segment starts and ends within one latency: the "next" marker is
// still pending when "end" is stored, and keeps its own kind.
TEST_F(QuavixPlayTest, TwoMarkersWithinOneLatencyEachNameTheirOwnKind)
{
    Box& box = player();
    box.send("play 0 10");
    box.send("append 20 30");
    session->runFor(200);
    auto markers = timedInfo(box);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].second, "next");
    EXPECT_EQ(markers[1].second, "end");
    double const delay = std::trunc(kLatency / kSpm);
    EXPECT_NEAR(markers[0].first, ms(static_cast<long>(10 * kSpm)) + delay, tolerance());
    EXPECT_NEAR(markers[1].first, ms(static_cast<long>(10 * kSpm) + static_cast<long>(10 * kSpm) + kLatency),
                tolerance());
}

// Each marker is timed by the stretch in force where its segment ends, so a
// short fast segment after a slow one brings the later marker due first:
// whatever the lengths, speeds and window, a queue of n segments sends n - 1
// "next", then "end".
TEST_F(QuavixPlayTest, AQueueOfManySpeedsMarksItsSegmentsInOrder)
{
    std::mt19937 random(84);
    auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* const speeds[] = {"0.5", "1", "2"};
    for (int queue = 0; queue < 200; ++queue) {
        int const window = 1024 << between(0, 4);
        run.window = window;
        run.latency = window;
        Box& box = player("quavix.play~ snd", 1, 3 * 44100);
        int const segments = between(2, 5);
        std::string messages;
        std::vector<std::string> expected;
        int total = 0;
        for (int i = 0; i < segments; ++i) {
            int const length = between(20, 1000);
            int const begin = between(0, 3000 - length);
            total += length;
            std::string const message = std::string(i == 0 ? "play " : "append ") + std::to_string(begin) + " " +
                                        std::to_string(begin + length) + " " + speeds[between(0, 2)];
            box.send(message);
            messages += message + "; ";
            expected.emplace_back(i + 1 < segments ? "next" : "end");
        }
        session->runFor(total + 1500);
        EXPECT_EQ(info(box), expected) << "window " << window << ": " << messages;
        session->free(box);
    }
}

TEST_F(QuavixPlayTest, BeginEndAndLoopRefuseWhatIsNotANumberOrSwitchAndLimitNegativeTimes)
{
    Box& box = player();
    box.send("begin x");
    box.send("end");
    box.send("loop maybe");
    box.send("begin -20");
    EXPECT_THAT(errors(), ElementsAre("missing or invalid argument for begin", "missing or invalid argument for end",
                                      "missing or invalid argument for loop", "argument begin too small (set to 0.000000)"));
    EXPECT_EQ(record(box)->begin.load(), 0);
    box.send("loop on");
    EXPECT_EQ(record(box)->loop.load(), 1);
}

// The host tells the object of every change of its buffer~ through
// "notify": a buffer~ filled anew while playing is heard once the run's
// latency has passed, one freed leaves the outlets silent at once, and one
// made again under the name plays.
TEST_F(QuavixPlayTest, NotifiedBufferChangesAreFollowed)
{
    Box& box = player();
    void* answer = object_method(box.object(), gensym("notify"), gensym("snd"), gensym("buffer_modified"), nullptr,
                                 nullptr);
    EXPECT_EQ(reinterpret_cast<t_ptr_int>(answer), MAX_ERR_NONE);
    box.send("loop 1");
    box.send("start");
    session->runBlocks(40);
    session->setBuffer("snd", 1, 44100, std::vector<float>(44100, 0.25f));
    session->runBlocks(40);
    EXPECT_EQ(box.signal(0).back(), 0.25);
    session->freeBuffer("snd");
    session->runBlocks(1);
    const std::vector<double>& out = box.signal(0);
    EXPECT_TRUE(std::all_of(out.end() - 64, out.end(), [](double v) { return v == 0; }));
    rampBuffer(1, 44100);
    session->runBlocks(40);
    EXPECT_GE(source(box, box.signal(0).size() - 1), 0);
    EXPECT_TRUE(errors().empty());
}

} // namespace

} // namespace maxqvxtest
