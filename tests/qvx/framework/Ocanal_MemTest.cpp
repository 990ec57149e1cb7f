/*
 * Checks the memory audio sink, which writes each channel's frame samples into the shared output
 * buffer held in globals. The fixture makes two channel frames of eight samples at 2000 Hz and
 * connects one sink per channel; deliver fills a frame and runs its sink. Connecting the last
 * channel sizes the buffer. The overflow flag, the output position and the start-up oversampling
 * flags live in globals, shared by both sinks.
 */
#include "framework/Ocanal_Mem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "BuiltCatalogue.h"
#include "ThrownMessage.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "framework/PartPatch.h"

namespace {

class Ocanal_MemTest : public testing::Test {
protected:
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }

    Ocanal_MemTest() : globals(0, nullptr)
    {
        globals.channels = 2;
        // The output rate comes from the frames (2000); inputSampleRate 1000 is only the scale
        // that turns a map time into outputPosition.
        globals.inputSampleRate = 1000;
        globals.outputParams[0].outputSampleCode = SAMPCODE_FLOAT;
        globals.outputParams[0].outputSampleSize = SAMPSIZE_32BIT;
        for (int c = 0; c < 2; ++c) {
            frames[c].reset(new_connexion(8, 0x1000, true, DataFrame::Allocator()));
            frames[c]->mSampleRate = 2000;
            sinks[c].reset(new_ocanal_mem(&globals, c));
            sinks[c]->connect(frames[c].get());
        }
    }

    void deliver(int c, std::vector<float> const& samples, double lastMapTime = 0)
    {
        DataFrame& f = *frames[c];
        f.mWindowLen = static_cast<int>(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            f.mBD[static_cast<int>(i)] = samples[i];
        // The last map time times inputSampleRate gives outputPosition: 0.75 s at 1000 Hz is 750.
        f.mMapTimes.resize(2, lastMapTime);
        f.mMapTimes[1] = lastMapTime;
        EXPECT_EQ(sinks[c]->run(true), 0);
    }

    Globals globals;
    std::unique_ptr<DataFrame> frames[2];
    std::unique_ptr<Ocanal_Mem> sinks[2];
};

TEST_F(Ocanal_MemTest, IntegerOutputIsRefused)
{
    globals.outputParams[0].outputSampleCode = SAMPCODE_INT;
    globals.outputParams[0].outputSampleSize = SAMPSIZE_16BIT;
    // Only float samples are accepted; a 16-bit integer setup throws at construction.
    EXPECT_THAT(testing_support::thrownMessage([&] { new_ocanal_mem(&globals, 0); }),
                testing::HasSubstr(LookupMessage("ocanal-mem:unsupportedpacktype")));
}

TEST_F(Ocanal_MemTest, LastChannelSizesTheBufferAndEndsTheStream)
{
    EXPECT_TRUE(globals.memoryOutput);
    // The buffer is sized from the frame length, 8, with one channel per sink.
    EXPECT_EQ(globals.outputBuffer.bufferFrames(), 8);
    EXPECT_EQ(globals.outputBuffer.numChannels(), 2);
    EXPECT_EQ(globals.outputSampleRate, 2000);
    frames[0]->mEndOfData = true;
    // An end from channel 0 alone marks no channel; once the last channel ends, both are marked.
    EXPECT_EQ(sinks[0]->run(true), -1);
    EXPECT_THAT(globals.outputBuffer.channelEnded(), testing::ElementsAre(0, 0));
    frames[1]->mEndOfData = true;
    EXPECT_EQ(sinks[1]->run(true), -1);
    EXPECT_THAT(globals.outputBuffer.channelEnded(), testing::ElementsAre(1, 1));
}

TEST_F(Ocanal_MemTest, SamplesAreStoredUnchangedAndOverflowIsMarkedOnce)
{
    deliver(0, {0.25f, 1.0f});
    EXPECT_FALSE(globals.outputOverflow) << "exactly 1.0 is no overflow";
    deliver(1, {0.5f, 1.5f}, 0.75);
    // A magnitude above 1.0 sets the flag, yet the stored sample keeps its value 1.5.
    EXPECT_TRUE(globals.outputOverflow);
    EXPECT_EQ(globals.outputPosition, 750);
    deliver(0, {-3.0f});
    deliver(1, {0.0f});
    float out[6];
    ASSERT_EQ(globals.outputBuffer.getData(out, 3), 3);
    // Frames interleave the channels: (0.25, 0.5), (1.0, 1.5), (-3.0, 0.0).
    EXPECT_THAT(out, testing::ElementsAre(0.25f, 0.5f, 1.0f, 1.5f, -3.0f, 0.0f));
}

TEST_F(Ocanal_MemTest, EmptyFramesStoreNothing)
{
    // A zero window length writes no sample.
    deliver(0, {});
    EXPECT_EQ(globals.outputBuffer.writePosition(0), 0);
}

TEST_F(Ocanal_MemTest, StartUpOversamplingLastsUntilTheFirstSamples)
{
    struct Case {
        double ana, anaStart, syn, synStart;
        bool anaStd, synStd;
    } const cases[] = {
        {8, 4, 6, 3, false, false},
        {8, 8, 6, 6, true, true},
        {8, 4, 6, -1, false, true},
        {8, 0, 6, 3, true, false},
    };
    // After a reset a side's start flag stays true when its start equals its oversampling or is
    // not positive (0 or -1), and is cleared when a positive start differs, as 4 against 8; the
    // first samples set both back to true.
    for (Case const& c : cases) {
        globals.osControl.anaOversampling = c.ana;
        globals.osControl.anaOversamplingStart = c.anaStart;
        globals.osControl.synOversampling = c.syn;
        globals.osControl.synOversamplingStart = c.synStart;
        globals.osControl.anaStartUnused = true;
        globals.osControl.synStartUnused = true;
        globals.outputOverflow = true;
        deliver(0, {0.5f});
        // Resetting channel 1 clears the shared overflow flag and the buffer of both channels.
        sinks[1]->reset();
        EXPECT_FALSE(globals.outputOverflow);
        EXPECT_EQ(globals.outputBuffer.availableFrames(), 0);
        EXPECT_EQ(globals.outputBuffer.writePosition(0), 0);
        EXPECT_EQ(globals.osControl.anaStartUnused, c.anaStd);
        EXPECT_EQ(globals.osControl.synStartUnused, c.synStd);
        deliver(0, {0.5f});
        EXPECT_TRUE(globals.osControl.anaStartUnused);
        EXPECT_TRUE(globals.osControl.synStartUnused);
    }
}

TEST_F(Ocanal_MemTest, StartUpOversamplingNeedsASinglePart)
{
    std::vector<PartPatch> parts(2);
    globals.osControl.parts = &parts;
    // With two patches the reset throws; with one it is accepted.
    EXPECT_EQ(testing_support::thrownMessage([&] { sinks[0]->reset(); }),
              "Quavix::InternalError::useStartOS called for a setup with multiple patches. This is not supported\n");
    parts.resize(1);
    EXPECT_NO_THROW(sinks[0]->reset());
    // Cleared so that globals holds no pointer to the local vector once it is destroyed.
    globals.osControl.parts = nullptr;
}

} // namespace
