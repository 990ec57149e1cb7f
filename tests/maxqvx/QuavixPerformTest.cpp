// The perform routine in steady state: no allocation on the audio thread
// while it plays, pushes changed values and takes queued segments.

#include "PlayFixture.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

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

} // namespace

} // namespace maxqvxtest
