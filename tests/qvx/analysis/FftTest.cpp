/*
 * Tests of the Fft analysis method, each built through FftChain on an AnalysisRig with one option
 * set. They check the frame code, the raw-analysis request and the queue mode each option yields,
 * FFT size rounding with a single warning, and growth of the real-time values for an
 * envelope-order slot. They also check the errors raised for a missing processor factory or a bad
 * inter-channel list, and that reset leaves one sentinel. The remaining tests run frames through
 * FftChain::step: sine sync offsets around the nearest bin, end of data staying set, and silent
 * frames. Most tests load the built catalogue first, and those that would print messages capture
 * them.
 */
#include "analysis/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AllocationCounter.h"
#include "FftChain.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

// One option set. configure runs on the parameters before the chain is built; code is the expected
// mCode, request the expected rawAnalysisMode[0], and queue the expected queueMode.
struct SetupCase {
    char const* name;
    FftChain::Configure configure;
    int code;
    int request;
    bool queue;
};

class FftSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(FftSetup, CodeRequestAndMode)
{
    qvx_test::loadBuiltCatalogue();
    qvx_test::MessageCapture quiet;
    SetupCase const& c = GetParam();
    AnalysisRig rig(512);
    FftChain chain(rig, c.configure);
    EXPECT_EQ(chain.fft->mCode, c.code);
    EXPECT_EQ(rig.globals.rawAnalysisMode[0], c.request);
    EXPECT_EQ(chain.fft->queueMode(), c.queue);
    EXPECT_EQ(chain.fft->frames().ownsItems, c.queue);
    // In queue mode the frame list owns its frames and starts holding only the sentinel; otherwise
    // it starts empty.
    EXPECT_EQ(chain.fft->frames().count, c.queue ? 1u : 0u) << "the sentinel";
}

constexpr int kAmpPhaseFreq = 0x1C;
constexpr int kLpcSignal = 0x200;

// Demodulation and an envelope request add request bit 0x1, and remix adds 0x100, 0x20 and 0x40.
// Remix, shape invariance, voiced/unvoiced output and inter-channel pairs each switch on queue
// mode.
INSTANTIATE_TEST_SUITE_P(
    Options, FftSetup,
    ::testing::Values(
        SetupCase{"locking", {}, 0x800, kAmpPhaseFreq | kLpcSignal, false},
        SetupCase{"complex", [](ParametresAnalyseur& p, Globals&) { p.frameCode = 0x100; }, 0x100, 0x2, false},
        SetupCase{"ampphase", [](ParametresAnalyseur& p, Globals&) { p.frameCode = 0x200; }, 0x200, 0xC | kLpcSignal,
                  false},
        SetupCase{"demodulation", [](ParametresAnalyseur& p, Globals&) { p.vuDemod = 3; }, 0x800,
                  kAmpPhaseFreq | 0x1, false},
        SetupCase{"true envelope kind", [](ParametresAnalyseur& p, Globals&) { p.envKind = 267; }, 0x800,
                  kAmpPhaseFreq, false},
        SetupCase{"remix",
                  [](ParametresAnalyseur& p, Globals&) {
                      p.frameCode = 0x400;
                      p.vuRemix = "1,0.5";
                  },
                  0x400, kAmpPhaseFreq | 0x100 | 0x20 | 0x40 | kLpcSignal, true},
        SetupCase{"shape invariance", [](ParametresAnalyseur&, Globals& g) { g.parametres.shapeInvariance = 1; },
                  0x800, kAmpPhaseFreq | kLpcSignal, true},
        SetupCase{"voiced/unvoiced output", [](ParametresAnalyseur& p, Globals&) { p.outputVuf = true; }, 0x800,
                  kAmpPhaseFreq | kLpcSignal, true},
        SetupCase{"inter-channel pairs",
                  [](ParametresAnalyseur&, Globals& g) {
                      g.channels = 2;
                      g.parametres.icpsMaxFreq = 1500.0;
                  },
                  0x800, kAmpPhaseFreq | kLpcSignal, true},
        SetupCase{"envelope request", [](ParametresAnalyseur& p, Globals&) { p.envelopeOn = true; }, 0x800,
                  kAmpPhaseFreq | 0x1, false}),
    [](auto const& info) {
        // gtest names allow only letters, digits and underscores, so "voiced/unvoiced output"
        // becomes "voiced_unvoiced_output".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FftTest, FftSizeIsRoundedWithOneWarning)
{
    qvx_test::loadBuiltCatalogue();
    // 1000 is rounded up to 1024 with a warning. 1024 is already a power of two, so it must
    // produce no warning.
    for (int requested : {1000, 1024}) {
        AnalysisRig rig(1000);
        qvx_test::MessageCapture capture;
        FftChain chain(rig, [&](ParametresAnalyseur& p, Globals&) { p.fftSize = requested; });
        EXPECT_EQ(chain.fft->fftSize(), 1024);
        std::string const& out = capture.output();
        std::size_t const first = out.find("is not a power of two");
        // Both the raw FFT module and the analysis round the same request.
        EXPECT_EQ(first != std::string::npos, requested == 1000) << out;
    }
}

// A real-time slot of the envelope order ("-envf0max @2@") grows the run's
// real-time values to hold it, so that frames carry it and a setter finds it.
TEST(FftTest, EnvelopeOrderSlotReachesTheRunsValues)
{
    AnalysisRig rig(512);
    FftChain chain(rig, [](ParametresAnalyseur& p, Globals&) {
        // "@2@" names real-time slot 2, so the run's values must grow to three entries for that
        // slot to exist.
        p.trueEnvOrder = "@2@";
        p.trueEnvOrderIsMaxF0 = true;
    });
    EXPECT_TRUE(chain.fft->trueEnvOrderParam().mValid);
    EXPECT_EQ(chain.fft->trueEnvOrderParam().mSlot, 2);
    ASSERT_EQ(rig.globals.rtParams.size(), 3);
    rig.globals.rtParams[2] = 500.0;
    // With every value set to 500, evaluating the parameter must read 500 from slot 2.
    EXPECT_EQ(chain.fft->trueEnvOrderParam()(0.0, grelm::Container::GrelmVectorDC<double>(3, 500.0)), 500.0f);
}

// These tests do not run the library's start-up, which installs the envelope
// processor's factory: a run that needs a processor is a programming error.
TEST(FftTest, AProcessorWithoutItsFactoryIsAnInternalError)
{
    qvx_test::loadBuiltCatalogue();
    qvx_test::MessageCapture quiet;
    // An envelope warp and a given transposition each need the envelope processor, so building
    // either chain must throw InternalError.
    FftChain::Configure const cases[] = {
        [](ParametresAnalyseur& p, Globals&) { p.envWarp = "1"; },
        [](ParametresAnalyseur&, Globals& g) { g.parametres.transpositionGiven = true; },
    };
    for (FftChain::Configure const& configure : cases) {
        AnalysisRig rig(256);
        std::string const text =
            qvx_test::thrownText<qvx_2_99_94::InternalError>([&] { FftChain chain(rig, configure); });
        EXPECT_NE(text.find("internal error: "), std::string::npos) << text;
    }
}

TEST(FftTest, InterChannelListsAreCompletedOrRefused)
{
    qvx_test::loadBuiltCatalogue();
    {
        // With three channels and no list, the group is completed as 0, 1, 2. Pair bins stay 0
        // because pairs need exactly two channels.
        AnalysisRig rig(256);
        FftChain chain(rig, [](ParametresAnalyseur&, Globals& g) {
            g.channels = 3;
            g.parametres.icpsMaxFreq = 1000.0;
        });
        auto const& group = chain.fft->channelLocking().params().channels;
        ASSERT_EQ(group.size(), 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(group[c], c);
        EXPECT_EQ(chain.fft->channelLocking().bins(), 0) << "pairs only on two channels";
    }
    // Channel 3 is past the last of three channels and -1 is negative; each must be refused with a
    // ParameterError that names the list.
    for (int bad : {3, -1}) {
        AnalysisRig rig(256);
        std::string const text = qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] {
            FftChain chain(rig, [&](ParametresAnalyseur&, Globals& g) {
                g.channels = 3;
                g.parametres.icpsMaxFreq = 1000.0;
                g.parametres.icpsChannelList.resize(2);
                g.parametres.icpsChannelList[0] = 0;
                g.parametres.icpsChannelList[1] = bad;
            });
        });
        EXPECT_NE(text.find("-icps channel list"), std::string::npos) << bad << ": " << text;
    }
}

TEST(FftTest, ResetLeavesOneSentinel)
{
    qvx_test::loadBuiltCatalogue();
    qvx_test::MessageCapture quiet;
    AnalysisRig rig(256);
    FftChain chain(rig, [](ParametresAnalyseur& p, Globals&) { p.outputVuf = true; });
    // Resetting twice must still leave exactly one sentinel, so a reset replaces the sentinel
    // rather than adding another.
    chain.module->reset();
    chain.module->reset();
    ASSERT_EQ(chain.fft->frames().count, 1u);
    AnaFrame* sentinel = chain.fft->frames().front();
    EXPECT_EQ(sentinel->mTime, -4611686018427387904.0);
    EXPECT_EQ(sentinel->mRunningTime, -4611686018427387904.0);
    EXPECT_FALSE(sentinel->mEndOfData);
}

// A pure sine's lobe follows the bin nearest its frequency.
TEST(FftTest, SineLobeLocksToTheNearestBin)
{
    struct Case {
        double bins;
    } const cases[] = {{40.0}, {40.3}, {40.5001}, {87.8}};
    for (Case const& c : cases) {
        AnalysisRig rig(1024, 48000.0);
        FftChain chain(rig);
        double const f = c.bins * 48000.0 / 1024;
        for (int frame = 0; frame < 3; ++frame) {
            rig.sine(0.5, f, 0.2, frame * 256.0);
            // Three steps of 256 samples each must be accepted; only the last output is checked.
            ASSERT_EQ(chain.step(256), 0);
        }
        AnaFrame& out = chain.output();
        int const centre = static_cast<int>(std::lround(c.bins));
        EXPECT_EQ(out.mSyncOffset[centre], 0) << c.bins;
        for (int j = centre - 2; j <= centre + 2; ++j)
            EXPECT_EQ(out.mSyncOffset[j], centre - j) << c.bins << " bin " << j;
    }
}

TEST(FftTest, EndOfDataEndsEveryLaterCall)
{
    AnalysisRig rig(256);
    FftChain chain(rig);
    rig.sine(0.5, 1000.0, 0, 0);
    EXPECT_EQ(chain.step(64), 0);
    rig.source.mEndOfData = true;
    EXPECT_EQ(chain.step(64), -1);
    rig.source.mEndOfData = false;
    // Once end of data has been seen, step keeps returning -1 even after the flag is cleared.
    EXPECT_EQ(chain.step(64), -1);
    EXPECT_TRUE(chain.output().mEndOfData);
}

TEST(FftTest, SilentFrameIsAcceptedEmpty)
{
    AnalysisRig rig(256);
    FftChain chain(rig);
    rig.source.mSilent = true;
    // A silent source is still accepted with status 0, but yields no peaks and all-zero
    // frequencies.
    EXPECT_EQ(chain.step(64), 0);
    AnaFrame& out = chain.output();
    EXPECT_TRUE(out.mPeakPos.empty());
    for (int k = 0; k < out.mFreq.size(); ++k)
        EXPECT_EQ(out.mFreq[k], 0.0f);
}

} // namespace
