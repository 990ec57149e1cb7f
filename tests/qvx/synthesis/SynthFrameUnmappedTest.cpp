#include "synthesis/SynthFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "framework/Connexion.h"
#include "grelm/random.h"
#include "synthesis/Module_Synthese.h"
#include "synthesis/SynthDecodeContext.h"

namespace {

constexpr int kL = 1024;
constexpr int kN = 1024;

// A connected module past its first frame, with forced randomisation, the
// run's compensation tables, a frame to decode and an input carrying a
// cut-off and frequencies.
struct UnmappedRig {
    UnmappedRig() : globals(0, nullptr)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = 1;
        globals.buildWindowSet(0, kL, kL);
        globals.windowsBuilt[0].markBuilt();
        // Randomised phases whatever the input says, as "-rnd_force" asks.
        globals.parametres.rndForce = true;
        module = std::make_unique<Module_Synthese>(&globals, 0);
        input.reset(new_connexion(kN + 2, 0x400, true, DataFrame::Allocator{}));
        input->mSampleRate = 44100;
        module->connect(input.get());
        module->initVUFCompensation("hanning", kN);
        frame = std::make_unique<SynthFrame>(module.get(), kL, kL, kN, 44100, DataFrame::Allocator{});
        input->mFreq.resize(kN / 2 + 1);
        input->mVuf = 2000;
        frame->mVuf = 2000;
        phase.resize(kN / 2 + 1);
        tmp.resize(kN / 2 + 1);
    }
    // What the module hands a decoding past its first frame.
    SynthDecodeContext pastFirstFrame()
    {
        SynthDecodeContext ctx = module->decodeContext();
        ctx.firstFrame = false;
        return ctx;
    }
    Globals globals;
    std::unique_ptr<Module_Synthese> module;
    std::unique_ptr<DataFrame> input;
    std::unique_ptr<SynthFrame> frame;
    SynthFrame::FloatVector phase, tmp;
};

} // namespace

TEST(SynthFrameUnmappedTest, FrameWithoutCutOffPassesUnchanged)
{
    UnmappedRig rig;
    SynthFrame& f = *rig.frame;
    f.mVuf = -1;
    for (int k = 0; k < f.mAmp.size(); ++k) {
        f.mAmp[k] = 1.f + k;
        rig.phase[k] = 0.01f * k;
    }
    auto const before = rig.module->randomSource().state;
    SynthDecodeContext ctx = rig.pastFirstFrame();
    auto const& out = f.post_process_unmapped_phases(ctx, *rig.input, rig.phase, rig.tmp, ctx.outPhase);
    EXPECT_EQ(&out, &rig.phase);
    for (int k = 0; k < f.mAmp.size(); ++k)
        ASSERT_EQ(f.mAmp[k], 1.f + k);
    EXPECT_EQ(rig.module->randomSource().state, before);
}

// One region per rise and fall of the amplitudes; noise regions (flagged
// amplitude above half) take their amount from the ramp, the others the
// sinusoid amount; gains[i] = 1 + i shows the row each region used.
TEST(SynthFrameUnmappedTest, RegionAmountsFollowTheRampAndTheirGainsTheRow)
{
    struct Case {
        char const* name;
        std::vector<float> amps;
        std::vector<unsigned char> flags;
        int lo, hi;
        float sinAlpha;
        std::vector<float> gains; // expected, per bin
        int draws;
    } const cases[] = {
        {"centre at lo: the voiced amount", {1, 2, 3, 4, 3, 2, 1, 0.5f}, {1, 1, 1, 1, 1, 1, 1, 1}, 4, 8, 0,
         {31, 31, 31, 31, 31, 31, 31, 31}, 1},
        {"centre at hi: amount 1", {1, 2, 3, 4, 3, 2, 1, 0.5f}, {1, 1, 1, 1, 1, 1, 1, 1}, 1, 4, 0,
         {101, 101, 101, 101, 101, 101, 101, 101}, 1},
        {"between: the ramp from 0.5", {1, 2, 3, 4, 3, 2, 1, 0.5f}, {1, 1, 1, 1, 1, 1, 1, 1}, 2, 6, 0,
         {76, 76, 76, 76, 76, 76, 76, 76}, 1},
        {"sinusoids untouched at amount 0", {1, 2, 3, 4, 3, 2, 1, 0.5f}, {0, 0, 0, 0, 0, 0, 0, 0}, 2, 6, 0,
         {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"half flagged is a sinusoid", {1, 1, 1, 1}, {1, 1, 0, 0}, 0, 2, 0.2f, {21, 21, 21, 21}, 1},
        {"two peaks, two regions", {1, 3, 1, 2, 1}, {1, 1, 1, 0, 0}, 2, 6, 0, {31, 31, 31, 1, 1}, 1},
    };
    for (Case const& c : cases) {
        UnmappedRig rig;
        SynthFrame& f = *rig.frame;
        Module_Synthese& m = *rig.module;
        int const n = c.amps.size();
        for (int k = 0; k < n; ++k)
            f.mAmp[k] = c.amps[k];
        SynthFrame::FloatVector phase(n, 0.5f), tmp(n, 0.f), out, pred, prev(n, 0.f), gains(101, 0.f);
        for (int i = 0; i < 101; ++i)
            gains[i] = 1.f + i;
        grelm::Container::GrelmVector<unsigned char> flags;
        for (unsigned char b : c.flags)
            flags.push_back(b);
        auto const before = m.randomSource().state;
        f.randomize_phase_in_amppha_frame(phase, tmp, f.mAmp, out, pred, c.lo, 0.5f, c.sinAlpha, 0.3f, c.hi, prev,
                                          rig.input->mFreq, gains, flags, 256.f, false);
        grelm::random::rand48 expected;
        expected.state = before;
        for (int d = 0; d < c.draws; ++d)
            expected();
        EXPECT_EQ(m.randomSource().state, expected.state) << c.name;
        ASSERT_EQ(out.size(), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_FLOAT_EQ(f.mAmp[k], c.amps[k] * c.gains[k]) << c.name << " bin " << k;
            if (c.gains[k] == 1.f) {
                EXPECT_EQ(out[k], phase[k]) << c.name << " bin " << k;
            }
        }
    }
}

// The overlap factor is the window over the cut-off gap, at most twice the
// window; between two columns the gains are interpolated, beyond the fitted
// ones the last column is scaled to the factor's full-randomisation gain.
TEST(SynthFrameUnmappedTest, GainsFollowTheOverlapFactor)
{
    struct Case {
        double gap;
        int column, second; // second < 0: no interpolation
        int full;           // >= 0: rescaled to this factor's full gain
    } const cases[] = {
        {256.0, 1, -1, -1}, // overlap 4
        {kL / 6.0, 1, 2, -1}, // overlap 6: halfway between 4 and 8
        {16.0, 4, -1, 5},     // overlap 64
        {0.0, 4, -1, 9},      // frames that do not advance: 2W = 2048, beyond the last factor
    };
    for (Case const& c : cases) {
        UnmappedRig rig;
        Module_Synthese& m = *rig.module;
        Globals const& g = rig.globals;
        SynthDecodeContext ctx = rig.pastFirstFrame();
        ctx.vufGap = c.gap;
        rig.frame->post_process_unmapped_phases(ctx, *rig.input, rig.phase, rig.tmp, ctx.outPhase);
        auto const& gains = m.phaseRandomizer().gains();
        ASSERT_EQ(gains.size(), 101) << c.gap;
        for (int r : {0, 50, 100}) {
            float expected = g.mVUFCompTable(r, c.column);
            if (c.second >= 0)
                expected = (expected + g.mVUFCompTable(r, c.second)) / 2;
            if (c.full >= 0)
                expected *= g.mvVUFCompFullGains[c.full] / g.mVUFCompTable(100, 4);
            EXPECT_NEAR(gains[r], expected, 1e-5 * expected) << c.gap << " row " << r;
        }
    }
}
