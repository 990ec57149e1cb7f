// The perform routine in steady state: no allocation on the audio thread
// while it plays, pushes changed values, takes queued segments and
// schedules markers, with a stand-in run and with the library's own.

#include "PlayFixture.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace maxqvxtest {

namespace {

using maxhost::Box;

class QuavixPerformTest : public PlayFixture {};

TEST_F(QuavixPerformTest, SteadyStateBlocksAllocateNothing)
{
    rampBuffer(2, 44100 * 12);
    Box& box = create("quavix.play~ snd 2 @envscale 0.8");
    run.channels = 2;
    run.install();
    session->dspOn();
    t_quavix_play* x = record(box);
    std::vector<double> left(64), right(64);
    double* outs[] = {left.data(), right.data()};
    auto block = [&] {
        play_dsp_perform(x, nullptr, nullptr, 0, outs, 2, 64, 0, nullptr);
    };
    box.send("play 0 11000");
    for (int i = 0; i < 200; ++i) // warm-up
        block();
    long allocations = 0;
    for (int i = 0; i < 6891; ++i) { // 10 s
        if (i % 100 == 0) {
            box.send("transpose " + std::to_string(i % 1200));
            box.send("stretch " + std::to_string(1 + (i % 7) * 0.1));
            box.send("append 100 200");
            box.send("forget");
        }
        testing_support::AllocationCounter counter;
        block();
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_NE(left[10], 0.0);
}

// The library's run transposing with envelope preservation, on a stereo
// tone: every half second the loop wraps and schedules "loop"; "next"
// ends it for the appended segments, each of which schedules "next".
TEST_F(QuavixPerformTest, TheLibrarysRunAllocatesNothingWhileItPlaysAndSchedulesMarkers)
{
    long const frames = 44100 * 3;
    std::vector<float> tone(static_cast<size_t>(2 * frames));
    for (long i = 0; i < frames; ++i)
        for (long c = 0; c < 2; ++c)
            tone[static_cast<size_t>(2 * i + c)] = 0.3f * std::sin(static_cast<float>(2 * M_PI * (220 + 110 * c) * i / 44100.0));
    session->setBuffer("snd", 2, 44100, std::move(tone));
    Box& box = create("quavix.play~ snd 2 @transpose 300 @envpres 1");
    session->dspOn();
    t_quavix_play* x = record(box);
    std::vector<double> left(64), right(64);
    double* outs[] = {left.data(), right.data()};
    double loudest = 0;
    auto block = [&] {
        play_dsp_perform(x, nullptr, nullptr, 0, outs, 2, 64, 0, nullptr);
        for (double v : left)
            loudest = std::max(loudest, std::fabs(v));
    };
    box.send("play 0 500 1 1");
    for (int i = 0; i < 2000; ++i) // warm-up: the run reaches its steady state, several loops
        block();
    long allocations = 0;
    for (int i = 0; i < 6891; ++i) { // 10 s
        if (i % 700 == 0) {
            box.send("transpose " + std::to_string(200 + i % 300));
            box.send("append 1000 1400");
        }
        if (i == 3000)
            box.send("next");
        if (i == 5000)
            box.send("play 0 500 1 1");
        testing_support::AllocationCounter counter;
        block();
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(loudest, 0.1);
    // The host's time stood still while the test called the routine: a
    // few blocks of its own bring the markers due.
    session->runBlocks(300);
    // Each wrap and each segment change scheduled a marker: about 20 wraps
    // and 7 changes. (They all fall due at once here, so each names the
    // kind of the last.)
    EXPECT_GE(info(box).size(), 25u);
    EXPECT_TRUE(errors().empty());
}

} // namespace

} // namespace maxqvxtest
