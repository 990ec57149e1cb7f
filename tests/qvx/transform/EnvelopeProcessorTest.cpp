#include "transform/EnvelopeProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AllocationCounter.h"

namespace {

using grelm::Container::GrelmVectorDC;
using qvx_internal::EnvelopeProcessor;

struct Shape {
    float alpha, asym, te, ta, epsTa;
};

class GlottalFormantEnvelope : public ::testing::Test {
protected:
    void SetUp() override
    {
        proc.mFftSize = 1024;
        proc.mSampleRate = 44100.0;
        proc.mSamplePeriod = 1.0 / 44100.0;
        shape.alpha = proc.mGlottModel.getGlottParsFromRd(1.0f, shape.asym, shape.te, shape.ta, shape.epsTa);
    }

    void run(float f0, float te, float cutoff, float& level)
    {
        proc.createGlottalFormantEnvelope(f0, shape.alpha, shape.asym, te, shape.ta, shape.epsTa, cutoff, level, env,
                                          &phase);
    }

    EnvelopeProcessor proc;
    Shape shape{};
    GrelmVectorDC<float> env;
    GrelmVectorDC<float> phase;
};

TEST_F(GlottalFormantEnvelope, NeutralSourceWhereTheModelDoesNotApply)
{
    struct Case {
        char const* name;
        float f0, te, cutoff;
    } const cases[] = {
        {"no f0", 0.0f, shape.te, 4000.0f},
        {"no te", 200.0f, 0.0f, 4000.0f},
        {"cut-off below two bins", 200.0f, shape.te, 50.0f},
        {"formant at or above the cut-off", 200.0f, shape.te, 150.0f},
        {"fundamental past Nyquist", 30000.0f, shape.te, 20000.0f},
    };
    for (auto const& c : cases) {
        float level = -1.0f;
        run(c.f0, c.te, c.cutoff, level);
        EXPECT_EQ(level, -1.0f) << c.name;
        ASSERT_EQ(env.size(), 513) << c.name;
        ASSERT_EQ(phase.size(), 513) << c.name;
        for (int k = 0; k < 513; ++k) {
            ASSERT_EQ(env[k], 1.0f) << c.name << " bin " << k;
            ASSERT_EQ(phase[k], 0.0f) << c.name << " bin " << k;
        }
    }
}

TEST_F(GlottalFormantEnvelope, SourceLevelIsFoundOnceAndThenUsed)
{
    int const b = static_cast<int>(std::nearbyint(1024 * 200.0f / 44100.0f));
    float const te4 = std::pow(shape.te, 4.0f);

    float level = 0.5f;
    run(200.0f, shape.te, 4000.0f, level);
    EXPECT_EQ(level, 0.5f);
    // The model's power at the fundamental is te^4, floored by a quarter of the level.
    EXPECT_NEAR(env[b], std::sqrt(te4 + 0.125f), 1e-6);

    level = 0.0f;
    run(200.0f, shape.te, 4000.0f, level);
    EXPECT_GT(level, 0.0f);
    EXPECT_LT(level, te4);
    EXPECT_NEAR(env[b], std::sqrt(te4 + 0.25f * level), 1e-6);
    // The phase is unwrapped: no step of more than pi between bins.
    for (int k = 1; k < 513; ++k)
        ASSERT_LE(std::fabs(phase[k] - phase[k - 1]), 3.1415927f) << k;

    // Frames of the same size allocate nothing.
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 5; ++i) {
        float l = 0.0f;
        run(180.0f + i, shape.te, 4000.0f, l);
    }
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
