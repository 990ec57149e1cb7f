// The true-envelope analysis method on frames that went through the raw FFT
// module: the whole analysis with its envelope processor, then the envelope's
// amplitudes, phases and coefficients.

#include "envelope/TEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "FftChain.h"
#include "QvxTestSupport.h"
#include "TrueEnvTestSpectra.h"
#include "analysis/EnvelopeStage.h"
#include "envelope/TrueEnvData.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"
#include "grelm/error.h"
#include "transform/EnvelopeProcessor.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

constexpr double kSr = 44100.0;
constexpr float kFloor = 1.1754944e-36f;

// The envelope processor joins the analysis only while a test runs.
class TEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvx_test::loadBuiltCatalogue();
        qvx_internal::EnvelopeProcessor::install();
    }
    void TearDown() override { qvx_internal::setEnvelopeStageFactory(nullptr); }
};

struct Settings {
    std::string kind = "tenv";
    bool phase = false;
    bool coefficients = false;
    bool lsf = false;
    int lsfOrder = 44;
    int lsfMethod = 1;
    int order = 44;
};

FftChain::Configure configure(Settings const& s)
{
    return [s](ParametresAnalyseur& p, Globals& g) {
        p.kind = s.kind;
        p.frameCode = 0x200;
        p.envOrder = s.order;
        p.envMode = 513;
        p.envelopeOn = s.phase;
        g.outputEnvelopeTable = s.coefficients;
        p.lsfOutput = s.lsf;
        p.lsfOrder = s.lsfOrder;
        p.lsfMethod = s.lsfMethod;
    };
}

// Harmonics of f0 up to 10 kHz shaped by resonances at 500 and 2500 Hz.
void vowel(AnalysisRig& rig, double f0) { true_env_test::vowelSignal(rig.source.mBD.data(), rig.L, rig.sr, f0); }

struct TEnvRun {
    explicit TEnvRun(Settings const& s, int n = 2048) : rig(n, kSr), chain(rig, configure(s), 0, new_tenv) {}

    TEnv& method() { return static_cast<TEnv&>(*chain.fft); }
    AnaFrame& out() { return chain.output(); }

    AnalysisRig rig;
    FftChain chain;
};

TEST_F(TEnvTest, SilentFramesGiveTheFloorAndAreNotMarkedEmpty)
{
    for (std::string kind : {"tenv", "tenv_inv"}) {
        TEnvRun run({.kind = kind, .phase = true, .coefficients = true, .lsf = true}, 1024);
        run.rig.source.mSilent = true;
        ASSERT_EQ(run.chain.step(256), 0) << kind;
        AnaFrame& f = run.out();
        EXPECT_FALSE(f.mSilent) << kind;
        float const expected = kind == "tenv" ? kFloor : 1.0f / kFloor;
        ASSERT_EQ(f.mAmp.size(), 513);
        for (int k = 0; k < 513; ++k) {
            ASSERT_NEAR(f.mAmp[k] / expected, 1.0f, 1e-5f) << kind << " bin " << k;
            ASSERT_EQ(f.mPha[k], 0.0f) << kind << " bin " << k;
        }
        // Line spectral frequencies spread evenly, with no gain.
        ASSERT_EQ(f.mInfoKind, TEnv::kLsfKind);
        ASSERT_EQ(f.mInfoValues.size(), 45);
        for (int i = 0; i < 44; ++i)
            EXPECT_FLOAT_EQ(f.mInfoValues[i], static_cast<float>(std::numbers::pi * (i + 1) / 45)) << i;
        EXPECT_EQ(f.mInfoValues[44], 0.0f);
    }
    // The cepstrum of an empty frame of fixed order 30: 30 zeros.
    TEnvRun cep({.coefficients = true, .order = 30}, 1024);
    cep.rig.source.mSilent = true;
    ASSERT_EQ(cep.chain.step(256), 0);
    EXPECT_EQ(cep.out().mInfoKind, TEnv::kCepstrumKind);
    ASSERT_EQ(cep.out().mInfoValues.size(), 30);
    for (float c : cep.out().mInfoValues)
        EXPECT_EQ(c, 0.0f);
}

// A 200 Hz tone through two formants: the envelope rests on the harmonic
// peaks, its inverse is its reciprocal with the opposite phase, and the
// cepstrum it was made from comes with it.
TEST_F(TEnvTest, EnvelopeOfAVowelAndItsInverse)
{
    AnalysisRig plainRig(2048, kSr);
    FftChain plain(plainRig, [](ParametresAnalyseur& p, Globals&) { p.frameCode = 0x200; });
    vowel(plainRig, 200.0);
    ASSERT_EQ(plain.step(512), 0);

    TEnvRun env({.phase = true, .coefficients = true});
    TEnvRun inv({.kind = "tenv_inv", .phase = true});
    for (TEnvRun* r : {&env, &inv}) {
        vowel(r->rig, 200.0);
        ASSERT_EQ(r->chain.step(512), 0);
    }
    AnaFrame const& e = env.out();
    AnaFrame const& v = inv.out();
    AnaFrame const& spectrum = plain.output();
    float const margin = std::pow(10.0f, -(2.0f + 1.0f) / 20.0f);
    for (int h = 1; h * 200.0 < 10000; ++h) {
        int const k = static_cast<int>(std::lround(h * 200.0 * 2048 / kSr));
        int peak = k;
        for (int j = k - 2; j <= k + 2; ++j)
            if (spectrum.mAmp[j] > spectrum.mAmp[peak])
                peak = j;
        EXPECT_GE(e.mAmp[peak], spectrum.mAmp[peak] * margin) << "harmonic " << h;
    }
    for (int k = 0; k < 1025; ++k) {
        ASSERT_NEAR(e.mAmp[k] * v.mAmp[k], 1.0f, 1e-5f) << k;
        ASSERT_GE(e.mPha[k], -3.1415927f) << k;
        ASSERT_LE(e.mPha[k], 3.1415927f) << k;
        // Opposite phases, up to a turn at the wrap.
        float const sum = std::remainder(e.mPha[k] + v.mPha[k], 2 * std::numbers::pi_v<float>);
        ASSERT_NEAR(sum, 0.0f, 1e-5f) << k;
    }
    EXPECT_EQ(e.mPha[1024], 0.0f);
    EXPECT_EQ(v.mPha[1024], 0.0f);
    // The cepstrum of the working order (the lifter widens the order asked for).
    ASSERT_EQ(e.mInfoKind, TEnv::kCepstrumKind);
    auto const& c = *env.method().envelopeStage()->trueEnvelopeCepstrum();
    ASSERT_GT(c.size(), 45);
    ASSERT_EQ(e.mInfoValues.size(), c.size());
    for (int i = 0; i < c.size(); ++i)
        EXPECT_EQ(e.mInfoValues[i], c[i]) << i;
    // Without coefficient output the frame still carries the estimate's cepstrum.
    EXPECT_EQ(v.mInfoKind, TEnv::kCepstrumKind);
    EXPECT_EQ(v.mInfoValues.size(), inv.method().envelopeStage()->trueEnvelopeCepstrum()->size());
}

// The line spectral frequencies of a voiced frame lie strictly increasing in
// (0, pi), the same by either root finder, followed by the model's gain.
TEST_F(TEnvTest, LineSpectralFrequenciesOfAVoicedFrame)
{
    float previous[44] = {};
    for (int method : {1, 2}) {
        TEnvRun run({.coefficients = true, .lsf = true, .lsfOrder = 20, .lsfMethod = method});
        vowel(run.rig, 150.0);
        ASSERT_EQ(run.chain.step(512), 0);
        auto const& c = run.out().mInfoValues;
        ASSERT_EQ(run.out().mInfoKind, TEnv::kLsfKind);
        ASSERT_EQ(c.size(), 21);
        EXPECT_GT(c[0], 0.0f);
        EXPECT_LT(c[19], std::numbers::pi_v<float>);
        for (int i = 1; i < 20; ++i)
            EXPECT_GT(c[i], c[i - 1]) << "method " << method << " index " << i;
        EXPECT_GT(c[20], 0.0f);
        for (int i = 0; method == 2 && i < 21; ++i)
            EXPECT_NEAR(c[i], previous[i], 1e-4f * std::max(1.0f, previous[i])) << i;
        for (int i = 0; i < 21; ++i)
            previous[i] = c[i];
    }
}

TEST_F(TEnvTest, Refusals)
{
    // An order above half the FFT size stops the run at set-up.
    EXPECT_THROW(TEnvRun({.order = 513}, 1024), qvx_2_99_94::KernelExit);
    // An all-pole order that the window cannot hold, on every frame.
    {
        TEnvRun run({.coefficients = true, .lsf = true, .lsfOrder = 1024}, 1024);
        vowel(run.rig, 150.0);
        EXPECT_NE(qvx_test::thrownText<grelm::error>([&] { run.chain.step(256); }).find("LSF computation"),
                  std::string::npos);
    }
    // Analysis data output is what the method gives out (a run from an
    // argument vector always chooses it): the method keeps its processor.
    AnalysisRig rig(1024, kSr);
    EXPECT_NO_THROW(FftChain(
        rig, [](ParametresAnalyseur& p, Globals&) { p.outputChosen = true; }, 0, new_tenv));
}

} // namespace
