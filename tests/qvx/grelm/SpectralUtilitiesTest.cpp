/*
 * Tests spectral helpers. envMeanLevel gives the mean level of an envelope under several modes,
 * with or without equal-loudness power weights, from either log or linear amplitudes.
 * filterFreqLim and filterFreq move a state y towards x and write to out. The file also covers
 * getPrewarpedVufPosition and decodePhaseNewPC, which copies a vector into an owned vector or into
 * a strided slice.
 */
#include "grelm/SpectralUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"
#include "grelm/VectorSlice.h"

namespace {

using grelm::Container::GrelmVector;
using grelm::Container::GrelmVectorDC;
using grelm_test::vec;

// Eight log amplitudes; the linear envelope is exp of each, so the log and linear calls must give
// the same level.
std::vector<float> const kEnvelope = {-1.0f, 0.5f, 2.0f, 0.25f, -0.75f, 1.5f, 0.0f, -2.0f};

EqualLoudness<float> powerWeights()
{
    EqualLoudness<float> w;
    w.mPowWeights = vec<float>({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    return w;
}

TEST(SpectralUtilities, MeanLevelOfAnEnvelope)
{
    // computed in double precision with numpy
    double const expected[] = {1.708431403770857, 1.153957128481729, 0.2857142857142857};
    EqualLoudness<float> const w = powerWeights();
    GrelmVectorDC<float> logEnv(8), linEnv(8);
    for (int i = 0; i < 8; ++i) {
        logEnv[i] = kEnvelope[static_cast<std::size_t>(i)];
        linEnv[i] = std::exp(logEnv[i]);
    }
    for (int mode = 0; mode < 3; ++mode) {
        auto const m = static_cast<MeanEnv_Mode_E>(mode);
        EXPECT_NEAR(envMeanLevel(logEnv, w, m, true), expected[mode], 1e-5) << mode;
        EXPECT_NEAR(envMeanLevel(linEnv, w, m, false), expected[mode], 1e-5) << mode;
        grelm::Container::VectorRange<float> view(logEnv.data(), 8);
        EXPECT_NEAR(envMeanLevel(view, w, m, true), expected[mode], 1e-5) << mode;
    }
    // MeanEnv_Dynamic, not one of the three modes looped over, gives 0.
    EXPECT_EQ(envMeanLevel(logEnv, w, MeanEnv_Dynamic, true), 0.0f);

    EqualLoudness<float> const none;
    // With no weights, log values 0, 1, 1, 0 give 4/6 in the log-amplitude mode. An all-zero
    // envelope gives 0 in the energy mode when read as log values, but half the log of cEnvMin
    // when read as linear ones.
    EXPECT_NEAR(envMeanLevel(vec<float>({0, 1, 1, 0}), none, MeanEnv_LogAmp, true), 4.0 / 6.0, 1e-6);
    EXPECT_EQ(envMeanLevel(vec<float>({0, 0}), none, MeanEnv_Energy, true), 0.0f);
    EXPECT_FLOAT_EQ(envMeanLevel(vec<float>({0, 0}), none, MeanEnv_Energy, false), 0.5f * std::log(cEnvMin));
    // mode 0 sums over the weights: no weights, no energy
    EXPECT_FLOAT_EQ(envMeanLevel(logEnv, none, MeanEnv_Loudness, true), 0.5f * std::log(cEnvMin));
}

TEST(SpectralUtilities, FrequencyFollowers)
{
    // y moves towards x by at most limit, with no bound for a negative limit, and out gets that
    // move times the last argument. With x 3 and y 1, limit 0.5 moves y to 1.5 and sets out to 0.5
    // × 2 = 1; limits -1 and 5 move the full 2 and set out to 4; limit 0 moves nothing.
    struct Case {
        float limit;
        float y, out;
    } const cases[] = {{0.5f, 1.5f, 1.0f}, {-1.0f, 3.0f, 4.0f}, {5.0f, 3.0f, 4.0f}, {0.0f, 1.0f, 0.0f}};
    for (Case const& c : cases) {
        GrelmVector<float> x = vec<float>({3}), y = vec<float>({1});
        GrelmVectorDC<float> out(1, 0.0f);
        filterFreqLim(x, y, c.limit, 2.0, out);
        EXPECT_EQ(y[0], c.y) << c.limit;
        EXPECT_EQ(out[0], c.out) << c.limit;
    }
    GrelmVector<float> x = vec<float>({3, 1}), y = vec<float>({1, 2});
    GrelmVectorDC<float> out(2, 1.0f);
    filterFreq(x, y, 0.5, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 0.5f);
    // With an empty output neither follower changes y, so y[0] is still 1 after both calls.
    GrelmVectorDC<float> none;
    filterFreq(x, y, 0.5, none);
    filterFreqLim(x, y, 1.0f, 0.5, none);
    EXPECT_EQ(y[0], 1.0f);
}

TEST(SpectralUtilities, PrewarpedLimitAndPhaseCopies)
{
    // With the flag false the third argument comes back as given; with it true the same 2 and 2500
    // turn 4000 into 2500 and 8000 into 4000.
    EXPECT_EQ(getPrewarpedVufPosition(true, 2, 4000, 2500), 2500.0f);
    EXPECT_EQ(getPrewarpedVufPosition(true, 2, 8000, 2500), 4000.0f);
    EXPECT_EQ(getPrewarpedVufPosition(false, 2, 8000, 2500), 8000.0f);

    GrelmVector<float> in = vec<float>({0.5f, -1, 2}, true);
    GrelmVectorDC<float> owned;
    decodePhaseNewPC(in, owned);
    EXPECT_EQ(owned.size(), 3);
    EXPECT_TRUE(owned.isColumn());
    EXPECT_EQ(owned[2], 2.0f);
    float storage[4] = {9, 9, 9, 9};
    // The slice steps two floats at a time, so the copy lands on storage[0] and storage[2], leaves
    // storage[1] at 9, and takes the column orientation of the input.
    grelm::Container::VectorSlice<float> slice(storage, 2, 2);
    decodePhaseNewPC(in, slice);
    EXPECT_EQ(storage[0], 0.5f);
    EXPECT_EQ(storage[2], -1.0f);
    EXPECT_EQ(storage[1], 9.0f);
    EXPECT_TRUE(slice.isColumn());
}

} // namespace
