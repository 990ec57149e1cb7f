/*
 * Tests for the per-frame path of EnvelopeProcessor: prepEnvWeights fills the frame's envelope
 * weights, transformEnvelope leaves in mEnv the correction built from transposition, scaling, the
 * glottal source and peak replacement, and applyEnv applies that correction to amplitudes, phases
 * and frequencies. Each test sets the rig's parameters before make(), since the processor reads
 * them when it is built, then takes frames from the rig with a given transposition factor. Errors
 * are compared as captured message text, with "<nothing thrown>" meaning the call returned. The
 * allocation test runs the three calls in their per-frame order: weights, transformation,
 * application.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocationCounter.h"
#include "EnvelopeRig.h"
#include "ThrownMessage.h"
#include "grelm/QVXError.h"
#include "grelm/error.h"

namespace {

using grelm::Container::GrelmVectorDC;
using qvx_internal::EnvelopeProcessor;
using qvx_test::EnvelopeRig;

// Errors are matched by substring, so text around the expected phrase does not affect the result.
bool contains(std::string const& text, char const* part) { return text.find(part) != std::string::npos; }

// A source component of content c, linear values v.
void setSource(DataFrameAna& frame, float v, int c, float level = 1.0f)
{
    // The source takes the frame's bin count, so it is the same size as the envelope it is
    // combined with.
    GrelmVectorDC<float> s;
    s.resize(frame.mAmp.size());
    for (int k = 0; k < s.size(); ++k)
        s[k] = v;
    // The component is linear (the false flag), is tagged with content c and is normalised by the
    // frame's window energy.
    frame.mExSourceAmp.assignComponent(s, c, false, frame.mWinEnergyNorm);
    // The same buffer is reused for the phase: 0.1 in every bin, which the peak replacement test
    // expects back plus pi/2.
    for (int k = 0; k < s.size(); ++k)
        s[k] = 0.1f;
    frame.mExSourcePha.assignComponent(s, c);
    frame.mEnvValue = level;
}

// --- weights

// 1024 bins at 44.1 kHz; f0 chosen so that bin 10 lies at 2.5 f0; a
// sinusoidal peak of 3 at bin 10 over a flat spectrum of 1, cut-off at bin 40.
struct WeightsCase {
    // The rig must outlive the processor and frame it makes, so it is declared first and destroyed
    // last.
    EnvelopeRig rig;
    std::unique_ptr<EnvelopeProcessor> proc;
    std::unique_ptr<DataFrameAna> frame;

    explicit WeightsCase(double tau, bool sinusoid = true)
    {
        rig.params().envPl = true;
        proc = rig.make(true);
        frame = rig.frame(tau);
        float const bw = proc->binWidthHz();
        // Bin 10 lies at 10 bw Hz, and 10 bw = 2.5 f0 when f0 = 4 bw.
        frame->mF0 = 10.0 * bw / 2.5;
        // A cut-off of 39.6 bins puts the voiced band's last bin at 40.
        frame->mVuf = 39.6 * bw;
        frame->mAmp[10] = 3.0f;
        // Generic lambda, so one helper fills both integer vectors from a brace list.
        auto set = [](auto& v, std::initializer_list<int> values) {
            v.resize(static_cast<int>(values.size()));
            int i = 0;
            for (int x : values)
                v[i++] = x;
        };
        set(frame->mPeakPos, {10, 20});
        set(frame->mPeakBounds, {0, 15, 30});
        // Every bin is cleared first, so only bin 10 can carry the sinusoid class.
        frame->mBinClass.resize(513);
        for (int k = 0; k < 513; ++k)
            frame->mBinClass[k] = 0;
        if (sinusoid)
            frame->mBinClass[10] = 63;
    }
};

TEST(EnvelopeWeights, VoicedBand)
{
    {
        // An upward transposition of 1.5 fills the voiced-band slots 0 to 2.
        WeightsCase c(1.5);
        c.proc->prepEnvWeights(c.frame.get());
        // Raw dominance 3 at 2.5 f0 fades to 2.
        EXPECT_FLOAT_EQ(c.frame->mEnvWeights[1], 2.0f);
        // Slot 2 is 10 with the sinusoid at bin 10 and 0 without it.
        EXPECT_EQ(c.frame->mEnvWeights[2], 10.0f);
        // 49 is the power summed over bins 0 to 40: forty bins of 1 plus the peak's 3 squared.
        EXPECT_FLOAT_EQ(c.frame->mEnvWeights[0], 40.0f + 9.0f);
        // Upward transposition: no mean dilation above 1, no loudness statistics.
        EXPECT_EQ(c.frame->mEnvWeights[3], -1.0f);
        EXPECT_EQ(c.frame->mEnvWeights[4], -1.0f);
    }
    {
        // Without transposition slots 0, 1, 3 and 4 all stay at their unset value of -1.
        WeightsCase c(1.0);
        c.proc->prepEnvWeights(c.frame.get());
        for (int i : {0, 1, 3, 4})
            EXPECT_EQ(c.frame->mEnvWeights[i], -1.0f) << i;
    }
    {
        // Without a sinusoid class slot 1 stays unset, but the band energy depends only on
        // amplitudes and is still 49.
        WeightsCase c(1.5, false);
        c.proc->prepEnvWeights(c.frame.get());
        EXPECT_EQ(c.frame->mEnvWeights[1], -1.0f);
        EXPECT_EQ(c.frame->mEnvWeights[2], 0.0f);
        EXPECT_FLOAT_EQ(c.frame->mEnvWeights[0], 49.0f);
    }
}

TEST(EnvelopeWeights, Loudness)
{
    // A downward factor of 0.5 is the case that fills the loudness slots 3 and 4.
    WeightsCase c(0.5);
    c.proc->prepEnvWeights(c.frame.get());
    auto const& w = c.rig.globals.equalLoudness.binWeights;
    // The expected value is summed in double: each bin's amplitude squared times its shared weight
    // squared.
    double energy = 0.0;
    for (int k = 0; k < 513; ++k)
        energy += double(c.frame->mAmp[k]) * c.frame->mAmp[k] * w[k] * w[k];
    // The tolerance is relative, 1e-4 of the energy, to allow for the processor summing in float.
    EXPECT_NEAR(c.frame->mEnvWeights[3], energy, energy * 1e-4);
    EXPECT_GT(c.frame->mEnvWeights[4], 0.0f);
}

// --- transformation

TEST(EnvelopeTransform, FrameWithoutEnvelope)
{
    // Frames straight from the rig carry no envelope; only identity factors may pass.
    struct Case {
        char const* name;
        double tau;
        char const* scale;
        char const* error;
    } const cases[] = {
        {"all factors 1", 1.0, "", nullptr},
        {"transposed", 1.5, "", "envelope transposition requested"},
        {"scaled first", 1.5, "2", "envelope scaling requested"},
    };
    for (Case const& c : cases) {
        EnvelopeRig rig;
        rig.params().envScale = c.scale;
        auto proc = rig.make();
        auto frame = rig.frame(c.tau);
        std::string const what = testing_support::thrownMessage([&] { proc->transformEnvelope(frame.get(), rig.peaks(), false, false); });
        if (c.error)
            EXPECT_TRUE(contains(what, c.error)) << c.name << ": " << what;
        else
            EXPECT_EQ(what, "<nothing thrown>") << c.name;
        // Whether or not it throws, the frame's amplitudes are left as they were.
        EXPECT_EQ(frame->mAmp[3], 1.0f) << c.name;
    }
}

// A transposed frame leaves the correction env(tau k) - env(k) in mEnv.
TEST(EnvelopeTransform, CorrectionOfATransposedFrame)
{
    EnvelopeRig rig;
    auto proc = rig.make();
    auto frame = rig.frame(2.0);
    // A linear log envelope makes the expected correction easy to state: env(2k) - env(k) = -0.01
    // k.
    auto env = [](int k) { return -0.01f * static_cast<float>(k); };
    EnvelopeRig::setEnvelope(*frame, env);
    proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
    EXPECT_EQ(frame->mEnv.mCont, 15);
    EXPECT_TRUE(frame->mEnv.mIsLog);
    // Up to bin 256, 2k is at most 512, so the transposed bin is still inside the spectrum.
    for (int k = 0; k <= 256; ++k)
        ASSERT_NEAR(frame->mEnv.values[k], env(2 * k) - env(k), 1e-5f) << k;
    // Past the top the source bin stays at 512: bin 400 gets env(512) - env(400).
    EXPECT_NEAR(frame->mEnv.values[400], env(512) - env(400), 1e-5f);
}

TEST(EnvelopeTransform, ZeroFrameIsOnlyScaled)
{
    for (bool dynamic : {false, true}) {
        EnvelopeRig rig;
        rig.params().envScale = dynamic ? "@1@" : "0.5";
        rig.params().envScaleMode = dynamic ? 3 : 2;
        rig.params().envelopeOn = true;
        auto proc = rig.make();
        auto frame = rig.frame(1.0);
        // A silent frame skips transformation and is only scaled.
        frame->mSilent = true;
        auto env = [](int k) { return std::sin(0.05f * k); };
        EnvelopeRig::setEnvelope(*frame, env, true);
        // A nonzero phase in one bin checks that the phase envelope is cleared.
        frame->mEnvPha.values[4] = 0.3f;
        proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
        EXPECT_EQ(frame->mEnv.mCont, 15);
        // Scaling about the mean log level by 0.5: the correction is -(env - mean)/2.
        float mean = 0.0f;
        for (int k = 0; k < 513; ++k)
            mean += env(k);
        // The mean over the 1024-point spectrum counts each interior bin twice and the two end
        // bins once.
        mean = (2 * mean - env(0) - env(512)) / 1024.0f;
        for (int k = 0; k < 513; ++k) {
            // Dynamic scaling of a silent frame leaves no amplitude correction at all.
            float const expected = dynamic ? 0.0f : -0.5f * (env(k) - mean);
            ASSERT_NEAR(frame->mEnv.values[k], expected, 1e-5f) << dynamic << " " << k;
            ASSERT_EQ(frame->mEnvPha.values[k], 0.0f);
        }
    }
}

TEST(EnvelopeTransform, PeakReplacementAssemblesACompleteEnvelope)
{
    // env and source are the content values of mEnv and of the source; an error marks a
    // combination the replacement must reject.
    struct Case {
        char const* name;
        int env, source;
        char const* error;
    } const cases[] = {
        {"source with radiation", 10, 5, nullptr},
        {"radiation from the processor", 10, 1, nullptr},
        {"source twice", 15, 5, "mExSourceFilAmp + ana->mEnv do not create complete envelope"},
        {"incomplete", 8, 1, "mExSourceFilAmp + ana->mEnv + mRadiationAmp do not create complete envelope"},
    };
    for (Case const& c : cases) {
        EnvelopeRig rig;
        rig.params().trueEnvelope = true;
        rig.params().vuRepGiven = true;
        auto proc = rig.make(true);
        auto frame = rig.frame(1.0);
        EnvelopeRig::setEnvelope(*frame, [](int) { return 0.0f; });
        // Set after setEnvelope so that the case's content value takes effect.
        frame->mEnv.mCont = c.env;
        setSource(*frame, 2.0f, c.source);
        std::string const what = testing_support::thrownMessage([&] { proc->transformEnvelope(frame.get(), rig.peaks(), false, false); });
        if (c.error) {
            EXPECT_TRUE(contains(what, c.error)) << c.name << ": " << what;
            // A rejected frame has no replacement to check.
            continue;
        }
        // The assembled envelope reaches the peak processor's replacement.
        EXPECT_EQ(what, "<nothing thrown>") << c.name;
        // With a source of content 1 the processor adds its own radiation, which is 3 at bin 3, so
        // the replacement is 2 times 3 = 6.
        float const radiation = c.source == 1 ? 3.0f : 1.0f;
        EXPECT_FLOAT_EQ(proc->replacementAmp()[3], 2.0f * radiation) << c.name;
        // Without an envelope phase the source phase plus pi/2.
        EXPECT_FLOAT_EQ(proc->replacementPhase()[3], 0.1f + 1.5707964f) << c.name;
    }
}

TEST(EnvelopeTransform, GlottalSource)
{
    // Without output, transformation or scaling of the source: removed, never
    // added back; the correction is that of the filter parts.
    {
        // Plain settings: the source is removed and not added back.
        EnvelopeRig rig;
        auto proc = rig.make();
        auto frame = rig.frame(1.0);
        EnvelopeRig::setEnvelope(*frame, [](int) { return 1.0f; });
        setSource(*frame, std::exp(0.25f), 5);
        // The source values are linear, exp(0.25); the flag is set to say so.
        frame->mExSourceAmp.mIsLog = false;
        proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
        EXPECT_EQ(frame->mEnv.mCont, 10);
        EXPECT_EQ(proc->transformedAmp().mCont, 10);
        // With a flat envelope the filter part's correction is zero.
        EXPECT_NEAR(frame->mEnv.values[7], 0.0f, 1e-6f);
    }
    // A target Rd of 0 keeps the old source.
    {
        EnvelopeRig rig;
        // A target Rd of "0" still turns the glottal transformation on.
        rig.params().glottisRange2 = "0";
        auto proc = rig.make();
        ASSERT_TRUE(proc->glottalTransform());
        auto frame = rig.frame(1.0);
        EnvelopeRig::setEnvelope(*frame, [](int) { return 1.0f; });
        setSource(*frame, 2.0f, 5);
        proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
        // The source keeps its values and content after the transformation.
        EXPECT_EQ(frame->mExSourceAmp.values[9], 2.0f);
        EXPECT_EQ(frame->mExSourceAmp.mCont, 5);
        // Added back to the envelope and to the transformed one: no change.
        EXPECT_EQ(frame->mEnv.mCont, 15);
        EXPECT_NEAR(frame->mEnv.values[9], 0.0f, 1e-6f);
    }
    // Envelope output of a source-free envelope is incomplete.
    {
        EnvelopeRig rig;
        auto proc = rig.make();
        auto frame = rig.frame(1.0);
        EnvelopeRig::setEnvelope(*frame, [](int) { return 1.0f; });
        frame->mEnv.mCont = 10;
        // The envelope output writes to stdout; it is captured and dropped to keep the test log
        // quiet.
        testing::internal::CaptureStdout();
        std::string const what = testing_support::thrownMessage([&] { proc->transformEnvelope(frame.get(), rig.peaks(), true, false); });
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(contains(what, "output envelop is not complete")) << what;
    }
    // Envelope output with the source scaled: added once, before the scaling.
    {
        EnvelopeRig rig;
        // Glottal flag and a scale of "1" make the source part of the scaled envelope.
        rig.params().glottisFlag = true;
        rig.params().envScale = "1";
        auto proc = rig.make();
        auto frame = rig.frame(1.0);
        EnvelopeRig::setEnvelope(*frame, [](int) { return 1.0f; });
        setSource(*frame, std::exp(0.5f), 5);
        proc->transformEnvelope(frame.get(), rig.peaks(), true, false);
        EXPECT_EQ(proc->transformedAmp().mCont, 15);
        // The whole envelope, with the level of the frame's energy factor.
        EXPECT_NEAR(frame->mAmp[20], 1.0f + 0.5f * std::log(0.5f), 1e-5f);
    }
}

// Dynamic scaling leaves the phase envelope as it is (its factor is only a
// placeholder, which would negate it).
TEST(EnvelopeTransform, DynamicScalingKeepsThePhase)
{
    // The dynamic scaling file is written under gtest's temporary directory and removed at the
    // end.
    std::string const path = qvx_test::writeFile(std::string(::testing::TempDir()) + "dynscale.txt",
                                                 "2\n0 0 1 1 22050 1 1\n10 0 1 1 22050 1 1\n");
    EnvelopeRig rig;
    rig.params().envScale = path;
    rig.params().envScaleMode = 3;
    rig.params().envelopeOn = true;
    auto proc = rig.make();
    auto frame = rig.frame(1.0);
    EnvelopeRig::setEnvelope(*frame, [](int k) { return std::cos(0.02f * k); }, true);
    for (int k = 0; k < 513; ++k)
        frame->mEnvPha.values[k] = 0.01f * k;
    proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
    // The transformed phase equals the input exactly, since no placeholder factor has been applied
    // to it.
    for (int k = 0; k < 513; ++k)
        ASSERT_EQ(proc->transformedPhase().values[k], 0.01f * k) << k;
    std::remove(path.c_str());
}

// --- application

TEST(EnvelopeApply, LowCut)
{
    // zeroed is the last bin cleared by the low cut; -1 means none, because no index k is at most
    // -1.
    struct Case {
        double tau;
        int zeroed;
    } const cases[] = {{1.2, 5}, {0.8, -1}, {1.0, -1}};
    for (Case const& c : cases) {
        // 4096 points give narrow bins, so a 50 Hz cut covers several of them.
        EnvelopeRig rig(4096);
        rig.params().transpositionFilter = 50.0f;
        auto proc = rig.make();
        auto frame = rig.frame(c.tau);
        // A frame without an envelope only goes through the low cut.
        proc->applyEnv(frame.get(), nullptr);
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(frame->mAmp[k], k <= c.zeroed ? 0.0f : 1.0f) << c.tau << " " << k;
    }
    EnvelopeRig rig;
    rig.params().transpositionFilter = 50.0f;
    auto proc = rig.make();
    auto frame = rig.frame(1.2);
    // With an empty transposition map the upward case cannot be handled and grelm::error is
    // thrown.
    frame->mTranspMap.resize(0);
    EXPECT_THROW(proc->applyEnv(frame.get(), nullptr), grelm::error);
}

TEST(EnvelopeApply, AmplitudeAndPhase)
{
    EnvelopeRig rig;
    auto proc = rig.make();
    auto frame = rig.frame(1.0);
    // The envelope is in log form: bin 3 becomes e, and 200 overflows exp.
    EnvelopeRig::setEnvelope(*frame, [](int k) { return k == 3 ? 1.0f : (k == 4 ? 200.0f : 0.0f); }, true);
    frame->mEnvPha.values[5] = 4.0f;
    frame->mPha[5] = 3.0f;
    proc->applyEnv(frame.get(), nullptr);
    EXPECT_FLOAT_EQ(frame->mAmp[3], std::exp(1.0f));
    // The overflow is clamped to the largest finite float, not infinity.
    EXPECT_EQ(frame->mAmp[4], 3.4028235e38f);
    EXPECT_EQ(frame->mAmp[6], 1.0f);
    // Phases add and wrap.
    EXPECT_NEAR(frame->mPha[5], 7.0f - 6.2831855f, 1e-6f);

    // With frequencies: the first frame's state takes the envelope phase and
    // the frequencies move by it times sr / (2 pi hop).
    auto f2 = rig.frame(1.0);
    // A zero log envelope leaves amplitudes as they are, so only the phase and frequency effects
    // are tested.
    EnvelopeRig::setEnvelope(*f2, [](int) { return 0.0f; }, true);
    f2->mEnvPha.values[5] = 0.5f;
    f2->mFreq.resize(513);
    for (int k = 0; k < 513; ++k)
        f2->mFreq[k] = 100.0f;
    f2->mFreqValid = true;
    f2->mHop = 256;
    f2->mWindowLen = 1024;
    proc->applyEnv(f2.get(), nullptr);
    EXPECT_EQ(proc->envelopePhaseState()[5], 0.5f);
    // 0.5 * 44100 / (2 pi 256) is about 13.7 Hz added to bin 5.
    EXPECT_NEAR(f2->mFreq[5], 100.0f + 0.5f * 44100.0f / (2 * 3.14159265f * 256), 1e-3f);
    // Bin 6 has no envelope phase and keeps its 100 Hz.
    EXPECT_EQ(f2->mFreq[6], 100.0f);
    EXPECT_FLOAT_EQ(f2->mPha[5], 0.5f);
}

// A reference frame of the same time lends the frame its frequencies, which
// then are not corrected by the envelope phase; one of another time does not.
TEST(EnvelopeApply, AReferenceOfTheSameTimeLendsItsFrequencies)
{
    struct Case {
        double referenceTime;
        float frequency5;
    } const cases[] = {{0.25, 300.0f}, {0.5, 100.0f + 0.5f * 44100.0f / (2 * 3.14159265f * 256)}};
    for (Case const& c : cases) {
        EnvelopeRig rig;
        auto proc = rig.make();
        auto reference = rig.frame(1.0);
        reference->mTime = c.referenceTime;
        // The reference fills every bin with 300 Hz, which bin 6 must show when it is lent.
        reference->mFreq.resize(513, 300.0f);
        auto frame = rig.frame(1.0);
        frame->mTime = 0.25;
        EnvelopeRig::setEnvelope(*frame, [](int) { return 0.0f; }, true);
        frame->mEnvPha.values[5] = 0.5f;
        frame->mFreq.resize(513, 100.0f);
        frame->mFreqValid = true;
        frame->mHop = 256;
        frame->mWindowLen = 1024;
        proc->applyEnv(frame.get(), reference.get());
        EXPECT_NEAR(frame->mFreq[5], c.frequency5, 1e-3f) << c.referenceTime;
        EXPECT_EQ(frame->mFreq[6], c.referenceTime == 0.25 ? 300.0f : 100.0f) << c.referenceTime;
    }
}

TEST(EnvelopeApply, BandEnergiesAndLevel)
{
    // w1 and w5 unset: no band step; the level step still runs.
    EnvelopeRig rig;
    rig.params().envPl = true;
    auto proc = rig.make(true);
    auto frame = rig.frame(0.5);
    EnvelopeRig::setEnvelope(*frame, [](int) { return 0.0f; });
    // Only slot 4 is set, so the band step is skipped; the level step still gives every bin the
    // same gain.
    frame->mEnvWeights[4] = 1.0f;
    proc->applyEnv(frame.get(), nullptr);
    EXPECT_NE(frame->mAmp[100], 1.0f);
    float const level = frame->mAmp[100];
    for (int k = 0; k < 513; ++k)
        ASSERT_FLOAT_EQ(frame->mAmp[k], level);

    // The energy below the cut-off restored: a low band of 11 bins to 44.
    auto f2 = rig.frame(1.5);
    EnvelopeRig::setEnvelope(*f2, [](int) { return 0.0f; });
    // The cut-off sits at bin 10 of the 1.5 transposed frame.
    f2->mVuf = 10.0 * proc->binWidthHz();
    f2->mExtD6 = 0.0;
    f2->mEnvWeights[0] = 44.0f;
    proc->applyEnv(f2.get(), nullptr);
    // v = max(0, vuf / 1.5): bins 0 to 7.
    EXPECT_FLOAT_EQ(f2->mAmp[0], std::sqrt(44.0f / 8.0f));
    EXPECT_FLOAT_EQ(f2->mAmp[7], std::sqrt(44.0f / 8.0f));
    EXPECT_EQ(f2->mAmp[8], 1.0f);

    // A low band of a single bin: gain 1.
    auto f3 = rig.frame(1.5);
    EnvelopeRig::setEnvelope(*f3, [](int) { return 0.0f; });
    // A cut-off of 0 leaves a single bin, and its gain is 1.
    f3->mVuf = 0.0;
    f3->mExtD6 = 0.0;
    f3->mEnvWeights[0] = 44.0f;
    proc->applyEnv(f3.get(), nullptr);
    EXPECT_EQ(f3->mAmp[0], 1.0f);
}

// Shared weights of another FFT size: the loudness statistics stay unset
// and the level step is skipped.
TEST(EnvelopeApply, WeightsOfAnotherSize)
{
    EnvelopeRig rig(2048);
    rig.params().envPl = true;
    // These weights fit 1024 points (513 bins at 44100/1024 Hz), while this rig uses 2048 and has
    // 1025 bins.
    rig.globals.equalLoudness.setWeights(513, 43.066406f, 50.0f, true);
    // Both markers are set so that the processor uses the preset weights rather than building its
    // own.
    rig.globals.loudnessModeRecorded.markBuilt();
    rig.globals.loudnessWeightsBuilt.markBuilt();
    auto proc = rig.make(true);
    auto frame = rig.frame(0.5);
    proc->prepEnvWeights(frame.get());
    EXPECT_EQ(frame->mEnvWeights[3], -1.0f);
    EXPECT_EQ(frame->mEnvWeights[4], -1.0f);
    EnvelopeRig::setEnvelope(*frame, [](int) { return 0.0f; });
    frame->mEnvWeights[4] = 1.0f;
    frame->mEnvWeights[3] = 1.0f;
    proc->applyEnv(frame.get(), nullptr);
    // All 1025 bins stay at 1 even though slots 3 and 4 are set by hand.
    for (int k = 0; k < 1025; ++k)
        ASSERT_EQ(frame->mAmp[k], 1.0f) << k;
}

// After the first frames the per-frame operations allocate nothing.
TEST(EnvelopeProcessorFrames, AllocateNothing)
{
    EnvelopeRig rig;
    rig.params().envPl = true;
    rig.params().envelopeOn = true;
    rig.params().envScale = "1.2";
    // Each setting here turns on one more per-frame step, so the counted rounds run them all.
    rig.params().envTr = 2.0f;
    auto proc = rig.make(true);
    auto frame = rig.frame(0.7);
    frame->mF0 = 200.0;
    frame->mVuf = 3000.0;
    frame->mFreq.resize(513);
    frame->mFreqValid = true;
    frame->mHop = 256;
    frame->mWindowLen = 1024;
    auto round = [&] {
        EnvelopeRig::setEnvelope(*frame, [](int k) { return std::sin(0.03f * k); }, true);
        proc->prepEnvWeights(frame.get());
        proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
        proc->applyEnv(frame.get(), nullptr);
    };
    // Two warm-up rounds let every buffer reach its working size before counting starts.
    round();
    round();
    // Copied outside the counted scope; every counted round starts from this same envelope.
    GrelmVectorDC<float> values = frame->mEnv.values;
    long allocations;
    {
        testing_support::AllocationCounter counter;
        for (int i = 0; i < 3; ++i) {
            // The contents are restored too, because the last round rewrote mEnv as a correction.
            frame->mEnv.values = values;
            frame->mEnv.mCont = 15;
            frame->mEnvPha.mCont = 15;
            proc->prepEnvWeights(frame.get());
            proc->transformEnvelope(frame.get(), rig.peaks(), false, false);
            proc->applyEnv(frame.get(), nullptr);
        }
        // The count is read while the counter is still in scope.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
