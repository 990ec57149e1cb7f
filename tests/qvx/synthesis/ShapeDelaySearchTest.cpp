#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "grelm/QVXError.h"
#include "ShapeRig.h"
#include "synthesis/ShapeDelayChoice.h"

namespace {

using Cplx = SynthFrame::Cplx;
using FloatVector = Module_Synthese::FloatVector;

} // namespace

TEST(ShapeDelaySearchTest, PartialsLagTheSynthesisByTheFoundDelay)
{
    struct Case {
        int S;
        double tolerance;
    } const cases[] = {{1, 0.1}, {2, 0.05}, {4, 0.05}};
    for (Case const& c : cases)
        for (double delta : {-3.3, 0.0, 2.25}) {
            qvx_test::ShapeRig rig(c.S);
            rig.harmonics(8, 300, delta);
            double const nominal = 1.0;
            ASSERT_TRUE(rig.search(nominal)) << c.S << " " << delta;
            EXPECT_NEAR(rig.record().mDelay, nominal - delta, c.tolerance) << c.S << " " << delta;
        }
}

TEST(ShapeDelaySearchTest, CrossSpectrumFindsTheSameDelay)
{
    for (int S : {1, 2})
        for (double delta : {-3.3, 2.25}) {
            qvx_test::ShapeRig rig(S, 1024, 0);
            rig.harmonics(8, 300, delta);
            // The previous sinusoid spectrum carries the synthesis phases.
            rig.frame->mInfoCount = 1;
            auto& last = rig.memories().lastSinSpectrum;
            last.resize(301);
            for (int n = 0; n <= 300; ++n) {
                float const a = rig.delaySearch().lastSinAmp()[n];
                last[n] = Cplx(a * std::cos(rig.phaseWork()[n]), a * std::sin(rig.phaseWork()[n]));
            }
            ASSERT_TRUE(rig.search(1.0)) << S << " " << delta;
            EXPECT_NEAR(rig.record().mDelay, 1.0 - delta, 0.1) << S << " " << delta;
        }
}

TEST(ShapeDelaySearchTest, RecordStatesOfTheSearch)
{
    qvx_test::ShapeRig rig(2);
    ShapeDelayInfo& info = rig.record();
    rig.harmonics(8, 300, 1.5);

    // Without the search flag: the record starts and the magnitudes are taken.
    info.clearFlags();
    EXPECT_FALSE(rig.searchAgain(37.0, false, false));
    EXPECT_TRUE(info.mValid);
    EXPECT_FALSE(info.mFound);
    EXPECT_DOUBLE_EQ(info.mDelay, 37.0);
    ASSERT_EQ(rig.delaySearch().currentSinAmp().size(), 301);
    EXPECT_FLOAT_EQ(rig.delaySearch().currentSinAmp()[16], 0.5f);

    // A record still valid refuses a second search.
    std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { rig.searchAgain(37.0); });
    EXPECT_NE(text.find("should not be called with a valid mShapeDelayInfo"), std::string::npos) << text;

    // Nothing of the previous frame left: no delay, the nominal displacement stays.
    rig.forgetLastSinusoids();
    EXPECT_FALSE(rig.search(37.0));
    EXPECT_FALSE(info.mFound);
    EXPECT_FALSE(info.mSkipped);
    EXPECT_DOUBLE_EQ(info.mDelay, 37.0);

    // No previous magnitudes at all: skipped.
    rig.delaySearch().lastSinAmp().resize(1);
    EXPECT_FALSE(rig.search(37.0));
    EXPECT_TRUE(info.mSkipped);
}

TEST(ShapeDelaySearchTest, SecondCandidateJitterAndTransients)
{
    qvx_test::ShapeRig rig(2);
    ShapeDelaySearch& search = rig.delaySearch();
    ShapeDelayInfo& info = rig.record();
    // A period of 32 samples puts equally good positions a period apart.
    rig.harmonics(32, 300, 0.0);
    ShapeDelaySearch::Params params = search.params();
    params.interpCorrThreshold = 0.5f;
    search.setParams(params);
    ASSERT_TRUE(rig.search(16.0));
    ASSERT_TRUE(info.mHasAlt);
    EXPECT_GT(info.mAltWeight, 0.0);
    EXPECT_LE(info.mAltWeight, 0.5 + 1e-9);
    EXPECT_NEAR(std::fabs(info.mDelay - info.mAltDelay), 32.0, 0.1);
    double const delay = info.mDelay, alt = info.mAltDelay;

    // A transient frame keeps one candidate.
    ASSERT_TRUE(rig.search(16.0, true));
    EXPECT_FALSE(info.mHasAlt);

    // The jitter moves both candidates by the same draw, at most 1 ms.
    search.jitter().mText = "1";
    grelm::Container::GrelmVectorDC<double> slots;
    ASSERT_TRUE(search.jitter().init_nosc_from_local(slots, 0, 0.f));
    ASSERT_TRUE(rig.search(16.0));
    ASSERT_TRUE(info.mHasAlt);
    double const moved = info.mDelay - delay;
    EXPECT_NE(moved, 0.0);
    EXPECT_LE(std::fabs(moved), 16.0);
    EXPECT_NEAR(info.mAltDelay - alt, moved, 1e-9);
}

TEST(ShapeDelaySearchTest, ChoiceOfThePosition)
{
    // R with values at given positions, flat weighting unless given.
    int const M = 64, C = 10, K = 9, W = 256;
    struct Case {
        char const* name;
        long long p;
        std::vector<std::pair<int, float>> peaks;
        int primary;
        bool hasAlt;
    } const cases[] = {
        {"p <= 0 takes the global maximum", 0, {{3, 1.f}, {40, 2.f}, {60, 1.9f}}, 40, false},
        {"A and C tie: A", 4, {{2, 1.f}, {7, 1.f}}, 2, true},
        {"C and B tie: C", 4, {{7, 1.f}, {60, 1.f}}, 7, true},
        {"B alone", 4, {{60, 1.f}}, 60, false},
        {"p > C: no stretch C", 12, {{9, 0.5f}, {11, 3.f}}, 9, false},
    };
    for (Case const& c : cases) {
        std::vector<float> R(M, 0.f);
        for (auto [i, v] : c.peaks)
            R[i] = v;
        FloatVector q(M, 1.f);
        ShapeDelayChoice const choice = chooseShapeDelay(R.data(), M, q, c.p, C, K, W, false, 0.9f);
        EXPECT_EQ(choice.primary, c.primary) << c.name;
        EXPECT_EQ(choice.hasAlt, c.hasAlt) << c.name;
    }
}

TEST(ShapeDelaySearchTest, DisplacementsBeyondTheWeightingScoreNothing)
{
    // Displacements of most of a frame: stretch B's weighting index n - p
    // falls outside the weighting for its first positions; they score 0.
    int const M = 128, C = 20, K = 19, W = 512;
    std::vector<float> R(M, 0.f);
    R[M - 3] = 5.f;
    R[5] = 1.f;
    FloatVector q(M, 0.f);
    for (int i = 0; i < M; ++i)
        q[i] = 1.f;
    long long const p = M - 10;
    ShapeDelayChoice const choice = chooseShapeDelay(R.data(), M, q, p, C, K, W, false, 0.9f);
    EXPECT_EQ(choice.primary, M - 3);
    // All of stretch B beyond the weighting (and A's first positions): B
    // scores 0 instead of failing, and A wins.
    ShapeDelayChoice const past = chooseShapeDelay(R.data(), M, q, M + 2, C, K, W, false, 0.9f);
    EXPECT_EQ(past.primary, 5);
    EXPECT_FALSE(past.hasAlt);
    // Nothing scored anywhere: no position at all.
    ShapeDelayChoice const none = chooseShapeDelay(R.data(), M, q, 3 * M, C, K, W, false, 0.9f);
    EXPECT_EQ(none.primary, -1);
}

TEST(ShapeDelaySearchTest, PeakRefinement)
{
    std::vector<float> const parabola = {0.f, 3.f, 4.f, 3.5f, 0.f};
    EXPECT_NEAR(refineShapePeak(parabola.data(), 5, 2), 2 + (3.5 - 3.0) / (2 * (8.0 - 6.5)), 1e-12);
    std::vector<float> const flat = {0.f, 4.f, 4.f, 4.f, 0.f};
    EXPECT_DOUBLE_EQ(refineShapePeak(flat.data(), 5, 2), 2.0);
    // Neighbours wrap around the circle.
    std::vector<float> const edge = {4.f, 3.f, 0.f, 0.f, 3.f};
    EXPECT_DOUBLE_EQ(refineShapePeak(edge.data(), 5, 0), 0.0);
}
