#include "envelope/FrameEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PolynomialSpectrumReference.h"
#include "TrueEnvTestSpectra.h"
#include "VowelSignal.h"
#include "fft/LinearPrediction.h"
#include "grelm/QVXError.h"
#include "grelm/Expression.h"

namespace {

using grelm::Container::GrelmVector;
using grelm::Container::GrelmVectorDC;
using namespace grelm::sig_proc;

float const kFloorLog = std::log(1.1754944e-36f);

TEST(FrameEnvelopeTest, LpcOfAnAllPoleImpulseResponse)
{
    // The impulse response of 1/A(z), A = 1 - 1.880748 z^-1 + 0.9025 z^-2.
    // -ln|A(e^jw)| and -arg A(e^jw) at bins of N = 1024, computed with numpy.
    struct Ref {
        int bin;
        double env;
        double phase;
    };
    Ref const refs[] = {
        {0, 3.828049571651978, 0.0},
        {10, 3.9564977019825087, -0.2565001333310035},
        {20, 4.263967794614813, -0.8903880119203252},
        {30, 3.8800173789086427, -1.9139321042201278},
        {40, 3.158663746910147, -2.3045975159439624},
        {64, 2.0510565944012864, -2.454520981607738},
        {128, 0.6163763057780425, -2.228148536048399},
        {256, -0.6330115162007416, -1.5190016169698803},
        {400, -1.2095485670305528, -0.668769517994422},
        {512, -1.3305828999388534, 0.0},
    };
    int const n = 1024;
    GrelmVectorDC<float> impulse(n, 0.0f);
    double y1 = 0, y2 = 0;
    for (int i = 0; i < n; ++i) {
        double const y = (i == 0 ? 1.0 : 0.0) + 1.880748 * y1 - 0.9025 * y2;
        impulse[i] = static_cast<float>(y);
        y2 = y1;
        y1 = y;
    }
    LpcEnvelopeScratch scratch;
    for (int order = 2; order <= 12; ++order) {
        GrelmVectorDC<float> env = impulse;
        GrelmVectorDC<float> phase;
        lpcEnvelope(env, &phase, order, n, scratch);
        ASSERT_EQ(env.size(), 513);
        ASSERT_EQ(phase.size(), 513);
        for (Ref const& r : refs) {
            EXPECT_NEAR(env[r.bin], r.env, 1e-4) << "order " << order << " bin " << r.bin;
            EXPECT_NEAR(phase[r.bin], r.phase, 1e-3) << "order " << order << " bin " << r.bin;
        }
    }
}

TEST(FrameEnvelopeTest, LpcOrdersZeroAndSilence)
{
    LpcEnvelopeScratch scratch;
    // Order 0: A = 1, a flat envelope at 0.5 ln(N G) with G the signal power.
    GrelmVectorDC<float> env(256, 0.0f);
    env[0] = 2.0f;
    GrelmVectorDC<float> phase;
    lpcEnvelope(env, &phase, 0.7, 512, scratch);
    ASSERT_EQ(env.size(), 257);
    float const level = static_cast<float>(0.5 * std::log(512 * 4.0 / 256));
    for (float v : env)
        ASSERT_NEAR(v, level, 1e-5f);
    // A silent frame gives the floor and zero phase, not minus infinity, at
    // every order, 0 included.
    for (double order : {0.0, 1.0, 12.0, 511.0}) {
        GrelmVectorDC<float> silent(256, 0.0f);
        lpcEnvelope(silent, &phase, order, 512, scratch);
        ASSERT_EQ(silent.size(), 257) << order;
        for (int k = 0; k < 257; ++k) {
            ASSERT_EQ(silent[k], kFloorLog) << order;
            ASSERT_EQ(phase[k], 0.0f) << order;
        }
    }
    // Orders past N - 1 are limited.
    GrelmVectorDC<float> noise = true_env_test::noiseSpectrum(64, 1);
    lpcEnvelope(noise, nullptr, 5000, 64, scratch);
    EXPECT_EQ(scratch.coefficients.size(), 64);
}

// A windowed pure tone at every order up to N - 1: the model stops where
// the tone is predicted exactly, so the envelope stays finite and within a
// few nepers of the low orders', where the recursion once overflowed.
TEST(FrameEnvelopeTest, LpcOfAPureToneAtHighOrders)
{
    int const n = 1024;
    LpcEnvelopeScratch scratch;
    for (int order : {2, 30, 300, 1023, 5000}) {
        GrelmVectorDC<float> env(n, 0.0f);
        for (int i = 0; i < n; ++i)
            env[i] = static_cast<float>(0.25 * (1 - std::cos(2 * M_PI * i / n)) *
                                        std::sin(2 * M_PI * 440.0 * (i + 333) / 44100.0));
        GrelmVectorDC<float> phase;
        lpcEnvelope(env, &phase, order, n, scratch);
        ASSERT_EQ(env.size(), 513);
        for (int k = 0; k < 513; ++k) {
            ASSERT_TRUE(std::isfinite(phase[k])) << order << " " << k;
            ASSERT_TRUE(env[k] > -20 && env[k] < 10) << order << " " << k << " " << env[k];
        }
    }
}

// A frame of the test vowel, which has nothing above 10 kHz: its order-30
// model has an |A| some 160 dB smaller at the first resonance than in the
// empty top octave. The envelope and phase below 5 kHz must still be those
// of the model's own coefficients, evaluated exactly.
TEST(FrameEnvelopeTest, LpcOfAModelSpanningOver150Decibels)
{
    int const n = 2048, order = 30, top = 5000 * n / 44100;
    std::vector<float> const vowel = qvx_test::vowel(150.0, 0.1);
    GrelmVectorDC<float> env(n, 0.0f);
    GrelmVector<double> signal(n, 0.0);
    for (int i = 0; i < n; ++i) {
        env[i] = static_cast<float>((0.5 - 0.5 * std::cos(2 * M_PI * i / n)) * vowel[static_cast<std::size_t>(i)]);
        signal[i] = env[i];
    }
    GrelmVector<double> a, r;
    double const g = lpc(signal, order, a, r, nullptr);
    LpcEnvelopeScratch scratch;
    GrelmVectorDC<float> phase;
    lpcEnvelope(env, &phase, order, n, scratch);
    ASSERT_EQ(scratch.coefficients.size(), order + 1);

    auto const A = lpc_test::exactPolynomialSpectrum(scratch.coefficients, n);
    ASSERT_GT(lpc_test::spanDecibels(A), 150.0L);

    double const c = 0.5 * std::log(n * g);
    auto const level =
        lpc_test::worstOver(top, [&](int k) { return std::fabs(env[k] - (c - std::log(std::abs(A[k])))); });
    auto const turn =
        lpc_test::worstOver(top, [&](int k) { return std::fabs(std::remainder(phase[k] + std::arg(A[k]), 2 * M_PI)); });
    EXPECT_LT(level.error, 1e-4) << "nepers at bin " << level.bin;
    EXPECT_LT(turn.error, 1e-4) << "radians at bin " << turn.bin;
}

TEST(FrameEnvelopeTest, OrderOfAFrame)
{
    TrueEnvelopeOrder fixed;
    struct Case {
        TrueEnvelopeOrder settings;
        double parameter;
        double f0;
        int order;
    };
    TrueEnvelopeOrder maxF0{30, true, true, false, 1.0f};
    TrueEnvelopeOrder byOrder{30, true, false, false, 1.0f};
    TrueEnvelopeOrder automatic{30, false, false, true, 1.0f};
    Case const cases[] = {
        {fixed, 0, 0, 30},
        {maxF0, 500, 0, 44},          // nint(44.1)
        {maxF0, 30000, 0, 1},         // above half the sample rate
        {maxF0, 10, 0, 1023},         // below sr / (N - 2): (N - 2) / 2
        {byOrder, 0, 0, 1},           // "-envorder 0" would divide by zero
        {byOrder, 9999, 0, 1023},
        {byOrder, 44.5, 0, 45},
        {automatic, 0, 100, 220},     // trunc(220.5)
        {automatic, 0, 0, 30},
        {automatic, 0, 5, 1023},      // limited to N / 2, then to (N - 2) / 2
        {TrueEnvelopeOrder{0, false, false, false, 1.0f}, 0, 0, 1},    // "-Afft 0t"
        {TrueEnvelopeOrder{-20, false, false, false, 1.0f}, 0, 0, -20}, // the estimator's automatic branch
    };
    for (Case const& c : cases)
        EXPECT_EQ(trueEnvelopeOrder(c.settings, c.parameter, 44100, 2048, c.f0), c.order)
            << c.parameter << " " << c.f0;
    try {
        trueEnvelopeOrder(automatic, 0, 44100, 2048, -1);
        ADD_FAILURE();
    } catch (qvx_2_99_94::ParameterError const& e) {
        EXPECT_NE(std::string(e.what()).find("automatic envelope order selection can only be used if -F0 is known"),
                  std::string::npos);
    }
}

TEST(FrameEnvelopeTest, TrueEnvelopeOfEmptyAndRealFrames)
{
    TrueEnvData<float> e;
    configureTrueEnvelope(e, 513, true);
    connectTrueEnvelope(e, 44100);
    fft_list_s* cache = lf_create_cache();
    GrelmVector<float> work;
    GrelmVectorDC<float> phase;

    // Empty flag, or nothing above the floor: flat floor and zero phase.
    for (bool empty : {true, false}) {
        GrelmVectorDC<float> env(513, empty ? 1.0f : 0.0f);
        EXPECT_EQ(trueEnvelopeFrame(e, cache, env, &phase, work, empty, 1024, 1024, -1, 44100, 44, 2.0), -1);
        ASSERT_EQ(env.size(), 513);
        for (int k = 0; k < 513; ++k) {
            ASSERT_NEAR(env[k], -82.731f, 1e-3f);
            ASSERT_EQ(phase[k], 0.0f);
        }
    }
    // An empty input of a frame that is not empty.
    GrelmVectorDC<float> nothing;
    EXPECT_THROW(trueEnvelopeFrame(e, cache, nothing, &phase, work, false, 1024, 1024, -1, 44100, 44, 2.0),
                 grelm::error);

    // A frame's amplitudes: the log envelope, the phase with Nyquist 0.
    for (int order : {44, 1, 220}) {
        GrelmVectorDC<float> logSpec = true_env_test::vowelSpectrum(1024, 150, 1024);
        GrelmVectorDC<float> env;
        env = grelm::Expression::exp(logSpec);
        int const m = trueEnvelopeFrame(e, cache, env, &phase, work, false, 1024, 1024, 3000, 44100, order, 2.0);
        EXPECT_EQ(m, e.mOrder) << order;
        EXPECT_EQ(env.size(), 513);
        ASSERT_EQ(phase.size(), 513);
        EXPECT_EQ(phase[512], 0.0f);
        EXPECT_NEAR(e.mVoicedLimit, 2 * 3000 / 44100.0, 1e-12);
        for (int k = 0; k < 513; ++k)
            ASSERT_TRUE(std::isfinite(env[k]) && std::isfinite(phase[k])) << order << " " << k;
    }
    lf_free_cache(cache);
}

TEST(FrameEnvelopeTest, FramesAfterTheFirstAllocateNothing)
{
    TrueEnvData<float> e;
    configureTrueEnvelope(e, 513, true);
    fft_list_s* cache = lf_create_cache();
    GrelmVector<float> work;
    GrelmVectorDC<float> phase;
    GrelmVectorDC<float> env;
    GrelmVectorDC<float> const logSpec = true_env_test::vowelSpectrum(1024, 150, 1024);
    GrelmVectorDC<float> amps;
    amps = grelm::Expression::exp(logSpec);
    for (int warm = 0; warm < 2; ++warm) {
        env = amps;
        trueEnvelopeFrame(e, cache, env, &phase, work, false, 1024, 1024, -1, 44100, 44, 2.0);
    }
    float const* const stores[] = {env.data(), phase.data(), work.data()};
    testing_support::AllocationCounter counter;
    for (int frame = 2; frame <= 100; ++frame) {
        env = amps;
        trueEnvelopeFrame(e, cache, env, &phase, work, false, 1024, 1024, -1, 44100, 44, 2.0);
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(env.data(), stores[0]);
    EXPECT_EQ(phase.data(), stores[1]);
    EXPECT_EQ(work.data(), stores[2]);
    lf_free_cache(cache);
}

} // namespace
