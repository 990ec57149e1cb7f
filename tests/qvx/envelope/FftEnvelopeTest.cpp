// The analysis method's frame envelope on frames that went through the raw
// FFT module and the analysis method (a chain without an envelope processor,
// so each test holds the estimator the processor would).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AllocationCounter.h"
#include "FftChain.h"
#include "TrueEnvTestSpectra.h"
#include "envelope/FftEnvelope.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"

namespace {

using grelm::Container::GrelmVectorDC;
using qvx_test::AnalysisRig;
using qvx_test::FftChain;

// The log-amplitude floor that a silent frame's envelope takes, as the silent-frame test checks at
// every bin.
float const kFloorLog = std::log(1.1754944e-36f);

// Chain settings for the true-envelope tests; other tests change envKind to 260, the LPC path,
// where the frame's windowed signal is read instead.
void trueEnvelope(ParametresAnalyseur& p, Globals&)
{
    p.envKind = 267;
    p.envOrder = 44;
    p.envMode = 513;
}

// The estimator of the chain's analysis settings.
FftEnvelope estimator(AnalysisRig& rig) { return FftEnvelope(rig.globals.analyseur[0].envMode); }

// One frame of a vowel (harmonics of f0 up to 10 kHz shaped by resonances at
// 500 and 2500 Hz) at 44.1 kHz.
void vowel(AnalysisRig& rig, double f0) { true_env_test::vowelSignal(rig.source.mBD.data(), rig.L, rig.sr, f0); }

// Copies the frame's amplitudes into a separate vector, because calc overwrites and resizes the
// vector it is given.
GrelmVectorDC<float> amplitudes(AnaFrame const& frame)
{
    GrelmVectorDC<float> v(frame.mAmp.size());
    for (int k = 0; k < v.size(); ++k)
        v[k] = frame.mAmp[k];
    return v;
}

// For each F0 it compares the log amplitude at every harmonic below 5 kHz with the envelope at
// that bin.
TEST(FftEnvelopeTest, TrueEnvelopeCoversTheHarmonicsOfAnAnalysedVowel)
{
    for (double f0 : {110.0, 220.0}) {
        AnalysisRig rig(2048, 44100.0);
        FftChain chain(rig, trueEnvelope);
        FftEnvelope envelope = estimator(rig);
        vowel(rig, f0);
        ASSERT_EQ(chain.step(512), 0);
        AnaFrame& frame = chain.output();
        GrelmVectorDC<float> env = amplitudes(frame);
        GrelmVectorDC<float> phase;
        // env holds the linear amplitudes on entry and the log envelope on return; phase is filled
        // only if the settings ask for it.
        envelope.calc(chain.fft->envelopeEstimation(), &frame, env, phase);
        ASSERT_EQ(env.size(), 1025);
        EXPECT_EQ(phase.size(), 0) << "no phase unless the envelope processor asks for it";
        // 3 dB in nepers, ln(10^(3/20)) ≈ 0.345, the same unit as the log envelope.
        float const db3 = std::log(std::pow(10.0f, 3.0f / 20.0f));
        double excess = 0;
        int count = 0;
        for (int h = 1; h * f0 < 5000; ++h, ++count) {
            // The bin nearest harmonic h, e.g. f0 110 and h 1: 110 * 2048 / 44100 ≈ 5.11, bin 5.
            int const k = static_cast<int>(std::lround(h * f0 * 2048 / 44100.0));
            float const peak = std::log(frame.mAmp[k]);
            EXPECT_LE(peak, env[k] + db3) << "f0 " << f0 << " harmonic " << h;
            excess += env[k] - peak;
        }
        // An envelope of the harmonics, not a ceiling far above them.
        EXPECT_LT(excess / count, db3) << "f0 " << f0;
    }
}

// After the first frame of a size neither estimator allocates.
TEST(FftEnvelopeTest, LaterFramesAllocateNothing)
{
    // 260 is the LPC path and 267 the true envelope; the order of 20 matters only to LPC.
    for (int kind : {260, 267}) {
        AnalysisRig rig(1024, 44100.0);
        FftChain chain(rig, [&](ParametresAnalyseur& p, Globals& g) {
            trueEnvelope(p, g);
            p.envKind = kind;
            p.lpcOrder = "20";
        });
        FftEnvelope envelope = estimator(rig);
        EnvelopeEstimation withPhase = chain.fft->envelopeEstimation();
        withPhase.phase = true;
        vowel(rig, 150.0);
        ASSERT_EQ(chain.step(256), 0);
        AnaFrame& frame = chain.output();
        // The LPC path reads a windowed signal, the true envelope amplitudes.
        int const n = kind == 260 ? 1024 : 513;
        auto const input = [&](int k) { return kind == 260 ? rig.source.mBD[k] : frame.mAmp[k]; };
        // The reserve of 1024 lets env be resized back to n after calc shrinks it to 513 bins,
        // without a new allocation.
        GrelmVectorDC<float> env(n), phase;
        env.reserve(1024);
        long allocations = 0;
        for (int f = 1; f <= 100; ++f) {
            env.resize(n);
            for (int k = 0; k < n; ++k)
                env[k] = input(k) * (1.0f + 0.001f * f);
            testing_support::AllocationCounter counter;
            envelope.calc(withPhase, &frame, env, phase);
            // The first frame is not counted, because it sizes the estimator's buffers.
            if (f > 1)
                allocations += counter.count();
        }
        EXPECT_EQ(allocations, 0) << kind;
    }
}

// A silent source must give a silent frame, whose envelope is the floor and whose phase is zero at
// every bin.
TEST(FftEnvelopeTest, SilentFrameGivesTheFloorAndZeroPhase)
{
    AnalysisRig rig(1024, 44100.0);
    FftChain chain(rig, trueEnvelope);
    FftEnvelope envelope = estimator(rig);
    EnvelopeEstimation withPhase = chain.fft->envelopeEstimation();
    withPhase.phase = true;
    rig.source.mSilent = true;
    ASSERT_EQ(chain.step(256), 0);
    AnaFrame& frame = chain.output();
    ASSERT_TRUE(frame.mSilent);
    GrelmVectorDC<float> env = amplitudes(frame);
    // Phase starts with 3 elements of 1, so the test also checks that calc resizes it to 513 and
    // overwrites every value.
    GrelmVectorDC<float> phase(3, 1.0f);
    envelope.calc(withPhase, &frame, env, phase);
    ASSERT_EQ(env.size(), 513);
    ASSERT_EQ(phase.size(), 513);
    for (int k = 0; k < 513; ++k) {
        ASSERT_FLOAT_EQ(env[k], kFloorLog) << k;
        ASSERT_EQ(phase[k], 0.0f) << k;
    }
}

// With envOrderPlus, an F0 of -1 must throw a ParameterError, while 0 and a known 220 Hz must both
// yield a full 1025-bin envelope.
TEST(FftEnvelopeTest, AutomaticOrderNeedsAnF0)
{
    AnalysisRig rig(2048, 44100.0);
    FftChain chain(rig, [](ParametresAnalyseur& p, Globals& g) {
        trueEnvelope(p, g);
        p.envOrderPlus = true;
    });
    FftEnvelope envelope = estimator(rig);
    vowel(rig, 220.0);
    ASSERT_EQ(chain.step(512), 0);
    AnaFrame& frame = chain.output();
    GrelmVectorDC<float> phase;
    frame.mF0 = -1.0;
    GrelmVectorDC<float> env = amplitudes(frame);
    EXPECT_THROW(envelope.calc(chain.fft->envelopeEstimation(), &frame, env, phase), qvx_2_99_94::ParameterError);
    for (double f0 : {0.0, 220.0}) {
        frame.mF0 = f0;
        env = amplitudes(frame);
        envelope.calc(chain.fft->envelopeEstimation(), &frame, env, phase);
        EXPECT_EQ(env.size(), 1025) << f0;
    }
}

// The LPC path takes its order from the method's order setting and the
// frame's windowed signal: the impulse response of 1/A(z),
// A = 1 - 1.880748 z^-1 + 0.9025 z^-2, gives -ln|A| (numpy) from order 2 on,
// and a flat envelope at order 0.
TEST(FftEnvelopeTest, LpcUsesTheOrderSetting)
{
    struct Ref {
        int bin;
        double env;
    };
    Ref const refs[] = {{0, 3.828049571651978}, {20, 4.263967794614813}, {128, 0.6163763057780425},
                        {512, -1.3305828999388534}};
    struct Case {
        char const* order;
        bool flat;
    } const cases[] = {{"0", true}, {"2", false}, {"8", false}};
    for (Case const& c : cases) {
        AnalysisRig rig(1024, 48000.0);
        FftChain chain(rig, [&](ParametresAnalyseur& p, Globals&) {
            p.envKind = 260;
            p.lpcOrder = c.order;
        });
        FftEnvelope envelope = estimator(rig);
        EnvelopeEstimation withPhase = chain.fft->envelopeEstimation();
        withPhase.phase = true;
        // The sine only provides a frame for calc; env is then replaced by the impulse response,
        // which is what the LPC path models.
        rig.sine(0.5, 1000.0, 0.0, 0.0);
        ASSERT_EQ(chain.step(256), 0);
        AnaFrame& frame = chain.output();
        GrelmVectorDC<float> env(1024, 0.0f);
        double y1 = 0, y2 = 0;
        for (int i = 0; i < 1024; ++i) {
            // y[i] = x[i] + 1.880748 y[i-1] - 0.9025 y[i-2] with a unit impulse at i = 0, which is
            // the impulse response of 1/A(z).
            double const y = (i == 0 ? 1.0 : 0.0) + 1.880748 * y1 - 0.9025 * y2;
            env[i] = static_cast<float>(y);
            y2 = y1;
            y1 = y;
        }
        GrelmVectorDC<float> phase;
        envelope.calc(withPhase, &frame, env, phase);
        // 1024 signal samples in, N / 2 + 1 = 513 bins out.
        ASSERT_EQ(env.size(), 513) << c.order;
        ASSERT_EQ(phase.size(), 513) << c.order;
        // The phase at the Nyquist bin must be exactly 0.
        EXPECT_EQ(phase[512], 0.0f) << c.order;
        for (Ref const& r : refs) {
            // For the flat case each reference bin must equal bin 0; otherwise it must equal the
            // reference values.
            if (c.flat)
                EXPECT_NEAR(env[r.bin], env[0], 1e-5) << c.order << " bin " << r.bin;
            else
                EXPECT_NEAR(env[r.bin], r.env, 1e-4) << c.order << " bin " << r.bin;
        }
    }
}

} // namespace
