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
    int flags = 0x2;
    int outRate = 44100;
};

struct Played {
    int delay;    // what the run answers
    long shown;   // the most input the run held back behind its output
    bool starved; // the player ran out of output
    std::vector<float> out;
};

// The run of a case, deinitialised when it goes.
struct CaseRun {
    QVX_handleS* h;
    explicit CaseRun(Case const& c)
        : h(qvx_init_cf_transform(1, c.window, 0, 44100, c.outRate, c.vectorSize, 1200, 4, c.flags, c.mode))
    {
    }
    ~CaseRun() { qvx_deinit(h); }
    CaseRun(CaseRun const&) = delete;
    CaseRun& operator=(CaseRun const&) = delete;
};

Played playInRealTime(Case const& c, std::vector<float> const& in)
{
    qvx_test::TransformHandle catalogue(0x2, c.mode);
    CaseRun run(c);
    EXPECT_NE(run.h, nullptr) << qvx_test::storedErrorText();
    Played p{0, 0, false, {}};
    if (!run.h)
        return p;
    qvx_set_transpose(run.h, c.cents);
    p.delay = qvx_getMaxDelay(run.h, c.cents);
    std::deque<float> queue(static_cast<std::size_t>(p.delay), 0.0f);
    std::vector<float> chunk(4096);
    // A run that converts the rate gives out the input's duration at its
    // own rate: its delay and what it is played for are in its frames.
    double const ratio = c.outRate / 44100.0;
    long fed = 0, received = 0, played = 0;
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
        p.shown = std::max(p.shown, static_cast<long>(std::ceil(static_cast<double>(fed) * ratio)) - received);
        long const due = static_cast<long>(static_cast<double>(fed) * ratio) - played;
        if (static_cast<long>(queue.size()) < due) {
            p.starved = true;
            break;
        }
        p.out.insert(p.out.end(), queue.begin(), queue.begin() + due);
        queue.erase(queue.begin(), queue.begin() + due);
        played += due;
    }
    return p;
}

// The answer covers the delay the run shows and exceeds it by less than an
// analysis hop at the lowest transposition and, when the rate is
// converted, two of the conversion's chunks; at the
// input's pitch and rate an impulse leaves the player exactly that many
// frames late.
void expectTheDelayOf(Case const& c)
{
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", mode " << c.mode << ", window " << c.window
                                    << ", vector " << c.vectorSize << ", " << c.cents << " cents, to " << c.outRate);
    std::size_t const at = static_cast<std::size_t>(4 * c.window + 1000);
    std::vector<float> in(at + 8 * static_cast<std::size_t>(c.window) + 4096);
    in[at] = 1.0f;
    Played const p = playInRealTime(c, in);
    EXPECT_FALSE(p.starved) << "delay " << p.delay << ", shown " << p.shown;
    EXPECT_GE(p.delay, p.shown);
    double const ratio = c.outRate / 44100.0;
    double const hop = c.window / 4.0;
    double const lowest = c.mode == 2 ? 1.0 : std::min(1.0, std::exp2(c.cents / 1200));
    // The conversion's chunk is a hop at the output's rate, in the input's frames.
    double const chunks = c.outRate == 44100 ? 0.0 : 2 * hop * ratio * ratio;
    EXPECT_LT(p.delay - p.shown, hop / lowest + chunks);
    if (c.cents != 0 || c.outRate != 44100 || p.starved)
        return;
    auto const peak =
        std::max_element(p.out.begin(), p.out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - p.out.begin(), static_cast<long>(at) + p.delay);
    // Transient preservation rebuilds the impulse rather than passing it.
    if (!(c.flags & 0x4)) {
        EXPECT_NEAR(*peak, 1.0, 0.05);
    }
}

// Over windows 256 to 4096, vector sizes 16 to 512, the three transposition
// modes and an octave either way.
TEST(RunDelayTest, TheLargestDelayCoversEveryRunAndTimesAnImpulse)
{
    for (int mode : {0, 1, 2})
        for (int window : {256, 1024, 4096})
            for (int vectorSize : {16, 64, 512})
                for (double cents : {-1200.0, 0.0, 1200.0})
                    expectTheDelayOf({mode, window, vectorSize, cents});
}

// The same with transient preservation, shape invariance or both (which
// hold frames of their own), and with the rate converted before the run
// (up to 48000 Hz and down to 22050 Hz), in time and spectral mode.
TEST(RunDelayTest, TheLargestDelayCoversTransientsShapeAndRateConversion)
{
    struct Kind {
        int flags, outRate;
    } const kinds[] = {{0x6, 44100}, {0x42, 44100}, {0x46, 44100}, {0x2, 48000}, {0x2, 22050}, {0x46, 48000}};
    for (Kind const& k : kinds)
        for (int mode : {0, 2})
            for (int window : {256, 1024, 4096})
                for (double cents : {-1200.0, 0.0, 1200.0})
                    expectTheDelayOf({mode, window, 64, cents, k.flags, k.outRate});
}

} // namespace
