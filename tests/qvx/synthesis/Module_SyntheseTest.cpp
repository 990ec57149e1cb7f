/*
 * Tests Module_Synthese outside a running stream. The cases cover the helpers getMeanPC and
 * icpsChannelList, the new_synthetiseur factory and its registration in Globals, and window
 * choice. They also cover what connect sizes and builds, remix text, print output and peak
 * estimator setup. SynthRig makes a Globals with chosen window lengths and channel count. Tests
 * that connect also build and mark a window set, then hand the module a DataFrame from
 * new_connexion. Refusals are checked by the text that qvx_test::thrownText returns for the
 * expected exception type.
 */
#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "framework/Connexion.h"
#include "grelm/QVXError.h"

namespace {

using IntList = grelm::Container::GrelmVectorDC<int>;
using DoubleList = grelm::Container::GrelmVectorDC<double>;

// Copies a std::vector into container V by push_back, so cases can be written as braced lists.
template <class V, class T>
V listOf(std::vector<T> const& values)
{
    V v;
    for (T x : values)
        v.push_back(x);
    return v;
}

struct SynthRig {
    explicit SynthRig(std::vector<int> windowLengths = {1024}, int channels = 1) : globals(0, nullptr)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = channels;
        // The lengths are appended in order to channel 0's list, the one getWindowIndex chooses
        // from.
        for (int L : windowLengths)
            globals.windowSizes[0].push_back(L);
    }
    Globals globals;
};

} // namespace

TEST(Module_SyntheseTest, MeanOfFactorsWeightedByTheirIntervals)
{
    struct Case {
        std::vector<double> times, factors;
        double mean;
    } const cases[] = {
        {{0, 1, 3}, {2, 4}, 10.0 / 3.0},
        {{5}, {2, 4}, 3.0},
        {{2, 2}, {1, 2, 6}, 3.0},
        {{}, {2}, 0.0},
        {{0, 1}, {}, 0.0},
    };
    // Times 0,1,3 with factors 2,4 weigh 2 by 1 and 4 by 2: (2+8)/3 = 10/3. A single time or a
    // zero-length span gives the plain mean, (2+4)/2 = 3 and (1+2+6)/3 = 3. An empty list gives 0.
    for (Case const& c : cases)
        EXPECT_DOUBLE_EQ(getMeanPC(listOf<DoubleList>(c.times), listOf<DoubleList>(c.factors)), c.mean);
}

TEST(Module_SyntheseTest, ChannelsOfInterChannelPhaseSynchronisation)
{
    qvx_test::loadBuiltCatalogue();
    // An empty list with two channels chooses channels 0 and 1 as a row; three channels or a zero
    // frequency choose none.
    EXPECT_EQ(Module_Synthese::icpsChannelList(IntList{}, 1000.0, 2).size(), 2);
    IntList both = Module_Synthese::icpsChannelList(IntList{}, 1000.0, 2);
    EXPECT_EQ(both[0], 0);
    EXPECT_EQ(both[1], 1);
    EXPECT_FALSE(both.isColumn());
    EXPECT_TRUE(Module_Synthese::icpsChannelList(IntList{}, 1000.0, 3).empty());
    EXPECT_TRUE(Module_Synthese::icpsChannelList(IntList{}, 0.0, 2).empty());

    struct Refused {
        std::vector<int> list;
        char const* text;
    } const refused[] = {
        {{3, 0, 2}, "value out of range [1, 2] for -icps channel list: 4"},
        {{0, -1}, "value out of range [1, 2] for -icps channel list: 0"},
    };
    for (Refused const& r : refused) {
        std::string const text = qvx_test::thrownText<qvx_2_99_94::ParameterError>(
            [&] { Module_Synthese::icpsChannelList(listOf<IntList>(r.list), 1000.0, 2); });
        EXPECT_NE(text.find(r.text), std::string::npos) << text;
    }
}

TEST(Module_SyntheseTest, FactoryMakesTheSynthesisModuleOfItsChannel)
{
    SynthRig rig;
    // Making the module registers it in synthesisModules, and deleting it removes the entry.
    std::unique_ptr<Module> m(new_synthetiseur(&rig.globals, 0));
    EXPECT_STREQ(m->mName, "module de synthese");
    EXPECT_EQ(m->mType, 0x400);
    EXPECT_EQ(m->mKind, MODULE_HETERO);
    ASSERT_EQ(rig.globals.synthesisModules.size(), 1u);
    EXPECT_EQ(rig.globals.synthesisModules[0], m.get());
    m.reset();
    EXPECT_TRUE(rig.globals.synthesisModules.empty());
}

TEST(Module_SyntheseTest, NegativeShapeInvarianceFailsAtConstruction)
{
    struct Case {
        void (*set)(Globals&);
        char const* text;
    } const cases[] = {
        {[](Globals& g) { g.parametres.shapeInvariance = -1; }, "-shape -1"},
    };
    for (Case const& c : cases) {
        SynthRig rig({1024}, 2);
        c.set(rig.globals);
        std::string const text =
            qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { delete new_synthetiseur(&rig.globals, 0); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // A constructor that throws leaves nothing registered.
        EXPECT_TRUE(rig.globals.synthesisModules.empty());
    }
}

TEST(Module_SyntheseTest, WindowIndexOfTheNearestLengthTheSmallerOnATie)
{
    SynthRig rig({256, 512, 1024});
    Module_Synthese m(&rig.globals, 0);
    // With 256, 512 and 1024, 384 lies as far from 256 as from 512 and gets the smaller, index 0.
    // 385 goes to 512, and anything past 1024 gets the last.
    EXPECT_EQ(m.getWindowIndex(384), 0);
    EXPECT_EQ(m.getWindowIndex(385), 1);
    EXPECT_EQ(getWindowIndex(&m, 5000), 2);
    EXPECT_EQ(m.getWindowIndex(1), 0);
    SynthRig none(std::vector<int>{});
    Module_Synthese empty(&none.globals, 0);
    // With no lengths the lookup throws grelm::error mentioning an empty expression.
    EXPECT_NE(qvx_test::thrownText<grelm::error>([&] { empty.getWindowIndex(10); }).find("empty expression"),
              std::string::npos);
}

TEST(Module_SyntheseTest, ConnectSizesFromTheInputAndRefusesSamples)
{
    SynthRig rig({32});
    rig.globals.buildWindowSet(0, 32, 32);
    rig.globals.windowsBuilt[0].markBuilt();
    std::unique_ptr<DataFrame> samples(new_connexion(34, 0x1000, false, DataFrame::Allocator{}));
    samples->mSampleRate = 16000;
    // A time-domain connexion must be refused, with a message naming connect.
    Module_Synthese refusing(&rig.globals, 0);
    std::string const text =
        qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] { refusing.connect(samples.get()); });
    EXPECT_NE(text.find("Module_Synthese::connect"), std::string::npos) << text;
    EXPECT_NE(text.find("time-domain samples"), std::string::npos) << text;

    std::unique_ptr<DataFrame> spectra(new_connexion(66, 0x400, true, DataFrame::Allocator{}));
    spectra->mSampleRate = 16000;
    Module_Synthese m(&rig.globals, 0);
    EXPECT_EQ(m.connect(spectra.get()), spectra.get());
    DataFrame* out = m.mOutput;
    // 66 values give a 64-point FFT, the N+2 layout used throughout.
    EXPECT_EQ(m.decodeContext().fftSize, 64);
    // 250 Hz bins: a cut-off of 7900 Hz reaches bin 32.
    spectra->mVuf = 7900;
    spectra->mInfoCplx.resize(40);
    // 16000 Hz over 64 points is 250 Hz a bin; 7900/250 = 31.6, so bin 32.
    EXPECT_EQ(m.getLastSinBin(*spectra), 32);
    EXPECT_EQ(m.overlapAdder().blockCapacity(), 64);
    // The output frame takes the sample code, names this module as its writer and has the input's
    // 66 values.
    EXPECT_EQ(out->mCode, 0x1000);
    EXPECT_EQ(out->mWriterType, 0x400);
    EXPECT_EQ(out->mWriter, &m);
    EXPECT_EQ(out->mBD.size(), 66);
    ASSERT_EQ(m.overlapAdder().squaredWindowCount(), 1);
    float const w = rig.globals.windows[0][0].window()[10];
    // The adder keeps the square of the window, point by point.
    EXPECT_FLOAT_EQ(m.overlapAdder().squaredWindow(0)[10], w * w);
    EXPECT_EQ(m.timeMapCapacity(), 20);
    EXPECT_EQ(m.channelSync().bins(), 0);
}

// The half-bin interpolation needs more than 30 bins of a half spectrum:
// shape invariance refuses FFTs below 64 points, and builds its tables from 64 on.
TEST(Module_SyntheseTest, ShapeInvarianceNeedsAnFftOfAtLeast64)
{
    struct Case {
        int fftSize;
        bool refused;
    } const cases[] = {{32, true}, {62, true}, {64, false}};
    // Each case builds a fresh rig with shape 2, so a refusal leaves nothing behind for the next
    // case.
    for (Case const& c : cases) {
        SynthRig rig({32});
        rig.globals.buildWindowSet(0, 32, 32);
        rig.globals.windowsBuilt[0].markBuilt();
        rig.globals.parametres.shapeInvariance = 2;
        std::unique_ptr<DataFrame> spectra(new_connexion(c.fftSize + 2, 0x800, true, DataFrame::Allocator{}));
        spectra->mSampleRate = 16000;
        Module_Synthese m(&rig.globals, 0);
        if (c.refused) {
            std::string const text =
                qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] { m.connect(spectra.get()); });
            EXPECT_NE(text.find("-shape 2"), std::string::npos) << text;
            EXPECT_NE(text.find(std::to_string(c.fftSize)), std::string::npos) << text;
            continue;
        }
        m.connect(spectra.get());
        ShapeDelaySearch::LagTables const& tables = m.shapeSearch().lagTables();
        ASSERT_EQ(tables.normaliser.size(), 1u);
        // At FFT 64 with shape 2 the tables hold N*s = 128 lags, and the half-bin tables hold
        // twice that.
        EXPECT_EQ(tables.normaliser[0].size(), 2 * 64);
        EXPECT_EQ(tables.halfBinNormaliser[0].size(), 4 * 64);
        EXPECT_EQ(m.shapeInvariance().shapeFrame().mBD.size(), 2 * 64 + 2);
    }
}

TEST(Module_SyntheseTest, VoicedRemixTexts)
{
    struct Case {
        char const* text;
        bool active;
        float sinGain, noiseGain;
        bool belowVuf;
        float belowHarmonic;
    } const cases[] = {
        {",0.2,V", false, 0, 0, false, 0},
        {"0.5", true, 0.5f, 1.0f, false, 0},
        {"0.5,0.2,V", true, 0.5f, 0.2f, true, 0},
        {"0.5,0.2,F1.5", true, 0.5f, 0.2f, false, 1.5f},
    };
    for (Case const& c : cases) {
        SynthRig rig;
        Module_Synthese m(&rig.globals, 0);
        // Text is sin gain, noise gain, then V for below the voicing frequency or F with a
        // harmonic. An empty first field leaves the mix inactive, and a missing noise gain is 1.
        m.readRemix(c.text);
        EXPECT_EQ(m.peakStage().sinMix().mValid, c.active) << c.text;
        EXPECT_EQ(m.peakStage().mixBelowVuf(), c.belowVuf) << c.text;
        EXPECT_FLOAT_EQ(m.peakStage().mixBelowHarmonic(), c.belowHarmonic) << c.text;
        if (!c.active)
            continue;
        grelm::Container::GrelmVectorDC<double> slots;
        // At time 0 with no slots, the mixes give the constant gains.
        EXPECT_FLOAT_EQ(m.peakStage().sinMix()(0.0, slots), c.sinGain) << c.text;
        EXPECT_FLOAT_EQ(m.peakStage().noiseMix()(0.0, slots), c.noiseGain) << c.text;
    }
}

TEST(Module_SyntheseTest, PrintShowsTheSettings)
{
    SynthRig rig({256, 1024});
    rig.globals.buildWindowSet(0, 256, 1024);
    rig.globals.windowsBuilt[0].markBuilt();
    rig.globals.breakPointDesc.initBP(BP_DILATION, 2.0);
    // Both breakpoints are constant, and 1200 cents is a factor of 2, so print shows each range as
    // from 2 to 2.
    rig.globals.breakPointDesc.initBP(BP_TRANSPOSITION, 1200.0);
    std::unique_ptr<DataFrame> spectra(new_connexion(2050, 0x400, true, DataFrame::Allocator{}));
    spectra->mSampleRate = 44100;
    Module_Synthese m(&rig.globals, 0);
    m.connect(spectra.get());
    qvx_test::MessageCapture capture;
    m.print();
    std::string const& text = capture.output();
    // Labels and values stand in columns.
    for (char const* line : {"synthesis by overlap-add", ": from 256 to 1024 samples", ": 2048\n",
                             ": from 2.000 to 2.000\n", ": from 2.0000 to 2.0000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("inter-channel"), std::string::npos) << "one channel: no phase locking line";
}

TEST(Module_SyntheseTest, PeakEstimatorsOfTheSynthesisSideAndTheirTableSize)
{
    struct Case {
        int oversampling;
        bool refused;
    } const cases[] = {{2, false}, {1 << 26, true}};
    for (Case const& c : cases) {
        SynthRig rig({32});
        rig.globals.buildWindowSet(0, 32, 32);
        rig.globals.windowsBuilt[0].markBuilt();
        std::unique_ptr<DataFrame> spectra(new_connexion(66, 0x400, true, DataFrame::Allocator{}));
        spectra->mSampleRate = 16000;
        rig.globals.analyseur[0].synTransposition = true;
        rig.globals.analyseur[0].transpositionMode = 1;
        rig.globals.analyseur[0].vuPeakPowerOfTwo = c.oversampling;
        Module_Synthese m(&rig.globals, 0);
        // thrownText returns "(nothing thrown)" when the call completes, which the accepted case
        // relies on.
        std::string const text = qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] { m.connect(spectra.get()); });
        if (c.refused) {
            EXPECT_NE(text.find("exceeds 2^30"), std::string::npos) << text;
            // A refused setup leaves no peak info for channel 0.
            EXPECT_FALSE(rig.globals.peakInfos[0][0]);
        } else {
            EXPECT_EQ(text, "(nothing thrown)");
            EXPECT_TRUE(rig.globals.peakInfos[0][0]);
        }
    }
}
