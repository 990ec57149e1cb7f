#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShapeRig.h"
#include "grelm/QVXError.h"
#include "synthesis/MoveTransients.h"

namespace {

using FloatVector = Module_Synthese::FloatVector;
using Flags = grelm::Container::GrelmVectorDC<grelm::grelm_indices::BoolEl>;
using IntList = grelm::Container::GrelmVectorDC<int>;

constexpr double kTwoPi = 6.283185307179586;

float wrapped(double x) { return static_cast<float>(x - kTwoPi * std::round(x / kTwoPi)); }

// Phases equal up to a whole turn.
void expectPhase(float got, double want, double tolerance, int bin)
{
    EXPECT_NEAR(wrapped(got - want), 0.0, tolerance) << "bin " << bin;
}

Flags flagsAt(int size, std::vector<int> const& bins)
{
    Flags f;
    f.resize(size);
    for (int i = 0; i < size; ++i)
        f[i] = false;
    for (int b : bins)
        f[b] = true;
    return f;
}

} // namespace

TEST(ShapeInvarianceTest, TransientBinsMoveBackByTheDelay)
{
    struct Case {
        char const* name;
        std::vector<int> flagged;
        std::vector<int> offsets;
    } const cases[] = {
        {"no flags", {}, {}},
        {"bin index alone", {1, 3}, {}},
        {"with bin offsets", {1, 3}, {0, 2, 0, -1, 0}},
    };
    float const perBin = static_cast<float>(kTwoPi / 16), delay = 5.5f;
    for (Case const& c : cases) {
        FloatVector phase(5);
        for (int i = 0; i < 5; ++i)
            phase[i] = 0.5f * i;
        Flags const flags = c.flagged.empty() ? Flags{} : flagsAt(5, c.flagged);
        IntList offsets;
        for (int o : c.offsets)
            offsets.push_back(o);
        moveTransients(phase, flags, offsets, perBin, delay);
        for (int i = 0; i < 5; ++i) {
            bool const moved = !flags.empty() && flags[i];
            double const bin = offsets.empty() ? i : i + offsets[i];
            double const want = moved ? wrapped(0.5 * i - delay * perBin * bin) : 0.5 * i;
            EXPECT_NEAR(phase[i], want, 1e-6) << c.name << " " << i;
            EXPECT_LE(std::fabs(phase[i]), 3.1415927f) << c.name << " " << i;
        }
    }
}

TEST(ShapeInvarianceTest, FoundDelayRestartsTheTracksFromTheAnalysisPhases)
{
    qvx_test::ShapeRig rig(2);
    double const delta = 2.25, nominal = 7.0;
    rig.harmonics(8, 300, delta);
    std::vector<float> synthesis(rig.phaseWork().begin(), rig.phaseWork().end());
    double const hop = rig.prepare(nominal);

    ShapeDelayInfo const& info = rig.record();
    ASSERT_TRUE(info.mFound);
    EXPECT_DOUBLE_EQ(hop, info.mDelay);
    EXPECT_NEAR(hop, nominal - delta, 0.05);
    // Decoded from the analysis phases with the delay, the partials continue
    // the previous synthesis phases by the nominal displacement.
    for (int b = 8; b < 300; b += 8)
        expectPhase(rig.phaseWork()[b], synthesis[b] + kTwoPi * b / rig.N * nominal, 0.05, b);
    // The running phases become the analysis phases.
    for (int b = 0; b < 40; ++b)
        EXPECT_EQ(rig.memories().lastSinPhase[b], rig.frame->mPha[b]) << b;
    // What the next search compares against.
    EXPECT_EQ(rig.memories().lastSinBin, 300);
    EXPECT_EQ(rig.memories().lastSinSpectrum.size(), 301);
    ASSERT_EQ(rig.delaySearch().lastSinAmp().size(), 301);
    EXPECT_FLOAT_EQ(rig.delaySearch().lastSinAmp()[16], 0.5f);
}

TEST(ShapeInvarianceTest, WithoutDelayTheTracksContinue)
{
    qvx_test::ShapeRig rig(1);
    rig.harmonics(8, 300, 0.0);
    rig.forgetLastSinusoids();
    std::vector<float> const track(rig.phaseWork().begin(), rig.phaseWork().end());
    rig.memories().lastSinBin = 100;
    rig.memories().lastSinPhase.resize(rig.N / 2 + 1);
    for (float& v : rig.memories().lastSinPhase)
        v = 0.25f;
    double const nominal = 5.0;
    EXPECT_DOUBLE_EQ(rig.prepare(nominal), nominal);
    EXPECT_FALSE(rig.record().mFound);
    // Bins up to the previous cut-off continue their track; the bins that
    // the cut-off newly reaches start from the running phases.
    for (int b : {8, 16, 99, 100, 150, 300}) {
        double const start = b < 100 ? track[b] : 0.25;
        expectPhase(rig.phaseWork()[b], start + kTwoPi * b / rig.N * nominal, 1e-4, b);
    }
}

// The shape frame decodes with the time step of the frame it decodes: its
// Nyquist bin turns by pi per sample of difference between the decoding step
// (here the nominal step, no delay being found) and that time step.
TEST(ShapeInvarianceTest, TheNyquistBinFollowsTheFramesTimeStep)
{
    struct Case {
        double timeStep;
        float nyquist;
    } const cases[] = {{5.0, 0.f}, {4.0, 3.1415927f}, {3.0, 0.f}};
    for (Case const& c : cases) {
        qvx_test::ShapeRig rig(1);
            rig.harmonics(8, 300, 0.0);
        // Nothing to compare against: no delay is found.
        rig.forgetLastSinusoids();
        int const nyquist = rig.N / 2;
        rig.phaseWork()[nyquist] = 0.f;
        rig.frame->mHop2 = c.timeStep;
        EXPECT_DOUBLE_EQ(rig.prepare(5.0), 5.0);
        ASSERT_FALSE(rig.record().mFound);
        EXPECT_EQ(rig.phaseWork()[nyquist], c.nyquist) << c.timeStep;
    }
}

TEST(ShapeInvarianceTest, TransientFrames)
{
    // With a delay, only the flagged bins move back, wrapped.
    {
        qvx_test::ShapeRig rig(2);
            rig.harmonics(8, 300, 1.0);
        DataFrameAna& f = *rig.frame;
        f.mBinMask = flagsAt(rig.N / 2 + 1, {16, 17});
        std::vector<float> const header(f.mEnvA.begin(), f.mEnvA.end());
        double const delay = rig.prepare(3.0, true);
        ASSERT_TRUE(rig.record().mFound);
        EXPECT_FALSE(rig.record().mHasAlt);
        for (int b : {15, 16, 17, 18}) {
            bool const moved = b == 16 || b == 17;
            double const want = moved ? header[b] - b * delay * kTwoPi / rig.N : header[b];
            expectPhase(f.mEnvA[b], want, 1e-5, b);
            expectPhase(f.mPha[b], want, 1e-5, b);
            EXPECT_LE(std::fabs(f.mEnvA[b]), 3.1415927f);
        }
    }
    // Without a delay: a strong transient flags the whole frame; the
    // transient strength must be there.
    struct Case {
        std::vector<float> specInfo;
        bool allFlagged;
        char const* error;
    } const cases[] = {
        {{0.f, 0.f, 0.95f, 0.f}, true, nullptr},
        {{0.f, 0.f, 0.5f, 0.f}, false, nullptr},
        {{0.f, 0.f, 0.95f}, false, "mSpecInfo not present for transient frame"},
    };
    for (Case const& c : cases) {
        qvx_test::ShapeRig rig(1);
            rig.harmonics(8, 300, 0.0);
        rig.forgetLastSinusoids();
        DataFrameAna& f = *rig.frame;
        f.mBinMask = flagsAt(rig.N / 2 + 1, {16});
        f.mInfoValues.clear();
        for (float v : c.specInfo)
            f.mInfoValues.push_back(v);
        if (c.error) {
            std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { rig.prepare(3.0, true); });
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
            continue;
        }
        rig.prepare(3.0, true);
        int flagged = 0;
        for (int i = 0; i < f.mBinMask.size(); ++i)
            flagged += f.mBinMask[i] ? 1 : 0;
        EXPECT_EQ(flagged, c.allFlagged ? f.mBinMask.size() : 1);
    }
}

TEST(ShapeInvarianceTest, KeptSpectraAndTracksAtTheEdges)
{
    // No sinusoid below the cut-off: nothing kept, so the next search is skipped.
    {
        qvx_test::ShapeRig rig(1);
            rig.harmonics(8, 300, 0.0);
        rig.frame->mVuf = 0.0;
        rig.prepare(3.0);
        EXPECT_EQ(rig.memories().lastSinBin, 0);
        EXPECT_TRUE(rig.memories().lastSinSpectrum.empty());
        EXPECT_TRUE(rig.delaySearch().lastSinAmp().empty());
        EXPECT_FALSE(rig.search(3.0));
        EXPECT_TRUE(rig.record().mSkipped);
    }
    // A frame without decoded frequencies leaves no tracks, nor the one
    // that a frame with a delay left for a second candidate.
    {
        qvx_test::ShapeRig rig(2);
        rig.harmonics(8, 300, 2.25);
        rig.prepare(7.0);
        ASSERT_TRUE(rig.record().mFound);
        ASSERT_FALSE(rig.shape.altPhase().empty());
        rig.frame->mEnvB.clear();
        rig.prepare(3.0);
        EXPECT_TRUE(rig.phaseWork().empty());
        EXPECT_TRUE(rig.shape.altPhase().empty());
    }
}

TEST(ShapeInvarianceTest, ChannelsAdoptThePublishedRecord)
{
    qvx_test::ShapeRig rig(2);
    rig.harmonics(8, 300, 2.25);
    ShapeDelayInfo published;
    published.mDelay = 12.5;
    published.mValid = true;
    published.mFound = true;
    rig.globals.shapeInvState = published;
    EXPECT_DOUBLE_EQ(rig.prepare(7.0), 12.5);
    EXPECT_TRUE(rig.record().mValid);
    // Its analysis phases advanced by the adopted delay.
    DataFrameAna const& f = *rig.frame;
    for (int b = 8; b < 300; b += 40)
        expectPhase(rig.phaseWork()[b], f.mEnvA[b] + kTwoPi * b / rig.N * 12.5, 1e-4, b);

    // Nothing published: the channel searches itself.
    rig.globals.shapeInvState = ShapeDelayInfo{};
    rig.harmonics(8, 300, 2.25);
    EXPECT_NEAR(rig.prepare(7.0), 7.0 - 2.25, 0.05);
}
