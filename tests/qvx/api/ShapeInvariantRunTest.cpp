#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PulseTrain.h"
#include "QvxTestSupport.h"
#include "ShapeInvariantRun.h"
#include "synthesis/Module_Synthese.h"

// Shape invariance end to end: a voice-like pulse train stretched by 2 and
// transposed up a fourth in the spectrum, through a run built as the player
// builds it. The waveform shape is measured by the crest factor of 50 ms blocks.

namespace {

constexpr double kRate = 44100.0;
constexpr std::size_t kCrestBlock = 2205;

std::string storedText()
{
    char text[4096] = {};
    qvx_getErrorMessage(text, sizeof text);
    return text;
}

void transposeAndStretch(QVX_handleS* h)
{
    qvx_set_transpose(h, 500);
    qvx_set_stretch(h, 2.0);
}

// The catalogue first: a run's messages and errors are looked up in it.
class ShapeInvariantRunTest : public testing::Test {
protected:
    void SetUp() override { qvx_test::loadBuiltCatalogue(); }
};

} // namespace

// The pulses keep their shape with every search method; without shape
// invariance the figure is only printed beside.
TEST_F(ShapeInvariantRunTest, PulsesKeepTheirCrestFactor)
{
    std::vector<float> const in = qvx_test::pulseTrain(kRate, 3.0, 1);
    double const reference = qvx_test::medianCrestFactor(in, 1, kCrestBlock, 0, in.size());
    struct Case {
        int shape;
        int method;
    } const cases[] = {{1, 1}, {1, 2}, {1, 0}, {0, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "-shape " << c.shape << " -sh_ovmod " << c.method);
        qvx_test::ShapeInvariantRun run(1, c.shape, c.method);
        ASSERT_NE(run.h, nullptr) << storedText();
        transposeAndStretch(run.h);
        std::vector<float> out;
        ASSERT_TRUE(run.run(in, 1, out)) << storedText();
        ASSERT_GT(out.size(), 5 * 44100u);
        double const crest = qvx_test::medianCrestFactor(out, 1, kCrestBlock, 22050, out.size() - 22050);
        std::printf("-shape %d -sh_ovmod %d: median crest factor %.2f (input %.2f)\n", c.shape, c.method, crest,
                    reference);
        if (c.shape != 0) {
            EXPECT_NEAR(crest / reference, 1.0, 0.2);
        }
    }
}

// With the channels synchronised, the louder channel searches and the other
// takes its record: both decode every frame with the same delay.
TEST_F(ShapeInvariantRunTest, StereoChannelsShareTheMastersDelay)
{
    std::vector<float> const in = qvx_test::pulseTrain(kRate, 2.0, 2);
    qvx_test::ShapeInvariantRun run(2, 1, 1);
    ASSERT_NE(run.h, nullptr) << storedText();
    ASSERT_NE(std::find(run.texts.begin(), run.texts.end(), "-icps"), run.texts.end());
    transposeAndStretch(run.h);
    Globals& g = run.globals();
    ASSERT_EQ(g.synthesisModules.size(), 2u);
    int compared = 0, differing = 0;
    double last = 0;
    std::vector<float> out;
    ASSERT_TRUE(run.run(in, 2, out, [&] {
        ShapeDelayInfo const& a = g.synthesisModules[0]->shapeSearch().record();
        ShapeDelayInfo const& b = g.synthesisModules[1]->shapeSearch().record();
        if (!a.mValid || a.mDelay == last)
            return;
        last = a.mDelay;
        ++compared;
        if (a.mDelay != b.mDelay || a.mDelay != g.shapeInvState.mDelay || a.mFound != b.mFound)
            ++differing;
    })) << storedText();
    EXPECT_GT(compared, 50);
    EXPECT_EQ(differing, 0);
}

// After warm-up a frame allocates nothing, at every delay-grid oversampling.
TEST_F(ShapeInvariantRunTest, NoAllocationPerFrame)
{
    std::vector<float> const in = qvx_test::pulseTrain(kRate, 2.0, 1);
    int const block = qvx_test::ShapeInvariantRun::kBlock;
    for (int shape : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << "-shape " << shape);
        qvx_test::ShapeInvariantRun run(1, shape, 1);
        ASSERT_NE(run.h, nullptr) << storedText();
        transposeAndStretch(run.h);
        std::vector<float> out(8192);
        std::size_t const second = in.size() / 2;
        for (std::size_t i = 0; i + block <= second; i += block) {
            qvx_process_f(run.h, in.data() + i, block);
            qvx_getOutput_f(run.h, out.data(), static_cast<int>(out.size()));
        }
        testing_support::AllocationCounter counter;
        for (std::size_t i = second; i + block <= in.size(); i += block) {
            EXPECT_GE(qvx_process_f(run.h, in.data() + i, block), 0) << storedText();
            qvx_getOutput_f(run.h, out.data(), static_cast<int>(out.size()));
        }
        EXPECT_EQ(counter.count(), 0);
    }
}
