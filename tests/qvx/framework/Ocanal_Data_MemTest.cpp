/*
 * Drives the memory data sink through a hand-filled analysis frame and checks which tagged records
 * it queues on the shared globals.dataQueue for each kind of result. The fixture builds the sink
 * lazily, so a test sets frame, writer and globals fields first and connect then sees them; later
 * runs reuse the same sink. Records come from per-kind pools, ten each after connect, or from the
 * queue's free list, and readAll hands them back. A test that runs again must call readAll first,
 * or queued() also sees the old records. queued() only inspects the queue: it checks each tag and
 * casts, removing nothing.
 */
#include "framework/Ocanal_Data_Mem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BuiltCatalogue.h"
#include "TestModules.h"
#include "ThrownMessage.h"
#include "framework/CodeE.h"
#include "framework/Globals.h"

namespace {

// kSize is the float count of mBD; the spectrum tests read bin k's two values at mBD[2k] and
// mBD[2k+1], so bin 8 uses indices 16 and 17.
constexpr int kSize = 18; // N = 16: 9 bins

class Ocanal_Data_MemTest : public testing::Test {
protected:
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }

    // One channel makes channel 0 the last channel. The two times differ so that checks can tell
    // them apart: formant records carry mTime 1.5, transient records the running time 2.0.
    Ocanal_Data_MemTest() : globals(0, nullptr)
    {
        globals.channels = 1;
        writer.mType = 0x100;
        frame.mSampleRate = 16000;
        frame.mWriter = &writer;
        frame.mTime = 1.5;
        frame.mRunningTime = 2.0;
    }

    // Builds the sink on the frame as it now stands.
    Ocanal_Data_Mem& sink()
    {
        // Built once per test, so fields changed after the first call reach the sink only through
        // run, not through connect.
        if (!output) {
            output.reset(new_ocanal_data_mem(&globals, 0));
            output->connect(&frame);
        }
        return *output;
    }

    void setInfo(int kind, std::vector<float> const& values)
    {
        // mInfoValues is written by index, so it is resized before the copy.
        frame.mInfoKind = kind;
        frame.mInfoValues.resize(static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            frame.mInfoValues[static_cast<int>(i)] = values[i];
    }

    // The records queued so far, of type R.
    template <class R>
    std::vector<R*> queued(int tag)
    {
        std::vector<R*> out;
        // Every queued record must carry the given tag; a record of another kind fails the
        // expectation but is still cast.
        for (IODataTag* item : globals.dataQueue) {
            EXPECT_EQ(item->mTag, tag);
            out.push_back(static_cast<R*>(item));
        }
        return out;
    }

    // The caller's read: every queued record goes to the free list.
    void readAll()
    {
        while (!globals.dataQueue.empty())
            globals.dataQueue.pop_front();
    }

    Globals globals;
    qvx_test::PassThrough writer;
    DataFrameAna frame{kSize, 0x200, DataFrame::Allocator()};
    std::unique_ptr<Ocanal_Data_Mem> output;
};

TEST_F(Ocanal_Data_MemTest, FormantAndF0EntriesGiveOneRecordPerCompleteGroup)
{
    // Kind 5 groups values in threes: seven values give {1,2,3} and {4,5,6}, and the trailing 7
    // completes no group and is dropped.
    setInfo(5, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(sink().run(true), 0);
    auto formants = queued<FormantInfoTagged>(3);
    ASSERT_EQ(formants.size(), 2u);
    EXPECT_THAT(formants[1]->mValues, testing::ElementsAre(4, 5, 6));
    EXPECT_EQ(formants[1]->mTime, 1.5);
    readAll();

    // A recycled formant record is refused for an F0 result.
    setInfo(6, {1, 2, 3, 4});
    // The two formant records now sit on the free list, so this run draws one of them and throws
    // instead of queuing.
    EXPECT_THAT(testing_support::thrownMessage([&] { sink().run(true); }),
                testing::StrEq("ocanal-data-mem:wrong tag in list\n"));
}

TEST_F(Ocanal_Data_MemTest, F0Records)
{
    writer.mType = 0x102;
    // Kind 6 groups values in fours: nine values give {1..4} and {5..8}, and 9 is left over.
    setInfo(6, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(sink().run(true), 0);
    // Each queued record comes out of the F0 pool, so its ten drop to eight.
    EXPECT_EQ(output->mF0Pool.count, 8u);
    auto f0 = queued<F0InfoTagged>(2);
    ASSERT_EQ(f0.size(), 2u);
    EXPECT_THAT(f0[1]->mValues, testing::ElementsAre(5, 6, 7, 8));
}

TEST_F(Ocanal_Data_MemTest, TransientNeedsFourValues)
{
    // Three values are too few, so no record is queued.
    setInfo(1, {0.1f, 0.2f, 3});
    EXPECT_EQ(sink().run(true), 0);
    EXPECT_TRUE(globals.dataQueue.empty());
    // Start and end are offsets added to the running time: 2.0 + 0.25 and 2.0 + 0.5.
    setInfo(1, {0.25f, 0.5f, 3, 4});
    EXPECT_EQ(sink().run(true), 0);
    auto records = queued<TransientInfoTagged>(6);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->mTime, 2.0);
    EXPECT_EQ(records[0]->mStart, 2.25);
    EXPECT_EQ(records[0]->mEnd, 2.5);
    EXPECT_EQ(records[0]->mValue4, 4.0f);
    // Without outputTransientMode 5 no bands are attached.
    EXPECT_EQ(records[0]->mBands.rows(), 0);
}

TEST_F(Ocanal_Data_MemTest, TransientBandsFromRunsOfFlaggedPeaks)
{
    // Mode 5 adds a band matrix built from the peaks whose bins are flagged in mTransBins.
    globals.outputTransientMode = 5;
    // Peaks at bins 1, 3, 5, 7 owning two bins each; flagged, not, flagged, flagged.
    frame.mPeakPos.resize(4);
    // mPeakBoundsAlt holds one bound more than there are peaks, so peak k spans bounds k and k+1.
    frame.mPeakBoundsAlt.resize(5);
    frame.mTransBins.resize(9);
    for (int k = 0; k < 4; ++k)
        frame.mPeakPos[k] = 2 * k + 1;
    for (int k = 0; k < 5; ++k)
        frame.mPeakBoundsAlt[k] = 2 * k;
    for (int bin : {1, 5, 7})
        frame.mTransBins[bin] = true;
    setInfo(1, {0, 0, 0, 0});
    EXPECT_EQ(sink().run(true), 0);
    auto records = queued<TransientInfoTagged>(6);
    ASSERT_EQ(records.size(), 1u);
    auto const& bands = records[0]->mBands;
    // Peak 0 forms one run and peaks 2 and 3 a second, split by unflagged peak 1, giving two rows
    // of lower and upper edge in Hz.
    ASSERT_EQ(bands.rows(), 2);
    // 16000 Hz over N = 16: 1000 Hz a bin.
    EXPECT_FLOAT_EQ(bands(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(bands(0, 1), 2500.0f);
    // The second band runs from 3.5 to 7.5 bins, half a bin below its peak bounds 4 and 8.
    EXPECT_FLOAT_EQ(bands(1, 0), 3500.0f);
    EXPECT_FLOAT_EQ(bands(1, 1), 7500.0f);
}

TEST_F(Ocanal_Data_MemTest, SpectraByRepresentation)
{
    // Bin 8's pair is mBD[16] and mBD[17], so the amplitude read is 16 and the phase 17.
    for (int i = 0; i < kSize; ++i)
        frame.mBD[i] = static_cast<float>(i);
    struct Case {
        int code;
        int phaseSync;
    } const cases[] = {{0x800, 1}, {0x400, 0}, {0x200, 0}, {0x2800, 1}};
    for (Case const& c : cases) {
        frame.mCode = c.code;
        frame.mFreq.resize(9);
        frame.mFreq[8] = 8000;
        // The sink from the first pass is reused, so each new mCode is picked up at run time.
        sink().run(true);
        auto records = queued<AmPhFrSpecInfoTagged>(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->mPhaseSync, c.phaseSync) << c.code;
        EXPECT_EQ(records[0]->mAmpVec.size(), 9u);
        EXPECT_EQ(records[0]->mAmpVec[8], 16.0f);
        EXPECT_EQ(records[0]->mPhaseVec[8], 17.0f);
        EXPECT_EQ(records[0]->mFreqVec[8], 8000.0f);
        readAll();
    }
}

TEST_F(Ocanal_Data_MemTest, ComplexSpectrumAndOtherCodes)
{
    for (int i = 0; i < kSize; ++i)
        frame.mBD[i] = static_cast<float>(i);
    frame.mCode = 0x100;
    sink().run(true);
    auto records = queued<ComplexSpecInfoTagged>(0);
    ASSERT_EQ(records.size(), 1u);
    // Eight complex values, not nine: value 7 pairs mBD[14] with mBD[15], and the last pair is
    // left out.
    ASSERT_EQ(records[0]->mSpec.size(), 8u);
    EXPECT_EQ(records[0]->mSpec[7].re, 14.0f);
    EXPECT_EQ(records[0]->mSpec[7].im, 15.0f);
    readAll();
    frame.mCode = 0x1000;
    // Code 0x1000 queues nothing.
    sink().run(true);
    EXPECT_TRUE(globals.dataQueue.empty());
}

TEST_F(Ocanal_Data_MemTest, WholeFftFramesFromTheRawFft)
{
    FftFrame fft(kSize, DataFrame::Allocator());
    fft.mSampleRate = 16000;
    fft.mWriter = &writer;
    // Writer type 0xa00 makes connect take the raw FFT path: a pool of ten FFT records and no
    // amplitude/phase pool.
    writer.mType = 0xa00;
    fft.initCplx(8);
    fft.mCplx[3] = {1, 2};
    Ocanal_Data_Mem out(&globals, 0);
    out.connect(&fft);
    EXPECT_EQ(out.mFftPool.count, 10u);
    EXPECT_TRUE(out.mAmPhFrPool.empty());
    EXPECT_EQ(out.run(true), 0);
    // The record holds its own frame with the complex values, under tag 9.
    auto records = queued<FftFrameTagged>(9);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->mFrame.mCplx[3].im, 2.0f);

    // The writer still has type 0xa00, so a sink connected to the analysis frame, which is no
    // FftFrame, refuses it at connect with a logic error of code -1 about its mCode.
    Ocanal_Data_Mem refused(&globals, 0);
    frame.mWriter = &writer;
    try {
        refused.connect(&frame);
        ADD_FAILURE() << "nothing thrown";
    } catch (qvx_2_99_94::LogicError const& e) {
        EXPECT_EQ(e.getType(), qvx_2_99_94::EXC_LOGIC);
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_THAT(e.what(), testing::HasSubstr("does not have mCode eMULTI_REP"));
    }
}

TEST_F(Ocanal_Data_MemTest, VoicedUnvoicedSelector)
{
    // outputDataKind 8 selects the voiced/unvoiced record, tag 7.
    globals.outputDataKind = 8;
    struct Case {
        double vuf;
        float value;
    } const cases[] = {{-4.0, 0.0f}, {2500.0, 2500.0f}};
    for (Case const& c : cases) {
        frame.mVuf = c.vuf;
        sink().run(true);
        auto records = queued<VufInfoTagged>(7);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->mVuf, c.value);
        readAll();
    }
}

TEST_F(Ocanal_Data_MemTest, EndMarkTakesNoRecord)
{
    setInfo(5, {1, 2, 3});
    frame.mEndOfData = true;
    // At end of data run returns -1 and takes no record, so the formant pool keeps all ten.
    EXPECT_EQ(sink().run(true), -1);
    EXPECT_TRUE(globals.dataQueue.empty());
    EXPECT_EQ(output->mFormantPool.count, 10u);
}

TEST_F(Ocanal_Data_MemTest, WholeFramesAndTheirMismatch)
{
    // dataFrameOutput queues a copy of the whole frame as tag 8, one record from a pool of ten.
    globals.dataFrameOutput = true;
    frame.mBD[4] = 7;
    frame.mPeakPos.resize(1);
    EXPECT_EQ(sink().run(true), 0);
    EXPECT_EQ(output->mFramePool.count, 9u);
    auto records = queued<DataFrameTagged>(8);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->mFrame.mBD[4], 7.0f);
    EXPECT_EQ(records[0]->mFrame.mPeakPos.size(), 1);

    Globals other(0, nullptr);
    other.dataFrameOutput = true;
    // The free list of other holds a voiced/unvoiced record, so the frame run draws a record of
    // the wrong type and throws an internal error.
    other.dataQueue.add_free(new VufInfoTagged);
    Ocanal_Data_Mem mismatched(&other, 0);
    mismatched.connect(&frame);
    EXPECT_THROW(mismatched.run(true), qvx_2_99_94::InternalError);
}

TEST_F(Ocanal_Data_MemTest, ConnectRecordsTheRateAndTheLastChannel)
{
    // With two channels, connecting channel 0 records the frame's sample rate, but only the last
    // channel, index 1, sets outputsConnected.
    globals.channels = 2;
    Ocanal_Data_Mem first(&globals, 0);
    first.connect(&frame);
    EXPECT_FALSE(globals.outputsConnected);
    EXPECT_EQ(globals.outputSampleRate, 16000);
    EXPECT_EQ(first.mComplexPool.count, 10u);
    EXPECT_EQ(first.mTransientPool.count, 10u);
    Ocanal_Data_Mem last(&globals, 1);
    last.connect(&frame);
    EXPECT_TRUE(globals.outputsConnected);
}

TEST_F(Ocanal_Data_MemTest, RecordsCirculateWithoutAllocating)
{
    globals.outputTransientMode = 5;
    // One flagged peak at bin 3 with bounds 0 and 6 gives a transient record with a one-row band
    // matrix, the part that would need heap memory.
    frame.mPeakPos.resize(1);
    frame.mPeakBoundsAlt.resize(2);
    frame.mTransBins.resize(9);
    frame.mPeakPos[0] = 3;
    frame.mPeakBoundsAlt[1] = 6;
    frame.mTransBins[3] = true;
    setInfo(1, {0, 0, 0, 0});
    sink().run(true);
    // Kept so the later runs can be checked to hand back this same record.
    IODataTag* first = globals.dataQueue.front();
    readAll();

    long allocations = 0;
    std::vector<IODataTag*> seen;
    // Reserved before counting so that pushing into the vector allocates nothing.
    seen.reserve(8);
    {
        testing_support::AllocationCounter counter;
        // Each run takes the record readAll just freed, so the same pointer comes back eight times
        // and nothing is allocated.
        for (int step = 0; step < 8; ++step) {
            output->run(true);
            seen.push_back(globals.dataQueue.front());
            readAll();
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_THAT(seen, testing::Each(first));

    // reset hands queued records back to the free list too.
    output->run(true);
    globals.outputFrameCount = 3;
    output->reset();
    EXPECT_TRUE(globals.dataQueue.empty());
    EXPECT_EQ(globals.dataQueue.freeCount, 1u);
    EXPECT_EQ(globals.outputFrameCount, 0);
}

} // namespace
