/*
 * Drives the spectral mixers built by new_spadd, new_spmul and new_cross on two hand-filled input
 * frames, then checks their outputs, refusals, coefficient sources and allocations. For each case
 * the fixture's mixer() builds a fresh mixer and wires it to in1, in2 and a new output connexion;
 * a test fills the inputs with polar() and calls run(true). globals.parametres is shared state,
 * and mixerType and mixParam must be set before mixer() is called because the factory receives
 * them. The last tests build real patches with add_patch and a frame-counting source to check
 * mixing frame by frame.
 */
#include "framework/Module_Mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "TestEnvironment.h"
#include "ThrownMessage.h"
#include "framework/CodeE.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "framework/Patches.h"
#include "framework/SPAdd.h"
#include "framework/SPCross.h"
#include "framework/SPMul.h"

namespace {

using testing::HasSubstr;
using testing_support::thrownMessage;

constexpr int kSize = 18; // N = 16: 9 bins

using Factory = Module_Mixer* (*)(Globals*, char const*, Parametres*, int);

// Holds the Globals, the two inputs and the current mixer; gtest makes a new fixture for each
// test, so parameters set in one test do not carry into the next.
class MixersTest : public testing::Test {
protected:
    // Loaded once for the suite, before any fixture exists; the tests compare thrown and printed
    // text with LookupMessage results.
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }

    MixersTest() : globals(0, nullptr)
    {
        // Both inputs start at 16000 Hz with writer type 256; MultiplicationKinds changes in2's
        // writer type case by case.
        for (auto* f : {&in1, &in2}) {
            f->mSampleRate = 16000;
            f->mWriterType = 256;
        }
    }

    // A mixer of the given kind joined to in1 and in2 as add_patch joins it.
    Module_Mixer& mixer(int type, Factory factory, char const* coefficients = nullptr)
    {
        // The type goes into the parameters before the factory runs, since the factory is handed
        // &globals.parametres. Resetting made destroys the mixer from the previous call, so a
        // reference returned earlier must not be used after another call.
        globals.parametres.mixerType = type;
        made.reset(factory(&globals, coefficients, &globals.parametres, 0));
        made->mInput = &in1;
        made->mInput2 = &in2;
        // The output holds kSize values and names the mixer as its writer, as a joined patch
        // would.
        made->mOutput = new_connexion(kSize, 0, true, DataFrame::Allocator());
        made->mOutput->mWriter = made.get();
        return *made;
    }

    // Amplitude/phase pairs with the given code.
    static void polar(DataFrame& f, int code, float scale, float phase)
    {
        // Bin i gets amplitude scale*(i+1) and phase phase*(i+1); with scale 1 and phase 0.3, bin
        // 2 holds 3 and 0.9.
        f.mCode = code;
        f.resize(kSize, false);
        for (int i = 0; i < 9; ++i) {
            f.mAmp[i] = scale * (i + 1);
            f.mPha[i] = phase * (i + 1);
        }
        // Only the two frequency representations carry mFreq; bin i gets 1000*i + scale, so bin 4
        // of a scale-2 frame is 4002.
        if (code == eLINAMPFREQ || code == eLINAMPFREQPS) {
            f.mFreq.resize(9);
            for (int i = 0; i < 9; ++i)
                f.mFreq[i] = 1000.0f * i + scale;
        }
    }

    Globals globals;
    DataFrame in1{kSize, eLINAMPPHASE, true, DataFrame::Allocator()};
    DataFrame in2{kSize, eLINAMPPHASE, true, DataFrame::Allocator()};
    // Owns the mixer from the last mixer() call.
    std::unique_ptr<Module_Mixer> made;
};

TEST_F(MixersTest, AdditionOfPolarSpectraEqualsTheWeightedPackedSum)
{
    // The two weights: the expected output is 0.75 * in1 - 2 * in2 in the packed layout.
    globals.parametres.mixParam[0] = 0.75f;
    globals.parametres.mixParam[1] = -2.0f;
    Module_Mixer& m = mixer(769, new_spadd);
    polar(in1, eLINAMPPHASE, 1.0f, 0.3f);
    polar(in2, eLINAMPPHASE, 0.5f, -0.7f);
    // The packed spectrum of a polar one: DC and Nyquist real parts, then (re, im) of bins 1 to 7.
    auto packed = [](float scale, float phase) {
        // Sixteen values: x[0] is bin 0 (amplitude scale, phase times 1), and x[1] is the real
        // part of bin 8, whose amplitude is 9*scale.
        std::vector<double> x(16);
        x[0] = scale * std::cos(phase);
        x[1] = 9 * scale * std::cos(9 * phase);
        for (int k = 1; k < 8; ++k) {
            x[2 * k] = (k + 1) * scale * std::cos((k + 1) * phase);
            x[2 * k + 1] = (k + 1) * scale * std::sin((k + 1) * phase);
        }
        return x;
    };
    auto const x1 = packed(1.0f, 0.3f);
    auto const x2 = packed(0.5f, -0.7f);
    // Polar inputs are mixed as complex spectra, so the output representation is eCOMPLEX.
    EXPECT_EQ(m.run(true), 0);
    DataFrame const& out = *m.mOutput;
    EXPECT_EQ(out.mCode & eMULTI_REP, eCOMPLEX);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out.mBD[i], 0.75 * x1[i] - 2.0 * x2[i], 1e-5) << i;
}

TEST_F(MixersTest, SilenceAndEndedInputs)
{
    Module_Mixer& m = mixer(769, new_spadd);
    polar(in1, eCOMPLEX, 1.0f, 0.0f);
    polar(in2, eCOMPLEX, 2.0f, 0.0f);
    // A marker that survives only if a silent run leaves the output data untouched.
    m.mOutput->mBD[3] = 42;
    in1.mSilent = in2.mSilent = true;
    EXPECT_EQ(m.run(true), 0);
    EXPECT_TRUE(m.mOutput->mSilent);
    EXPECT_EQ(m.mOutput->mBD[3], 42.0f);

    // With in2 ended, the test expects its data cleared to zero and the output to equal in1 alone.
    in1.mSilent = false;
    m.mAmpConst2 = 1;
    in2.mEndOfData = true;
    EXPECT_EQ(m.run(true), 0);
    EXPECT_FALSE(m.mOutput->mSilent);
    EXPECT_EQ(in2.mBD[2], 0.0f);
    EXPECT_EQ(m.mOutput->mBD[2], in1.mBD[2]);

    // run returns -1 and flags the output as ended only once both inputs have ended.
    in1.mEndOfData = true;
    EXPECT_EQ(m.run(true), -1);
    EXPECT_TRUE(m.mOutput->mEndOfData);
}

TEST_F(MixersTest, MultiplicationKinds)
{
    polar(in1, eLINAMPPHASE, 2.0f, 0.5f);
    polar(in2, eLINAMPPHASE, 3.0f, 0.25f);
    struct Case {
        int type;
        int writer;
        float amp3; // bin 3: amplitudes 8 and 12, phases 2 and 1
        float pha3;
    } const cases[] = {
        {770, 256, 96, 1.5f}, {770, 0x102, 96, 3}, {786, 256, 96, 2}, {802, 256, 8, 1.5f}, {802, 0x200, 8, 3},
    };
    // Expected values: 96 = 8*12, and 8 is in1's amplitude alone. Phase 3 is 2 + 1, 1.5 is their
    // mean, and 2 is in1's phase. For types 770 and 802, in2's writer type changes which phase is
    // expected.
    for (Case const& c : cases) {
        in2.mWriterType = c.writer;
        Module_Mixer& m = mixer(c.type, new_spmul);
        EXPECT_EQ(m.run(true), 0);
        EXPECT_FLOAT_EQ(m.mOutput->mAmp[3], c.amp3) << c.type;
        EXPECT_FLOAT_EQ(m.mOutput->mPha[3], c.pha3) << c.type << " " << c.writer;
    }
    // A complex first input is turned into amplitudes and phases first.
    polar(in1, eCOMPLEX, 0, 0);
    // Bin 1 as (re, im) = (3, 4) has amplitude 5, and in2's bin 1 amplitude is 3*2 = 6, so the
    // product is 30.
    in1.mBD[2] = 3;
    in1.mBD[3] = 4;
    Module_Mixer& m = mixer(770, new_spmul);
    m.run(true);
    EXPECT_EQ(m.mOutput->mCode & eMULTI_REP, eLINAMPPHASE);
    EXPECT_FLOAT_EQ(m.mOutput->mAmp[1], 5 * 6.0f);
}

TEST_F(MixersTest, RepresentationsAMixerRefuses)
{
    struct Case {
        int type;
        Factory factory;
        int code1;
        char const* key;
    } const cases[] = {
        {768, new_cross, eLINAMPPHASE, "mixer:crossneedsampfrequ"},
        {769, new_spadd, eLINAMPFREQ, "mixer:nomuladdwithampfrequ"},
        {770, new_spmul, eLINAMPFREQPS, "mixer:nomuladdwithampfrequ"},
        {769, new_spadd, eSIGNAL, "mixer:badffttype"},
        {771, new_spmul, eLINAMPPHASE, "mixer:badmixer"},
    };
    // in2 gets frequencies only for 768, so each refusal comes from in1's representation alone.
    for (Case const& c : cases) {
        polar(in1, c.code1, 1, 0);
        polar(in2, c.type == 768 ? eLINAMPFREQ : eLINAMPPHASE, 1, 0);
        Module_Mixer& m = mixer(c.type, c.factory);
        // thrownMessage runs the lambda and returns the text it throws, which must contain the
        // catalogue message for the key.
        EXPECT_THAT(thrownMessage([&] { m.run(true); }), HasSubstr(LookupMessage(c.key))) << c.type;
    }
    // amul takes frequencies.
    polar(in1, eLINAMPFREQ, 1, 0);
    EXPECT_EQ(mixer(786, new_spmul).run(true), 0);
}

TEST_F(MixersTest, CrossAmplitudesFollowTheWeightsAndThePowerTerm)
{
    // Amplitudes at bin i are a1 = 2(i+1) and a2 = 8(i+1); the frequencies at bin 4 are 4002 and
    // 4008.
    polar(in1, eLINAMPFREQ, 2.0f, 0.1f);
    polar(in2, eLINAMPFREQ, 8.0f, 0.2f);
    struct Case {
        float c0, c1, c4;
        char const* exponent;
    } const cases[] = {{0, 0, 1, "0.5"}, {0.5f, 0.25f, 0.1f, "1.5"}, {1, 0, 2, "1"}};
    for (Case const& c : cases) {
        // mixParam[0], [1] and [4] weight a1, a2 and the power term; [2] and [3], at 0.5 each,
        // weight the two frequencies.
        float* p = globals.parametres.mixParam;
        p[0] = c.c0;
        p[1] = c.c1;
        p[2] = 0.5f;
        p[3] = 0.5f;
        p[4] = c.c4;
        globals.parametres.crossExponent = c.exponent;
        Module_Mixer& m = mixer(768, new_cross);
        ASSERT_EQ(m.run(true), 0);
        double const e = std::atof(c.exponent);
        for (int i = 0; i < 9; ++i) {
            double const a1 = 2.0 * (i + 1), a2 = 8.0 * (i + 1);
            // The tolerance grows with a2 squared because (a1*a2)^1.5 reaches 46656 at bin 8 (a1 =
            // 18, a2 = 72).
            EXPECT_NEAR(m.mOutput->mAmp[i], c.c0 * a1 + c.c1 * a2 + c.c4 * std::pow(a1 * a2, e), 1e-4 * a2 * a2);
        }
        // 0.5 * 4002 + 0.5 * 4008 = 4005.
        EXPECT_FLOAT_EQ(m.mOutput->mFreq[4], 0.5f * (4002 + 4008));
        EXPECT_EQ(m.mOutput->mCode & eMULTI_REP, eLINAMPFREQ);
    }
    // c0 = c1 = 0, c4 = 1, e = 0.5: the geometric mean.
    globals.parametres.mixParam[0] = globals.parametres.mixParam[1] = 0;
    globals.parametres.mixParam[4] = 1;
    globals.parametres.crossExponent = "";
    Module_Mixer& m = mixer(768, new_cross);
    m.run(true);
    // Bin 2: sqrt(6 * 24) = 12.
    EXPECT_FLOAT_EQ(m.mOutput->mAmp[2], 12.0f);
}

// Offsets of a locked first input, centre at bin 4: flanks 3, 2, 1 and -1, -2, -3.
class CrossLocks : public MixersTest {
protected:
    // Builds a cross mixer on a locked in1 (eLINAMPFREQPS, the offsets above, mask on bins 1, 4
    // and 6) and an unlocked in2; c2 and c3 go to mixParam[2] and [3], the weights the lock tests
    // vary.
    Module_Mixer& locked(float c2, float c3)
    {
        polar(in1, eLINAMPFREQPS, 1.0f, 0.1f);
        polar(in2, eLINAMPFREQ, 1.0f, 0.2f);
        signed char const offsets[9] = {0, 3, 2, 1, 0, -1, -2, -3, 0};
        in1.mSyncOffset.resize(9);
        for (int i = 0; i < 9; ++i)
            in1.mSyncOffset[i] = offsets[i];
        in1.mBinMask.resize(9);
        for (int i : {1, 4, 6})
            in1.mBinMask[i] = true;
        float* p = globals.parametres.mixParam;
        p[2] = c2;
        p[3] = c3;
        Module_Mixer& m = mixer(768, new_cross);
        // What a previous frame left in the output must not survive.
        m.mOutput->mSyncOffset.resize(9);
        // Filling with 9, a value no case expects, exposes any offset the mixer fails to rewrite.
        std::fill(m.mOutput->mSyncOffset.begin(), m.mOutput->mSyncOffset.end(), 9);
        return m;
    }

    std::vector<int> offsets() const
    {
        // Copied into ints for the matchers.
        auto const& s = made->mOutput->mSyncOffset;
        return std::vector<int>(s.begin(), s.end());
    }
};

TEST_F(CrossLocks, DefaultsKeepTheFirstInputsLocks)
{
    Module_Mixer& m = locked(1, 0);
    ASSERT_EQ(m.run(true), 0);
    EXPECT_THAT(offsets(), testing::ElementsAre(0, 3, 2, 1, 0, -1, -2, -3, 0));
    EXPECT_EQ(m.mOutput->mCode & eMULTI_REP, eLINAMPFREQPS);
    // With c2 = 1 the phases come from in1: bin 5 is 0.1 * 6 = 0.6.
    EXPECT_FLOAT_EQ(m.mOutput->mPha[5], 0.6f);
    // Bin 1 holds the weakest masked amplitude.
    EXPECT_FALSE(m.mOutput->mBinMask[1]);
    EXPECT_TRUE(m.mOutput->mBinMask[4]);
}

TEST_F(CrossLocks, HalfDominanceHalvesEachFlank)
{
    // R = 0.85, Q = 0.3: k = 0.5.
    Module_Mixer& m = locked(0.85f, 0.15f);
    ASSERT_EQ(m.run(true), 0);
    // Each three-bin flank loses its outer bin: 3 and -3 become 0, while 2, 1, -1 and -2 stay.
    EXPECT_THAT(offsets(), testing::ElementsAre(0, 0, 2, 1, 0, -1, -2, 0, 0));
}

TEST_F(CrossLocks, NeutralZoneUnlocksEverything)
{
    Module_Mixer& m = locked(0.5f, 0.5f);
    ASSERT_EQ(m.run(true), 0);
    // Equal weights unlock every bin.
    EXPECT_THAT(offsets(), testing::Each(0));
    EXPECT_FLOAT_EQ(m.mOutput->mPha[3], 0.0f);
    EXPECT_FLOAT_EQ(m.mOutput->mPha[0], 0.5f * 0.1f + 0.5f * 0.2f);
}

TEST_F(CrossLocks, FlankOpenAtTheLastBinIsWritten)
{
    Module_Mixer& m = locked(0.85f, 0.15f);
    // Offsets -3 and -4 at bins 7 and 8 leave the last flank running to the final bin; the result
    // must match the half-dominance case, including 0 at bin 8.
    in1.mSyncOffset[7] = -3;
    in1.mSyncOffset[8] = -4;
    ASSERT_EQ(m.run(true), 0);
    EXPECT_THAT(offsets(), testing::ElementsAre(0, 0, 2, 1, 0, -1, -2, 0, 0));
}

TEST_F(CrossLocks, RightFlankWithoutCentreIsFatal)
{
    Module_Mixer& m = locked(1, 0);
    // Offset 1 at bin 4 leaves no 0 between the positive and negative runs, which the mixer
    // reports with mixercross2.
    in1.mSyncOffset[4] = 1;
    EXPECT_THAT(thrownMessage([&] { m.run(true); }), HasSubstr(LookupMessage("mixercross2")));
}

TEST_F(MixersTest, CoefficientFileInterpolatesBetweenLines)
{
    testing_support::TempDir dir;
    // Line one gives coefficients 1, 0 at time 0 and line two gives 0, 1 at time 2. t = 1 falls
    // halfway (0.5, 0.5) and t = 1.5 three quarters of the way (0.25, 0.75); t = -1, before the
    // first line, keeps line one's values.
    std::string const file = qvx_test::writeFile(dir.path() / "add.txt", "0 1 0\n2 0 1\n");
    polar(in1, eCOMPLEX, 1, 0);
    polar(in2, eCOMPLEX, 1, 0);
    Module_Mixer& m = mixer(769, new_spadd, file.c_str());
    struct Case {
        double t;
        float c0, c1;
    } const cases[] = {{-1, 1, 0}, {0, 1, 0}, {1, 0.5f, 0.5f}, {1.5, 0.25f, 0.75f}};
    for (Case const& c : cases) {
        // The mixer reads the time from in1.
        in1.mTime = c.t;
        m.run(true);
        EXPECT_FLOAT_EQ(m.mAmpConst1, c.c0) << c.t;
        EXPECT_FLOAT_EQ(m.mAmpConst2, c.c1) << c.t;
    }
    // A short first line keeps the other coefficients of the parameters.
    globals.parametres.mixParam[4] = 0.125f;
    std::string const cross = qvx_test::writeFile(dir.path() / "cross.txt", "0 0.25 0.5\n");
    Module_Mixer& c = mixer(768, new_cross, cross.c_str());
    // The line's two coefficients fill mAmpConst1 and mAmpConst2, while mCrossFactor keeps
    // mixParam[4] = 0.125.
    EXPECT_FLOAT_EQ(c.mAmpConst1, 0.25f);
    EXPECT_FLOAT_EQ(c.mAmpConst2, 0.5f);
    EXPECT_FLOAT_EQ(c.mPhaseConst1, 1.0f);
    EXPECT_FLOAT_EQ(c.mCrossFactor, 0.125f);
    // A file holding only a comment line yields no coefficients and is refused when the mixer is
    // built.
    std::string const empty = qvx_test::writeFile(dir.path() / "empty.txt", "# nothing\n");
    EXPECT_THAT(thrownMessage([&] { mixer(769, new_spadd, empty.c_str()); }), HasSubstr(LookupMessage("mixer:fileempty")));
}

TEST_F(MixersTest, CrossSlotListFollowsRealTimeValues)
{
    globals.parametres.mixParam[1] = 0.25f;
    // An @-delimited slot list with spaces allowed. rtParams grows to 8 to hold slot 7, unused
    // slot 0 is NaN, and slot 4, listed second, starts at mixParam[1] = 0.25.
    Module_Mixer& m = mixer(768, new_cross, "@3,4, 5 ,6,7@");
    ASSERT_EQ(globals.rtParams.size(), 8);
    EXPECT_TRUE(std::isnan(globals.rtParams[0]));
    EXPECT_EQ(globals.rtParams[4], 0.25);
    polar(in1, eLINAMPFREQ, 1, 0);
    polar(in2, eLINAMPFREQ, 1, 0);
    // The fifth listed slot, 7, feeds mCrossFactor when in1 carries a real-time value there.
    in1.mRtParams.resize(8);
    in1.mRtParams[7] = 0.625;
    m.run(true);
    EXPECT_FLOAT_EQ(m.mCrossFactor, 0.625f);

    // Two slots are too few and give the file-empty message; an out-of-range slot number throws
    // ParameterError.
    EXPECT_THAT(thrownMessage([&] { mixer(768, new_cross, "@1,2@"); }), HasSubstr(LookupMessage("mixer:fileempty")));
    EXPECT_THROW(mixer(768, new_cross, "@1,2,3,4,99999999999@"), qvx_2_99_94::ParameterError);
}

TEST_F(MixersTest, WarmMixersAllocateNothing)
{
    polar(in1, eLINAMPFREQPS, 1, 0.1f);
    polar(in2, eLINAMPFREQ, 2, 0.2f);
    in1.mSyncOffset.resize(9);
    in1.mSyncOffset[1] = 1;
    in1.mBinMask.resize(9);
    struct Case {
        int type;
        Factory factory;
    } const cases[] = {{768, new_cross}, {786, new_spmul}};
    for (Case const& c : cases) {
        Module_Mixer& m = mixer(c.type, c.factory);
        // The first run happens outside the counter so one-time allocations are not counted; the
        // four runs after it must allocate nothing.
        m.run(true);
        long allocations = 0;
        {
            testing_support::AllocationCounter counter;
            for (int i = 0; i < 4; ++i)
                m.run(true);
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0) << c.type;
    }
}

// A source of amplitude/phase spectra whose bin 1 amplitude counts the frames.
class SpectrumSource : public Module {
public:
    // Owns a kSize amplitude/phase output that names itself as writer, so patches can read it.
    SpectrumSource(float scale) : Module(nullptr, 1, eLINAMPPHASE, 0, 0), scale(scale)
    {
        mKind = MODULE_MALE;
        mConnected = 1;
        mOutput = new_connexion(kSize, eLINAMPPHASE, true, DataFrame::Allocator());
        mOutput->mWriter = this;
    }
    int run(bool) override
    {
        // Frame n writes scale*n to bin 1 and leaves the other bins as they are.
        mOutput->mAmp[1] = scale * static_cast<float>(++frames);
        return 0;
    }
    // Returns nullptr, since this module reads no input.
    DataFrame* connect(DataFrame*) override { return nullptr; }
    float scale;
    int frames = 0;
};

TEST_F(MixersTest, JoinedPatchMixesBothBranchesFrameByFrame)
{
    globals.parametres.mixParam[1] = 1;
    auto* right = new SpectrumSource(1);
    auto* left = new SpectrumSource(100);
    std::unique_ptr<Module_Patch> rightPatch(new_patch(right));
    std::unique_ptr<Module_Patch> leftPatch(new_patch(left));
    globals.parametres.mixerType = 770;
    Module_Mixer* m = new_spmul(&globals, nullptr, &globals.parametres, 0);
    // add_patch appends the left patch and then the mixer onto the right patch, giving three
    // modules: right source, left source and mixer.
    add_patch(m, leftPatch.get(), rightPatch.get(), false);
    ASSERT_EQ(rightPatch->mCount, 3);
    for (int frame = 1; frame <= 3; ++frame) {
        for (auto& module : rightPatch->mModules)
            ASSERT_EQ(module->run(true), 0);
        // At frame n the left gives 100n and the right gives n, so bin 1 of the product is 100n²:
        // 100, 400, 900.
        EXPECT_FLOAT_EQ(m->mOutput->mAmp[1], frame * 100.0f * frame);
    }
}

} // namespace
