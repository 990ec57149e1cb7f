/*
 * Drives the memory input channel Canal_Num_Mem through the MemoryInputRun harness. Each test sets
 * fields of the harness's Globals, calls build(), then alternates feed() with run(true) on each
 * channel and inspects the DataFrame at mOutput. run returns 0 for an ordinary frame and -1 once
 * the end-of-data frame has been given. The harness samples at 1000 Hz unless told otherwise, so a
 * position in samples divided by 1000 is the frame time in seconds. The last test builds whole
 * patches from memory input to memory output and runs them on one thread or split across several.
 */
#include "framework/Canal_Num_Mem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "AllocationCounter.h"
#include "BuiltCatalogue.h"
#include "MemoryInputRun.h"
#include "MessageCapture.h"
#include "ThrownMessage.h"
#include "framework/DataFrame.h"
#include "framework/Ocanal_Mem.h"
#include "framework/PartPatch.h"
#include "framework/Patches.h"
#include "framework/Scheduler.h"
#include "framework/ThreadConnect.h"
#include "framework/VoidModule.h"

namespace {

using qvx_test::MemoryInputRun;
using testing::HasSubstr;

// Loads the shipped catalogue once for the suite, so texts from LookupMessage match what the
// module prints and throws.
class Canal_Num_MemTest : public testing::Test {
protected:
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }
};

TEST_F(Canal_Num_MemTest, ResetPlacesTheFirstFrameAndAsksForItsSamples)
{
    // Each row gives the samples requested before the first frame, the first read position and the
    // first frame's length. A start-centred window of 64 has its centre at 0.5 and spans -31 to
    // 32, so 33 samples lie at or after the start. A start-aligned window of 64 has its centre at
    // (64-1)/2 = 31.5 and needs all 64.
    struct Case {
        int window;
        bool centred;      // windows, not chunks
        bool startCentred; // first window centred on the start
        int required;
        double readPos;
        int length; // of the first frame
    } const cases[] = {
        {64, true, true, 33, 0.5, 64},
        {63, true, true, 32, 0.0, 63},
        // The first window begins at the start and needs all its samples.
        {64, true, false, 64, 31.5, 64},
        {63, true, false, 63, 31.0, 63},
        // Chunks start with an empty frame.
        {64, false, true, 0, 0.0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.centred << " " << c.startCentred);
        MemoryInputRun run(1, c.window);
        run.g.canal[0].framingFlag = c.centred;
        run.g.canal[0].uFlag = c.startCentred;
        run.build();
        Canal_Num_Mem& in = run.channel(0);
        EXPECT_EQ(run.g.requiredFrames[0], c.required);
        EXPECT_EQ(in.mReadPos, c.readPos);
        EXPECT_EQ(in.mWinLength, c.length);
        // The ring holds one window of samples per channel.
        EXPECT_EQ(run.g.inputRing[0].size(), static_cast<std::size_t>(c.window));
        EXPECT_EQ(run.g.inputSampleRate, 1000.0);
        EXPECT_TRUE(run.g.memoryInput[0]);
        run.feed();
        ASSERT_EQ(in.run(true), 0);
        // Frame time is the read position divided by the 1000 Hz rate: 31.5 samples give 0.0315 s.
        EXPECT_EQ(in.mOutput->mTime, c.readPos / 1000.0);
        EXPECT_EQ(in.mOutput->mWindowLen, c.length);
    }
}

// Every frame holds the input around its centre, zeros before the start,
// however the window and the channels are laid out.
TEST_F(Canal_Num_MemTest, FramesFedByTheRequiredCountsAreTheInputAroundTheirCentres)
{
    // Covers even and odd windows, one and three channels, and both start placements, sixty frames
    // each.
    for (int channels : {1, 3})
        for (int window : {64, 63})
            for (bool startCentred : {true, false}) {
                SCOPED_TRACE(testing::Message() << channels << " channels, W " << window << " centred start "
                                                << startCentred);
                MemoryInputRun run(channels, window);
                run.g.canal[0].uFlag = startCentred;
                run.build();
                for (int step = 0; step < 60; ++step) {
                    run.feed();
                    for (int c = 0; c < channels; ++c) {
                        Canal_Num_Mem& in = run.channel(c);
                        ASSERT_EQ(in.run(true), 0);
                        DataFrame const& f = *in.mOutput;
                        ASSERT_EQ(f.mWindowLen, window);
                        // The first sample index is the centre in samples minus (W-1)/2, rounded.
                        // For W 64 at 0.0005 s this is 0.5 - 31.5 = -31, so the first 31 entries
                        // must be zero.
                        auto const first =
                            static_cast<std::int64_t>(std::nearbyint(f.mTime * 1000.0 - (window - 1) / 2.0));
                        for (int j = 0; j < window; ++j) {
                            std::int64_t const n = first + j;
                            float const expected = n < 0 ? 0.0f : run.signal(c, n);
                            ASSERT_EQ(f.mBD[j], expected) << "step " << step << " sample " << j;
                        }
                        EXPECT_EQ(f.mSilent, false);
                    }
                }
                // The analysis oversampling sets the step: W / 8.
                EXPECT_NEAR(run.channel(0).mHop, window / 8.0, 1e-9);
            }
}

TEST_F(Canal_Num_MemTest, AllZeroFramesAreSilentAndPrimingReadsNothing)
{
    // With a window of 16 and the only non-zero sample at index 12, the first two frames see only
    // zeros and the third reaches that sample.
    MemoryInputRun run(1, 16);
    run.signal = [](int, std::int64_t n) { return n == 12 ? 0.5f : 0.0f; };
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    run.feed(); // samples 0..8, all 0
    in.run(true);
    EXPECT_TRUE(in.mOutput->mSilent);
    run.feed(); // 9..10
    in.run(true);
    EXPECT_TRUE(in.mOutput->mSilent);
    run.feed(); // 11..12
    in.run(true);
    EXPECT_FALSE(in.mOutput->mSilent);

    // Ring and write position are copied so the next checks can show that a run with feedSilence
    // set took nothing from the ring and did not move the write position.
    std::vector<float> const ring = run.g.inputRing[0];
    int const writePos = run.g.inputWritePos[0];
    run.g.feedSilence[0] = true;
    in.run(true);
    EXPECT_TRUE(in.mOutput->mSilent);
    for (float x : in.mOutput->mBD)
        EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(run.g.inputRing[0], ring);
    EXPECT_EQ(run.g.inputWritePos[0], writePos);
}

TEST_F(Canal_Num_MemTest, AfterTheEndOneMoreFrameThenEndMarks)
{
    MemoryInputRun run(2, 32);
    run.length = 100;
    run.build();
    std::vector<int> statuses;
    bool passedEnd = false;
    int framesAfterPassing = 0;
    // Stops at the first non-zero status, or after 40 steps.
    for (int step = 0; step < 40 && (statuses.empty() || statuses.back() == 0); ++step) {
        run.feed();
        Canal_Num_Mem& last = run.channel(1);
        // Read before run is called, so it tells whether the position reached before this frame
        // already lies past the last sample.
        bool const beyond = static_cast<double>(last.mEndSample) < last.mMapPos;
        int const s0 = run.channel(0).run(true);
        int const s1 = last.run(true);
        // Channels run in lockstep and must agree on every status.
        ASSERT_EQ(s0, s1);
        statuses.push_back(s1);
        if (beyond && s1 == 0)
            ++framesAfterPassing;
        passedEnd = passedEnd || beyond;
    }
    ASSERT_TRUE(passedEnd);
    // Exactly one ordinary frame may follow the passing of the end; the run after it must return
    // -1.
    EXPECT_EQ(framesAfterPassing, 1);
    EXPECT_EQ(statuses.back(), -1);
    EXPECT_EQ(run.channel(0).mEndSample, 100);
    // 100 samples at 1000 Hz end at 0.1 s.
    EXPECT_EQ(run.channel(0).mEndTime, 0.1);
    // The last frame of each channel is an end marker with no window, the end flag set and
    // silence, and further runs keep returning -1.
    for (int c = 0; c < 2; ++c) {
        DataFrame const& f = *run.channel(c).mOutput;
        EXPECT_EQ(f.mWindowLen, 0);
        EXPECT_TRUE(f.mEndOfData);
        EXPECT_TRUE(f.mSilent);
        EXPECT_EQ(run.channel(c).run(true), -1);
    }
}

// The fill count is what the transient history reads to leave out a window
// that reaches past the end; silence before the start is input like any other.
TEST_F(Canal_Num_MemTest, FramesCountTheirSamplesBeforeTheEnd)
{
    MemoryInputRun run(1, 32);
    run.length = 100;
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    DataFrame const& f = *in.mOutput;
    int shortFrames = 0;
    for (int step = 0; step < 40; ++step) {
        run.feed();
        bool const endKnown = run.g.inputEnded;
        if (in.run(true) != 0)
            break;
        // The frame's first sample index, computed as in the window tests with (32-1)/2 = 15.5.
        auto const first = static_cast<std::int64_t>(std::nearbyint(f.mTime * 1000.0 - 31 / 2.0));
        // Samples before index 100, clamped to the window: a frame starting at 80 holds 20, one
        // starting at 110 holds 0, and one starting at -15 holds 32.
        int const before = static_cast<int>(std::clamp<std::int64_t>(100 - first, 0, 32));
        // Until the input has ended mFillCount holds -1, yet fillCount() must return the count in
        // both cases.
        EXPECT_EQ(f.mFillCount, endKnown ? before : -1) << "step " << step;
        EXPECT_EQ(f.fillCount(), before) << "step " << step;
        shortFrames += before < 32 ? 1 : 0;
    }
    // At least two frames reach past the end before the end marker arrives.
    EXPECT_GE(shortFrames, 2);
    EXPECT_EQ(f.fillCount(), 0) << "the end-of-data frame has no window";
}

TEST_F(Canal_Num_MemTest, APositionFromTheCallerMovesTheReadPositionNotTheTimeMap)
{
    MemoryInputRun run(1, 64);
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    for (int i = 0; i < 5; ++i) {
        run.feed();
        in.run(true);
    }
    // mReadPos already points one step of 8 past the last frame, which is why the step to the
    // given position is expected as 5000.5 - (lastRead - 8).
    double const lastRead = in.mReadPos;
    double const mapPos = in.mMapPos;
    run.g.framePositionGiven[0] = true;
    run.g.framePosition = 5000.5;
    run.feed();
    in.run(true);
    EXPECT_EQ(in.mOutput->mTime, 5000.5 / 1000.0);
    EXPECT_EQ(in.mOutput->mHop2, 5000.5 - (lastRead - 8));
    run.g.framePositionGiven[0] = false;
    run.feed();
    in.run(true);
    // The next frame continues 8 samples on from the given position. Its time map still runs from
    // the map position saved earlier, over one step of 8.
    EXPECT_EQ(in.mOutput->mTime * 1000.0, 5008.5);
    EXPECT_EQ(in.mOutput->mMapTimes[0] * 1000.0, mapPos);
    EXPECT_EQ(in.mOutput->mMapTimes.back() * 1000.0, mapPos + 8);
}

TEST_F(Canal_Num_MemTest, TheFirstFrameCarriesTheValuesAtItsPositionTheOthersTheirSegment)
{
    MemoryInputRun run(1, 64);
    // Breakpoints of 1200 and -1200 with transposition mode 2 must give a transposition of 2.0 and
    // a map value of 0.5 at both ends of the frame.
    run.g.breakPointDesc.initBP(BP_TRANSPOSITION_KE, 1200);
    run.g.breakPointDesc.initBP(BP_TRANSPOSITION_NC, -1200);
    run.g.analyseur[0].transpositionMode = 2;
    run.g.userData[0] = 7;
    run.g.userDataCount = 1;
    run.build();
    Canal_Num_Mem& in = run.channel(0);
    DataFrame const& f = *in.mOutput;
    run.feed();
    in.run(true);
    EXPECT_EQ(f.mTransposition, 2.0);
    EXPECT_THAT(f.mTranspMap, testing::ElementsAre(0.5, 0.5));
    EXPECT_EQ(f.mHop, 8.0);
    EXPECT_EQ(f.mUserData.size(), 0) << "user data reach the frame after the one that was current";
    // The second frame repeats the same values over its segment and now carries the user datum 7
    // set before build.
    run.feed();
    in.run(true);
    EXPECT_EQ(f.mTransposition, 2.0);
    EXPECT_THAT(f.mTranspMap, testing::ElementsAre(0.5, 0.5));
    EXPECT_EQ(f.mHop, 8.0);
    EXPECT_EQ(f.mHop2, 8.0);
    ASSERT_EQ(f.mUserData.size(), 1);
    EXPECT_EQ(f.mUserData[0], 7.0);
}

// With one channel processed and the others kept, the kept ones deliver
// chunks that follow the processed channel's windows step for step.
TEST_F(Canal_Num_MemTest, KeptChannelsDeliverChunksInStepWithTheProcessedOne)
{
    MemoryInputRun run(2, 64);
    // Only channel 0 is processed while the others are kept, so channel 1 is passive and delivers
    // plain chunks.
    run.g.canal[0].channelChosen = true;
    run.g.canal[0].channelKeep = true;
    run.g.canal[0].channelIndex = 0;
    run.build();
    Canal_Num_Mem& processed = run.channel(0);
    Canal_Num_Mem& kept = run.channel(1);
    EXPECT_FALSE(processed.mPassive);
    EXPECT_TRUE(kept.mPassive);
    // Counts the input samples handed out by the kept channel; consecutive chunks must join with
    // no gap or overlap.
    std::int64_t next = 0;
    for (int step = 0; step < 30; ++step) {
        run.feed();
        processed.run(true);
        kept.run(true);
        EXPECT_EQ(processed.mOutput->mWindowLen, 64);
        DataFrame const& f = *kept.mOutput;
        // Each kept chunk must end at the same map time as the processed frame of the same step.
        EXPECT_EQ(f.mMapTimes.back(), processed.mOutput->mMapTimes.back()) << "step " << step;
        for (int j = 0; j < f.mWindowLen; ++j, ++next)
            ASSERT_EQ(f.mBD[j], run.signal(1, next)) << "step " << step;
    }
    // More than 200 samples over 30 steps shows the chunks keep pace with the processed channel's
    // 8-sample step.
    EXPECT_GT(next, 200);
}

TEST_F(Canal_Num_MemTest, RefusedSettings)
{
    struct Case {
        char const* what;
        std::function<void(MemoryInputRun&)> set;
        int track;
        std::string expected;
    };
    qvx_test::loadBuiltCatalogue();
    Case const cases[] = {
        {"wrong type, main input", [](MemoryInputRun& r) { r.g.canal[0].channelType = "num-num"; }, 0,
         LookupMessage("qvx:badchantype1")},
        {"wrong type, second input",
         [](MemoryInputRun& r) {
             r.g.canal[1].channelType = "num-num";
             r.g.canal[1].rParam = 1000;
         },
         1, LookupMessage("qvx:badchantype2")},
        {"fixed step with locking",
         [](MemoryInputRun& r) {
             r.g.canal[0].defaultShift = false;
             r.g.canal[0].phaseSyncChannels = true;
         },
         0, "Parameter change locking '-sync_pc' cannot be combined with a fixed analysis step '-I'"},
        {"record of the other track", [](MemoryInputRun& r) { r.g.canal[0].inputIndex = 1; }, 0,
         "bug in Canal_Num_Mem::Canal_Num_Mem track numbers track 0 mTrack 0 params->mTrack 1 does not match"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryInputRun run(1, 64);
        c.set(run);
        // The channel is built and deleted at once. Construction must throw a text containing the
        // expected message, and the failed channel must not stay in inputModules.
        EXPECT_THAT(testing_support::thrownMessage(
                        [&] { delete new_canal_num_mem(&run.g, &run.g.canal[c.track], 0, c.track); }),
                    HasSubstr(c.expected));
        EXPECT_TRUE(run.g.inputModules[c.track].empty()) << "a failed channel leaves no trace";
    }
    MemoryInputRun run(1, 64);
    // delete_canal_num_mem refuses both a module of another type and a null pointer, naming itself
    // in the message.
    VoidModule other(&run.g, 0, 0);
    EXPECT_THAT(testing_support::thrownMessage([&] { delete_canal_num_mem(&other); }),
                HasSubstr("delete_canal_num_mem"));
    EXPECT_THAT(testing_support::thrownMessage([&] { delete_canal_num_mem(nullptr); }),
                HasSubstr("delete_canal_num_mem"));
    run.build();
    // Taken out of the harness's owned list so the harness does not delete it a second time.
    Canal_Num_Mem* in = run.owned.back();
    run.owned.pop_back();
    // Asked for the channel base id, the memory input returns itself.
    EXPECT_EQ(in->matchesType(Module_Canal_Base::mCanalBaseID), in);
    delete_canal_num_mem(in);
    // Deletion unregisters the channel and clears inputBoundsChannel.
    EXPECT_TRUE(run.g.inputModules[0].empty());
    EXPECT_EQ(run.g.inputBoundsChannel, nullptr);
}

TEST_F(Canal_Num_MemTest, PrintOfAnOpenEndedInput)
{
    // No length is set, so the input is open-ended: the print must report an unknown duration and
    // no start line, and two channels print as stereo.
    MemoryInputRun run(2, 64);
    run.build();
    qvx_test::MessageCapture capture;
    run.channel(0).print();
    EXPECT_THAT(capture.output(), HasSubstr(LookupMessage("ica-num-mem:moduletype")));
    EXPECT_THAT(capture.output(), HasSubstr(LookupMessage("icanal:duration_unknown")));
    EXPECT_THAT(capture.output(), HasSubstr(LookupMessage("ocanal-son:stereo")));
    EXPECT_THAT(capture.output(), testing::Not(HasSubstr("start :")));
}

TEST_F(Canal_Num_MemTest, ASteadyRunAllocatesNothing)
{
    MemoryInputRun run(3, 64);
    run.build();
    // Twenty warm-up steps let every buffer reach its working size before counting begins.
    for (int step = 0; step < 20; ++step) {
        run.feed();
        for (int c = 0; c < 3; ++c)
            run.channel(c).run(true);
    }
    testing_support::AllocationCounter counter;
    for (int step = 0; step < 50; ++step) {
        run.feed();
        for (int c = 0; c < 3; ++c)
            run.channel(c).run(true);
    }
    // Fifty further steps of feeding and running three channels must not allocate.
    EXPECT_EQ(counter.count(), 0);
}

} // namespace

namespace {

// A value in [-1, 1) for every sample, different across channels and times.
float noise(int c, std::int64_t n)
{
    std::uint64_t x = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(c + 1);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    // x >> 40 keeps the top 24 bits, 0 to 16777215. Dividing by 8388608 gives 0 to just under 2,
    // and subtracting 1 puts the value in [-1, 1).
    return static_cast<float>(static_cast<double>(x >> 40) / 8388608.0 - 1.0);
}

// memory input (chunks) [-> junction] -> pass-through [-> junction] -> memory output, per channel.
void buildChain(MemoryInputRun& run, int junctions)
{
    Globals& g = run.g;
    // 32-bit float output lets the final comparison expect the input bit for bit.
    g.outputParams[0].outputSampleCode = SAMPCODE_FLOAT;
    g.outputParams[0].outputSampleSize = SAMPSIZE_32BIT;
    // The input delivers chunks rather than windows.
    g.canal[0].framingFlag = false;
    for (int c = 0; c < g.channels; ++c) {
        // Each channel gets its own patch. Thread connectors placed before and after the
        // pass-through module cut the patch into parts for prepareThreads.
        Module_Patch* patch = new_patch(new_canal_num_mem(&g, &g.canal[0], c, 0));
        if (junctions >= 1)
            push_module(patch, new_threadconnector(&g, c, 0));
        push_module(patch, new VoidModule(&g, c, 0));
        if (junctions >= 2)
            push_module(patch, new_threadconnector(&g, c, 0));
        push_module(patch, new_ocanal_mem(&g, c));
        g.patches.push_back(patch);
    }
    ASSERT_TRUE(g.prepareThreads(&g));
    // Part 0 is left to the test, which drives it with run(1); every other part gets a thread
    // running run_part_patch_v2.
    for (std::size_t p = 1; p < g.parts.size(); ++p) {
        g.parts[p].started = true;
        g.parts[p].thread = std::thread(run_part_patch_v2, &g.parts[p]);
    }
}

// Ten seconds of three channels come back bit for bit, followed only by
// zeros, whether the chain runs on one thread or is cut into parts.
TEST_F(Canal_Num_MemTest, AChainFromMemoryInputToMemoryOutputGivesTheInputBack)
{
    for (int junctions : {0, 1, 2}) {
        SCOPED_TRACE(junctions);
        // Ten seconds at 44100 Hz is 441000 frames per channel, read in windows of 1024.
        MemoryInputRun run(3, 1024, 44100.0);
        run.length = 441000;
        run.signal = noise;
        buildChain(run, junctions);
        Globals& g = run.g;
        int passes = 0;
        int status = 0;
        // Stops on the end status -1, or after 10000 passes.
        while (status != -1 && passes < 10000) {
            run.feed();
            status = g.parts[0].run(1).status;
            ++passes;
            // On a single thread no channel may report its end before the part does.
            if (junctions == 0 && status != -1) {
                ASSERT_THAT(g.outputBuffer.channelEnded(), testing::Each(0)) << "pass " << passes;
            }
        }
        ASSERT_EQ(status, -1);
        EXPECT_THAT(g.outputBuffer.channelEnded(), testing::Each(1));
        std::int64_t const frames = g.outputBuffer.availableFrames();
        ASSERT_GE(frames, run.length);
        // Output may run past the input by at most 2 * 128 frames, and those frames must be zeros.
        EXPECT_LT(frames, run.length + 2 * 128 + 1);
        std::vector<float> out(static_cast<std::size_t>(frames) * 3);
        ASSERT_EQ(g.outputBuffer.getData(out.data(), static_cast<int>(frames)), frames);
        for (std::int64_t n = 0; n < frames; ++n)
            for (int c = 0; c < 3; ++c) {
                float const expected = n < run.length ? noise(c, n) : 0.0f;
                ASSERT_EQ(out[static_cast<std::size_t>(n * 3 + c)], expected) << "frame " << n << " channel " << c;
            }
        // Patches are cleaned up and the owned list cleared, so the harness does not delete the
        // modules again.
        qvx_internal::cleanup_patches(&g);
        run.owned.clear();
    }
}

} // namespace
