/*
 * Tests the input modules that move spectral frames, analysis frames and memory data from the
 * per-channel slots in Globals into their output frame. The fixture sets up one channel at 44100
 * Hz with a 1024-point FFT and window. It builds modules through their factory functions and
 * queues frames into globals.inputFrames[0], oldest first. In these tests run returns 1 while
 * waiting, 0 on a frame and -1 at end of input, and errors are checked by message substring.
 */
#include "framework/ICanalSpecData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "BuiltCatalogue.h"
#include "ThrownMessage.h"
#include "framework/DataFrameAna.h"
#include "framework/FftFrame.h"
#include "framework/Globals.h"
#include "framework/Module_Canal_Data_Mem.h"

namespace {

using testing::HasSubstr;
using testing_support::thrownMessage;

constexpr int kN = 1024;
constexpr double kRate = 44100;

class ICanalSpecDataTest : public testing::Test {
protected:
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }

    ICanalSpecDataTest() : globals(0, nullptr)
    {
        globals.channels = 1;
        globals.canal[0].rParam = kRate;
        globals.canal[0].windowSamples = kN;
        globals.analyseur[0].fftSize = kN;
    }

    // Takes a factory with the canal-module signature, owns the result and resets it before use,
    // so each test starts from a fresh module.
    std::unique_ptr<Module> make(Module_Canal_Base* (*factory)(Globals*, int, int, ParametresCanal*))
    {
        std::unique_ptr<Module> m(factory(&globals, 0, 0, &globals.canal[0]));
        m->reset();
        return m;
    }

    // One slot group per frame, oldest first.
    void queue(std::vector<DataFrame*> const& frames)
    {
        // Resizing the slot list to the frame count makes its length set how many slots the module
        // sees.
        globals.inputFrames[0].resize(static_cast<int>(frames.size()));
        for (std::size_t i = 0; i < frames.size(); ++i)
            globals.inputFrames[0][static_cast<int>(i)] = frames[i];
    }

    // An analysis frame of a stationary tone: f in every bin.
    std::unique_ptr<DataFrameAna> tone(double f, double hop)
    {
        // kN + 2 values hold 513 interleaved bins; amplitude 1 goes in each even slot and the same
        // frequency f in every mFreq entry.
        auto frame = std::make_unique<DataFrameAna>(kN + 2, 0x400, DataFrame::Allocator());
        frame->mSampleRate = kRate;
        frame->mHop2 = hop;
        for (int i = 0; i <= kN / 2; ++i) {
            frame->mBD[2 * i] = 1.0f;
            frame->mFreq[i] = static_cast<float>(f);
        }
        return frame;
    }

    Globals globals;
};

TEST_F(ICanalSpecDataTest, SpectralStepsWaitForFramesThenEnd)
{
    auto input = make(new_canal_specdata);
    EXPECT_EQ(input->mType, 6);
    EXPECT_EQ(input->mKind, MODULE_MALE);
    // With no slot queued, or with a null slot, the module waits and returns 1.
    EXPECT_EQ(input->run(true), 1);
    queue({nullptr});
    EXPECT_EQ(input->run(true), 1);

    FftFrame spectrum(kN + 2, DataFrame::Allocator());
    spectrum.initCplx(kN / 2);
    spectrum.mCplx[5] = {3, 4};
    spectrum.mHop = 100;
    globals.fixedHop = 256;
    queue({&spectrum});
    // The frame is consumed: its slot is cleared, and the output carries the complex data with the
    // hop taken from globals.fixedHop, 256 instead of the frame's 100.
    EXPECT_EQ(input->run(true), 0);
    EXPECT_EQ(globals.inputFrames[0][0], nullptr);
    auto const& out = static_cast<FftFrame const&>(*input->mOutput);
    EXPECT_EQ(out.mCplx[5].im, 4.0f);
    EXPECT_EQ(out.mHop, 256);
    EXPECT_FALSE(out.mEndOfData);

    globals.inputEnded = true;
    // Once inputEnded is set, the module returns -1 and marks its output as end of data.
    EXPECT_EQ(input->run(true), -1);
    EXPECT_TRUE(input->mOutput->mEndOfData);
    EXPECT_THAT(thrownMessage([&] { input->connect(nullptr); }),
                HasSubstr("connect should never be called for an input module"));
}

TEST_F(ICanalSpecDataTest, SpectralSlotRefusesOtherFramesAndSizes)
{
    auto input = make(new_canal_specdata);
    DataFrameAna analysis(kN + 2, 0x400, DataFrame::Allocator());
    queue({&analysis});
    try {
        input->run(true);
        ADD_FAILURE() << "nothing thrown";
    } catch (qvx_2_99_94::InternalError const& e) {
        // An analysis frame in the spectral slot is refused with an InternalError of code -1.
        EXPECT_THAT(e.what(), HasSubstr("frame tag not supported 1"));
        EXPECT_EQ(e.getCode(), -1);
    }
    FftFrame small(514, DataFrame::Allocator());
    small.initAmpPha(512, true, true);
    queue({&small});
    // A frame built for 512 points carries 514 amp/phase values, where the 1024-point setup wants
    // 1026.
    EXPECT_THAT(thrownMessage([&] { input->run(true); }), HasSubstr("514 values in mAmpPha where 1026"));
}

TEST_F(ICanalSpecDataTest, LongWindowRaisesTheFftSize)
{
    struct Case {
        int exponent;
        int size;
        int exponentAfter;
    } const cases[] = {{1, 8192, 0}, {0, 4096, 0}, {-1, 4096, -1}};
    for (Case const& c : cases) {
        globals.canal[0].windowSamples = 3000;
        globals.analyseur[0].fftSize = 2048;
        globals.analyseur[0].fftSizeFactor = c.exponent;
        make(new_canal_specdata);
        EXPECT_EQ(globals.analyseur[0].fftSize, c.size);
        EXPECT_EQ(globals.analyseur[0].fftSizeFactor, c.exponentAfter);
        EXPECT_EQ(globals.defaultOutputFile.layout, 1);
    }
}

// 4096 is 2^12: an exponent past 30 - 12 would leave the int that holds the size.
TEST_F(ICanalSpecDataTest, AnOversamplingExponentPastTheLargestSizeIsRefused)
{
    globals.canal[0].windowSamples = 3000;
    globals.analyseur[0].fftSize = 2048;
    // 19 is the first value past 18 and 1024 a far larger one; both give the range message with
    // the value.
    for (int exponent : {19, 1024}) {
        globals.analyseur[0].fftSizeFactor = exponent;
        EXPECT_THAT(thrownMessage([&] { make(new_canal_specdata); }),
                    HasSubstr("value out of range [0, 18] for option -Np: " + std::to_string(exponent)));
    }
}

TEST_F(ICanalSpecDataTest, QueuedAnalysisFramesMergeTheirHops)
{
    auto input = make(new_canal_analysisdata);
    double const f = 1000.7;
    auto first = tone(f, 256);
    queue({first.get()});
    // The first tone primes the module; the next call receives an older and a newest frame in one
    // step.
    ASSERT_EQ(input->run(true), 0);

    auto older = tone(f, 256);
    auto newest = tone(f, 256);
    queue({older.get(), newest.get()});
    ASSERT_EQ(input->run(true), 0);
    DataFrame const& out = *input->mOutput;
    // Two hops of 256 merge into 512, and the consumed slot is cleared.
    EXPECT_EQ(out.mHop2, 512);
    EXPECT_EQ(globals.inputFrames[0][0], nullptr);
    // Bins near f keep it, while bin 22 comes out one bin width of 44100/512 ≈ 86.13 Hz below it:
    // 1000.7 - 86.13 ≈ 914.57.
    EXPECT_NEAR(out.mFreq[23], f, 1e-2);
    EXPECT_NEAR(out.mFreq[24], f, 1e-2);
    EXPECT_NEAR(out.mFreq[22], f - kRate / 512, 1e-2);
    EXPECT_NEAR(out.mFreq[22], 914.567, 1e-2);
}

TEST_F(ICanalSpecDataTest, FirstQueuedPairMarksARestart)
{
    auto input = make(new_canal_analysisdata);
    auto older = tone(500, 256);
    auto newest = tone(500, 256);
    // Only the newest frame differs, by its code, one data value and its running time.
    newest->mCode = 0x800;
    newest->mBD[10] = 3;
    newest->mRunningTime = 0.25;
    queue({older.get(), newest.get()});
    ASSERT_EQ(input->run(true), 0);
    DataFrame const& out = *input->mOutput;
    // On this first pair the hop is not merged and the newest slot stays queued; the output gains
    // a bin mask and info values that include the running time 0.25 and the 3 written into
    // mBD[10].
    EXPECT_EQ(out.mHop2, 256);
    EXPECT_NE(globals.inputFrames[0][1], nullptr);
    EXPECT_EQ(out.mBinMask.size(), kN / 2 + 1);
    EXPECT_EQ(out.mInfoKind, 1);
    EXPECT_THAT(out.mInfoValues, testing::ElementsAre(0.25f, 0.25f, 1.0f, 3.0f));
}

TEST_F(ICanalSpecDataTest, MalformedTablesAndFramesAreRefused)
{
    auto input = make(new_canal_analysisdata);
    globals.channels = 2;
    auto a = tone(500, 256);
    auto b = tone(500, 256);
    auto c = tone(500, 256);
    queue({a.get(), b.get(), c.get()});
    // With two channels the slot count must be a multiple of 2, so three slots are refused.
    EXPECT_THAT(thrownMessage([&] { input->run(true); }), HasSubstr("3 slots does not hold whole groups of 2"));

    globals.channels = 1;
    DataFrameAna other(514, 0x400, DataFrame::Allocator());
    queue({&other});
    // A 514-value analysis frame is refused against the 1026 values the setup wants.
    EXPECT_THAT(thrownMessage([&] { input->run(true); }), HasSubstr("frame of 514 values where 1026"));

    queue({a.get()});
    ASSERT_EQ(input->run(true), 0);
    b->mFreq.resize(100);
    queue({b.get(), c.get()});
    // A pair whose older frame has fewer mFreq bins than the newest is refused.
    EXPECT_THAT(thrownMessage([&] { input->run(true); }), HasSubstr("older frame has 100 bins where the newest has 513"));
}

TEST_F(ICanalSpecDataTest, MemoryDataInputSteps)
{
    struct Case {
        bool centred;
        std::int64_t readPos;
    } const cases[] = {{true, -640}, {false, -128}};
    for (Case const& c : cases) {
        globals.canal[0].uFlag = c.centred;
        std::unique_ptr<Module_Canal_Data_Mem> input(
            new_canal_data_mem(&globals, &globals.canal[0], &globals.analyseur[0], 0, 0));
        EXPECT_EQ(input->mHop, 128);
        EXPECT_EQ(input->mReadPos, c.readPos);
        EXPECT_EQ(globals.samplesPerStep[0], 128);
        EXPECT_EQ(globals.inputData[0].size(), kN + 2u);
        EXPECT_TRUE(globals.dataInput[0]);
        globals.inputData[0][7] = 2;
        EXPECT_EQ(input->run(true), 0);
        DataFrame const& out = *input->mOutput;
        EXPECT_EQ(out.mBD[7], 2.0f);
        EXPECT_EQ(out.mHop2, 128);
        // The frame time is the window centre, 511.5 samples in, shifted by the read position
        // after one hop, divided by the rate.
        EXPECT_DOUBLE_EQ(out.mTime, (511.5 + c.readPos + 128) / kRate);
        // The map list starts from zeros and holds two steps' times from the third frame on.
        EXPECT_EQ(out.mMapTimes[1], 0.0);
        input->run(true);
        input->run(true);
        // After three runs, successive map times differ by one hop, 128/44100 s.
        EXPECT_DOUBLE_EQ(out.mMapTimes[1] - out.mMapTimes[0], 128 / kRate);
    }
    ParametresCanal wrong(1);
    // A separately built ParametresCanal(1) makes the factory throw KernelExit.
    EXPECT_THROW(new_canal_data_mem(&globals, &wrong, &globals.analyseur[0], 0, 0), qvx_2_99_94::KernelExit);
}

} // namespace
