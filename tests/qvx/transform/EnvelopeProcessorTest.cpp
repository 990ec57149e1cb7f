#include "transform/EnvelopeProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "AllocationCounter.h"
#include "EnvelopeRig.h"
#include "ThrownMessage.h"
#include "grelm/QVXError.h"

namespace {

using grelm::Container::GrelmVectorDC;
using qvx_internal::EnvelopeProcessor;
using qvx_test::EnvelopeRig;

struct Shape {
    float alpha, asym, te, ta, epsTa;
};

class GlottalFormantEnvelope : public ::testing::Test {
protected:
    void SetUp() override
    {
        shape.alpha = proc.glottalModel().getGlottParsFromRd(1.0f, shape.asym, shape.te, shape.ta, shape.epsTa);
    }

    void run(float f0, float te, float cutoff, float& level)
    {
        proc.createGlottalFormantEnvelope(f0, shape.alpha, shape.asym, te, shape.ta, shape.epsTa, cutoff, level, env,
                                          &phase);
    }

    EnvelopeRig rig;
    std::unique_ptr<EnvelopeProcessor> owned = rig.make();
    EnvelopeProcessor& proc = *owned;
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

// Construction refuses settings that need what the analysis does not give,
// the scaling file first, then the closure instants, then a true envelope.
TEST(EnvelopeProcessorConstruction, ErrorsInOrder)
{
    struct Case {
        char const* name;
        void (*set)(ParametresAnalyseur&);
        char const* message;
    } const cases[] = {
        {"gci without phase", [](ParametresAnalyseur& p) { p.trueEnvelope = true; p.gciDetection = true; },
         "true envelope with phase needed for gci estimation"},
        {"gci without true envelope", [](ParametresAnalyseur& p) { p.envelopeOn = true; p.gciDetection = true; },
         "true envelope with phase needed for gci estimation"},
        {"peak replacement without true envelope", [](ParametresAnalyseur& p) { p.vuRepGiven = true; },
         "true envelope"},
        {"open coefficient without true envelope", [](ParametresAnalyseur& p) { p.envGl1 = "0.6"; },
         "true envelope"},
        {"dynamic scaling without file or slot",
         [](ParametresAnalyseur& p) { p.envScaleMode = 3; p.gciDetection = true; p.vuRepGiven = true; },
         "ParameterFileError"},
        {"gci before true envelope", [](ParametresAnalyseur& p) { p.gciDetection = true; p.vuRepGiven = true; },
         "gci estimation"},
        {"rd alone", [](ParametresAnalyseur& p) { p.glottisRange1 = "1.2"; }, ""},
    };
    for (Case const& c : cases) {
        EnvelopeRig rig;
        c.set(rig.params());
        std::string const what = testing_support::thrownMessage([&] { rig.make(false, false); });
        if (*c.message == 0)
            EXPECT_EQ(what, "<nothing thrown>") << c.name;
        else
            EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
    }
}

TEST(EnvelopeProcessorConstruction, Settings)
{
    {
        // Peak replacement on a true envelope without Rd or glottal text: Rd
        // is the constant 1, estimated, and random phases above the cut-off off.
        EnvelopeRig rig;
        rig.params().trueEnvelope = true;
        rig.params().vuRepGiven = true;
        auto p = rig.make(true, false);
        EXPECT_TRUE(p->glottalRd().mValid);
        EXPECT_EQ(p->glottalRd()(0.0, GrelmVectorDC<double>()), 1.0f);
        EXPECT_TRUE(p->estimatesRd());
        EXPECT_FALSE(p->randomAboveVuf());
        EXPECT_FALSE(rig.globals.parametres.rndVufKe);
        EXPECT_FALSE(rig.globals.parametres.rndVufKeGiven);
        // A given "-rnd_vufke" wins.
        rig.globals.parametres.rndVufKeGiven = true;
        rig.globals.parametres.rndVufKe = true;
        EXPECT_TRUE(rig.make(true, false)->randomAboveVuf());
    }
    {
        // "-envscal-dl,500" with a slot: the smoothing cut-off, no static factor.
        EnvelopeRig rig;
        rig.params().envScaleMode = 3;
        rig.params().envScaleDlParam = 500.0;
        rig.params().envScale = "@2@";
        auto p = rig.make(false, false);
        EXPECT_EQ(p->cepstralSmoothing(), 500.0);
        EXPECT_FALSE(p->envelopeScale().mValid);
        EXPECT_TRUE(p->dynamicScaling().inUse());
        EXPECT_TRUE(p->transformsWithoutTransposition());
        // The first processor records the level mode for the run.
        EXPECT_EQ(rig.globals.equalLoudness.mMeanMode, MeanEnv_Dynamic);
        rig.params().envScaleMode = 1;
        rig.params().envScale = "2";
        rig.make(false, false);
        EXPECT_EQ(rig.globals.equalLoudness.mMeanMode, MeanEnv_Dynamic);
    }
    {
        EnvelopeRig rig;
        auto p = rig.make(false, false);
        EXPECT_FALSE(p->transformsWithoutTransposition());
        EXPECT_TRUE(p->randomAboveVuf());
        EXPECT_TRUE(p->vufPrewarp());
    }
}

TEST(EnvelopeProcessorSizing, BarkBandsRadiationAndWeights)
{
    struct Case {
        double rate;
        int bins;
    } const cases[] = {{44100.0, 185}, {8000.0, 512}};
    for (Case const& c : cases) {
        EnvelopeRig rig(1024, c.rate);
        rig.params().envPl = true;
        auto p = rig.make();
        grelm::sig_proc::BarkBands<float> expected;
        expected.init(c.bins, static_cast<float>(c.rate / 1024));
        ASSERT_EQ(p->barkBands().bands().size(), expected.bands().size()) << c.rate;
        for (int b = 0; b < expected.bands().size(); ++b)
            EXPECT_EQ(p->barkBands().bands()[b], expected.bands()[b]) << c.rate;
        EXPECT_LE(p->barkBands().bands()[p->barkBands().bands().size() - 1].end, c.bins - 1);
    }
    EnvelopeRig rig;
    auto p = rig.make();
    EXPECT_EQ(p->binWidthHz(), static_cast<float>(44100.0 / 1024));
    ASSERT_EQ(p->radiationAmp().values.size(), 513);
    EXPECT_EQ(p->radiationAmp().mCont, 4);
    float const expected[] = {1, 1, 2, 3, 4};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(p->radiationAmp().values[k], expected[k]);
        EXPECT_FLOAT_EQ(p->radiationAmpLog().values[k], std::log(expected[k]));
    }
    EXPECT_EQ(p->radiationAmp().values[512], 512.0f);
    EXPECT_TRUE(p->radiationAmpLog().mIsLog);
    EXPECT_EQ(p->radiationPhase(), 1.5707964f);
    EXPECT_EQ(p->barkBands().bands().size(), 0);
    // The run's weights: 513 bins at 50 phon, normalised.
    EXPECT_TRUE(rig.globals.loudnessModeRecorded.ready() && rig.globals.loudnessWeightsBuilt.ready());
    EXPECT_EQ(rig.globals.equalLoudness.binWeights.size(), 513);
    EXPECT_EQ(rig.globals.equalLoudness.mNumBins, 513);
    EXPECT_EQ(rig.globals.equalLoudness.level, 50.0f);
    // A second sizing is refused by the radiation's bookkeeping.
    EXPECT_NE(testing_support::thrownMessage([&] { p->setup(qvx_internal::EnvelopeStage::Setup::sized(1024, 44100.0)); }).find("cannot add component that exists already"),
              std::string::npos);
    // A processor of another size keeps the first one's weights.
    rig.N = 2048;
    rig.make();
    EXPECT_EQ(rig.globals.equalLoudness.binWeights.size(), 513);
}

// Processors of one run constructed and sized on two threads at once: the
// mode and the weights are each set once.
TEST(EnvelopeProcessorSizing, TwoThreads)
{
    for (int round = 0; round < 20; ++round) {
        EnvelopeRig rig;
        rig.params().envScale = "1.5";
        rig.params().envScaleMode = 2;
        // A run makes its processors on one thread, the first fixing the
        // run's randomisation default; here only the shared weights race.
        rig.globals.parametres.rndVufKeGiven = true;
        std::unique_ptr<EnvelopeProcessor> a, b;
        std::thread t1([&] { a = rig.make(); });
        std::thread t2([&] { b = rig.make(); });
        t1.join();
        t2.join();
        EXPECT_TRUE(rig.globals.loudnessModeRecorded.ready() && rig.globals.loudnessWeightsBuilt.ready());
        EXPECT_EQ(rig.globals.equalLoudness.mMeanMode, MeanEnv_LogAmp);
        EXPECT_EQ(rig.globals.equalLoudness.binWeights.size(), 513);
    }
}

} // namespace
