/*
 * Tests scaleAmpEnvelope on an eight-bin envelope. EnvScalingBase supplies only the bin count and
 * the mean mode. In energy mode the mean level comes from the envelope itself. In dynamic mode an
 * FBpf_DynScale model derives a mean envelope through its lifter, and the function leaves that
 * envelope in mScaleWorkB. The same template works on GrelmVectorDC and on a VectorRange view. The
 * last test checks that unprepared bases and models are refused, and in what order.
 */
#include "fft/ScaleAmpEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MessageCapture.h"
#include "QvxTestSupport.h"

namespace {

using grelm::Container::GrelmVectorDC;
using qvx_internal::EnvScalingBase;
using qvx_internal::FBpf_DynScale;
using qvx_test::thrownText;

// There are eight values to match the default bin count of base.
std::vector<float> const kEnvelope = {-1.0f, 0.5f, 2.0f, 0.25f, -0.75f, 1.5f, 0.0f, -2.0f};

GrelmVectorDC<float> floats(std::vector<float> const& values)
{
    GrelmVectorDC<float> v(static_cast<int>(values.size()));
    for (int i = 0; i < v.size(); ++i)
        v[i] = values[static_cast<std::size_t>(i)];
    return v;
}

// Only the bin count and mean mode are set; every other field of the base keeps its default.
EnvScalingBase base(MeanEnv_Mode_E mode, int bins = 8)
{
    EnvScalingBase b;
    b.mNumBins = bins;
    b.mMeanMode = mode;
    return b;
}

void expectNear(GrelmVectorDC<float> const& got, std::vector<double> const& expected, double tolerance)
{
    ASSERT_EQ(got.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[static_cast<std::size_t>(i)], tolerance) << "bin " << i;
}

// Expected values computed in double precision with numpy.
TEST(ScaleAmpEnvelope, ContrastAndLevelAgainstTheMeanLevel)
{
    EnvScalingBase const b = base(MeanEnv_Energy);
    GrelmVectorDC<float> env = floats(kEnvelope);
    // The first factor is 0.5 and the differences between bins are halved: bins 0 and 1 go from
    // 1.5 apart to 0.75 apart.
    scaleAmpEnvelope(&b, env, 0.5f, 2.0f, 3.0f, 1.5f, false, true, nullptr);
    expectNear(env,
               {2.1857069451648123, 2.9357069451648123, 3.6857069451648123, 2.8107069451648123, 2.3107069451648123,
                3.4357069451648123, 2.6857069451648123, 1.6857069451648126},
               1e-5);

    env = floats(kEnvelope);
    grelm::Container::VectorRange<float> view(env.data(), 8);
    // The view writes into env's own storage. Setting the first flag moves every bin by the same
    // 0.1438 compared with the call above.
    scaleAmpEnvelope(&b, view, 0.5f, 2.0f, 3.0f, 1.5f, true, true, nullptr);
    expectNear(env,
               {2.3295479813907027, 3.0795479813907027, 3.8295479813907027, 2.9545479813907027, 2.4545479813907027,
                3.5795479813907027, 2.8295479813907027, 1.829547981390703},
               1e-5);
}

TEST(ScaleAmpEnvelope, UnitFactorsAndFlatContrast)
{
    EnvScalingBase const b = base(MeanEnv_Energy);
    GrelmVectorDC<float> env = floats(kEnvelope);
    scaleAmpEnvelope(&b, env, 1, 1, 1, 1, false, false, nullptr);
    expectNear(env, {-1.0, 0.5, 2.0, 0.25, -0.75, 1.5, 0.0, -2.0}, 0);
    // With every other factor at 1, a fourth factor of 4 and the second flag set still leave the
    // envelope exactly as it was.
    scaleAmpEnvelope(&b, env, 1, 1, 1, 4, false, true, nullptr);
    expectNear(env, {-1.0, 0.5, 2.0, 0.25, -0.75, 1.5, 0.0, -2.0}, 0);
    // no contrast: every bin becomes the mean level (the log RMS)
    scaleAmpEnvelope(&b, env, 0, 1, 1, 1, false, false, nullptr);
    expectNear(env, std::vector<double>(8, 1.153957128481729), 1e-5);
}

TEST(ScaleAmpEnvelope, DynamicMeanEnvelope)
{
    EnvScalingBase const b = base(MeanEnv_Dynamic);
    FBpf_DynScale dyn;
    int dummy = 0;
    // The model needs a non-null global pointer; the last test shows a null one being refused.
    dyn.mGlobals = reinterpret_cast<Globals*>(&dummy);
    dyn.mSampleRate = 8000;
    dyn.mFreqs = floats({0, 4000});
    dyn.mAboveMeanScale = floats({1, 3});
    dyn.mBelowMeanScale = floats({0.5f, 0.5f});
    int const N = 14;

    // Lifters: only coefficient 0 (the mean is the mean log amplitude at every
    // bin), all ones (the mean is the envelope), and a short smoothing one.
    dyn.mLifter = GrelmVectorDC<float>(N, 0.0f);
    // With only coefficient 0 set, the mean is a single level for every bin.
    dyn.mLifter[0] = 1;
    GrelmVectorDC<float> env = floats(kEnvelope);
    scaleAmpEnvelope(&b, env, 0.5f, 2.0f, 3.0f, 1.5f, false, true, &dyn);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(dyn.mScaleWorkB[i], 0.2857142857142857, 1e-5) << i;
    expectNear(env,
               {0.8833426810136478, 1.8017100279524232, 4.220077374891199, 1.5083426810136478, 1.0083426810136478,
                4.475179415707526, 1.3833426810136478, 0.38334268101364777},
               1e-5);

    dyn.mLifter = GrelmVectorDC<float>(N, 1.0f);
    env = floats(kEnvelope);
    scaleAmpEnvelope(&b, env, 1, 1, 1, 1, false, false, &dyn);
    // An all-ones lifter gives back the envelope itself as the mean.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(dyn.mScaleWorkB[i], kEnvelope[static_cast<std::size_t>(i)], 1e-5) << i;

    dyn.mLifter = GrelmVectorDC<float>(N, 0.0f);
    // The lifter is kept symmetric: indices 1 and N−1, and 2 and N−2, hold the same weights.
    dyn.mLifter[0] = dyn.mLifter[1] = dyn.mLifter[N - 1] = 1;
    dyn.mLifter[2] = dyn.mLifter[N - 2] = 0.5f;
    env = floats(kEnvelope);
    scaleAmpEnvelope(&b, env, 0.5f, 2.0f, 3.0f, 1.5f, false, true, &dyn);
    expectNear(env,
               {1.194679810379489, 2.004024113786782, 4.354093325940527, 1.9427383851808857, 1.159548656740765,
                4.567872032232113, 1.1201802717332923, -0.5779632771949892},
               1e-5);
}

TEST(ScaleAmpEnvelope, RefusesUnpreparedBasesAndModels)
{
    GrelmVectorDC<float> env = floats(kEnvelope);
    // Zero bins counts as unprepared; 9 bins against 8 values is a size mismatch.
    EnvScalingBase const empty = base(MeanEnv_Energy, 0);
    EnvScalingBase const other = base(MeanEnv_Energy, 9);
    {
        qvx_test::MessageCapture capture;
        EXPECT_EQ(thrownText<qvx_2_99_94::QVXError>([&] { scaleAmpEnvelope(&empty, env, 1, 2, 1, 1, false, false, nullptr); }),
                  "scaleAmpEnvelope::envelope scaling base is not properly initialized");
        // The refusal also prints the base's size, which the capture receives as "sz 0".
        EXPECT_NE(capture.output().find("sz 0"), std::string::npos) << capture.output();
    }
    EXPECT_EQ(thrownText<qvx_2_99_94::QVXError>(
                  [&] { scaleAmpEnvelope<GrelmVectorDC<float>>(nullptr, env, 1, 2, 1, 1, false, false, nullptr); }),
              "scaleAmpEnvelope::envelope scaling base is not properly initialized");
    EXPECT_EQ(thrownText<qvx_2_99_94::QVXError>([&] { scaleAmpEnvelope(&other, env, 1, 2, 1, 1, false, false, nullptr); }),
              "scaleAmpEnvelope::size of envscaling base does not fit size of envelope");

    EnvScalingBase const dynamic = base(MeanEnv_Dynamic);
    FBpf_DynScale dyn;
    auto attempt = [&](FBpf_DynScale* model) {
        return thrownText<qvx_2_99_94::InternalError>(
            [&] { scaleAmpEnvelope(&dynamic, env, 1, 2, 1, 1, false, false, model); });
    };
    std::string const prefix = "Quavix::InternalError::scaleAmpEnvelope::error::envelope scaling with dynamic mean envelope selected ";
    // Each fix reaches the next refusal, so the checks run in this order: the model, its lifter,
    // its global pointer, then the sample rate.
    EXPECT_EQ(attempt(nullptr), prefix + "but dynamic scale model not provided");
    EXPECT_EQ(attempt(&dyn), prefix + "but dynamic scale model window function not initialized");
    dyn.mLifter = GrelmVectorDC<float>(14, 1.0f);
    EXPECT_EQ(attempt(&dyn), prefix + "but dynamic scale model global pointer not initialized");
    int dummy = 0;
    dyn.mGlobals = reinterpret_cast<Globals*>(&dummy);
    EXPECT_EQ(attempt(&dyn), prefix + "input sample rate not initialized");
}

} // namespace
