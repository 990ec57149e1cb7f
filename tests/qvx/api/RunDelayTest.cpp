#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "QvxRunDriver.h"

// A caller that plays a run's output in real time delays it by the run's
// largest delay: it feeds one block and plays one block each turn, so the
// output it has received must never fall behind what it plays.

namespace {

struct Case {
    int mode, window, vectorSize;
    double cents;
};

struct Played {
    int delay;    // what the run answers
    long shown;   // the most input the run held back behind its output
    bool starved; // the player ran out of output
    std::vector<float> out;
};

Played playInRealTime(Case const& c, std::vector<float> const& in)
{
    qvx_test::TransformHandle run(0x2, c.mode, c.window, 0, 4, c.vectorSize);
    EXPECT_NE(run.h, nullptr) << qvx_test::storedErrorText();
    Played p{0, 0, false, {}};
    if (!run.h)
        return p;
    qvx_set_transpose(run.h, c.cents);
    p.delay = qvx_getMaxDelay(run.h, c.cents);
    std::deque<float> queue(static_cast<std::size_t>(p.delay), 0.0f);
    std::vector<float> chunk(4096);
    long fed = 0, received = 0;
    for (std::size_t i = 0; i + static_cast<std::size_t>(c.vectorSize) <= in.size(); i += c.vectorSize) {
        int level = qvx_process_f(run.h, in.data() + i, c.vectorSize);
        EXPECT_GE(level, 0) << qvx_test::storedErrorText();
        fed += c.vectorSize;
        while (level > 0) {
            int const got = qvx_getOutput_f(run.h, chunk.data(), std::min<int>(level, static_cast<int>(chunk.size())));
            if (got <= 0)
                break;
            queue.insert(queue.end(), chunk.begin(), chunk.begin() + got);
            received += got;
            level -= got;
        }
        p.shown = std::max(p.shown, fed - received);
        if (queue.size() < static_cast<std::size_t>(c.vectorSize)) {
            p.starved = true;
            break;
        }
        p.out.insert(p.out.end(), queue.begin(), queue.begin() + c.vectorSize);
        queue.erase(queue.begin(), queue.begin() + c.vectorSize);
    }
    return p;
}

// Over windows 256 to 4096, vector sizes 16 to 512, the three transposition
// modes and an octave either way, the answer covers the delay the run shows
// and exceeds it by less than an analysis hop at the lowest transposition;
// untransposed, an impulse leaves the player exactly that many frames late.
TEST(RunDelayTest, TheLargestDelayCoversEveryRunAndTimesAnImpulse)
{
    std::vector<Case> cases;
    for (int mode : {0, 1, 2})
        for (int window : {256, 1024, 4096})
            for (int vectorSize : {16, 64, 512})
                for (double cents : {-1200.0, 0.0, 1200.0})
                    cases.push_back({mode, window, vectorSize, cents});
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", window " << c.window << ", vector " << c.vectorSize
                                        << ", " << c.cents << " cents");
        std::size_t const at = static_cast<std::size_t>(4 * c.window + 1000);
        std::vector<float> in(at + 8 * static_cast<std::size_t>(c.window) + 4096);
        in[at] = 1.0f;
        Played const p = playInRealTime(c, in);
        EXPECT_FALSE(p.starved) << "delay " << p.delay << ", shown " << p.shown;
        EXPECT_GE(p.delay, p.shown);
        double const hop = c.window / 4.0;
        double const lowest = c.mode == 2 ? 1.0 : std::min(1.0, std::exp2(c.cents / 1200));
        EXPECT_LT(p.delay - p.shown, hop / lowest);
        if (c.cents != 0 || p.starved)
            continue;
        auto const peak = std::max_element(p.out.begin(), p.out.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(peak - p.out.begin(), static_cast<long>(at) + p.delay);
        EXPECT_NEAR(*peak, 1.0, 0.05);
    }
}

} // namespace
