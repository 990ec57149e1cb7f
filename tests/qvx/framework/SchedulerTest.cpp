/*
 * Tests the scheduler that cuts each channel's patch into parts at its thread connectors and runs
 * those parts. Part 0 runs on the calling thread, and startThreads gives every other part a thread
 * of its own. buildChannel makes each channel from a NumberSource, a Splitter, a Hesitant, a Copy
 * (or a module passed in) and a Sink, with zero to two connectors. Splitter's status 2 and
 * Hesitant's status 4 make the scheduler run a module again. A run follows a fixed order: set
 * channels and patches, call prepareThreads, call startThreads, then run part 0. The fixture's
 * destructor cleans up its own Globals g.
 */
#include "framework/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "TestModules.h"
#include "framework/Connexion.h"
#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "framework/PartPatch.h"
#include "framework/Patches.h"
#include "framework/ThreadConnect.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_test;

// A module with its own output frame, copying the first sample of its input.
class Stage : public Module {
public:
    Stage() : Module(nullptr, 0x100, 0x1000, 0, 0) { mName = "stage"; }
    DataFrame* connect(DataFrame* input) override
    {
        // The clone gives the stage an output frame shaped like its input. The writer is reset and
        // the reader list cleared, so the copy does not claim the upstream frame's writer or
        // readers.
        mOutput = input->clone();
        mOutput->mWriter = this;
        mOutput->mReaders.clear();
        return Module::connect(input);
    }

protected:
    // Writes only the first sample and clears the end mark, returning 0 so a run can return it
    // directly as its status.
    int emit(float value)
    {
        mOutput->mBD[0] = value;
        mOutput->mEndOfData = false;
        return 0;
    }
    // Passes the input's end mark on, so the end travels down the chain: -1 once the input has
    // ended, 0 otherwise.
    int endIfEnded()
    {
        mOutput->mEndOfData = mInput->mEndOfData;
        return mInput->mEndOfData ? -1 : 0;
    }
};

// Every input v leaves as 2v, then, on the runner's return, 2v + 1 (status 2 between).
class Splitter : public Stage {
public:
    // Input 3 arrives with newInput true, emits 6 and returns 2. The call that follows with
    // newInput false emits 7 and returns 0. So 200 source frames reach the sink as 0 to 399.
    int run(bool newInput) override
    {
        if (!newInput)
            return emit(2 * mInput->mBD[0] + 1);
        if (mInput->mEndOfData)
            return endIfEnded();
        emit(2 * mInput->mBD[0]);
        return 2;
    }
};

// Every third frame asks to be run again first (status 4) before passing it on.
class Hesitant : public Stage {
public:
    // seen counts only calls with new input. On the 3rd, 6th and later multiples it returns 4
    // without emitting. The next call, with newInput false, emits that same frame.
    int run(bool newInput) override
    {
        if (mInput->mEndOfData)
            return endIfEnded();
        if (newInput && ++seen % 3 == 0)
            return 4;
        return emit(mInput->mBD[0]);
    }
    int seen = 0;
};

class Copy : public Stage {
public:
    int run(bool) override
    {
        if (mInput->mEndOfData)
            return endIfEnded();
        return emit(mInput->mBD[0]);
    }
};

class Failing : public Copy {
public:
    // calls counts every run, new input or not, so the fifth call throws whatever the frame holds.
    int run(bool newInput) override
    {
        if (++calls == 5)
            throw std::runtime_error("stage five failed");
        return Copy::run(newInput);
    }
    int calls = 0;
};

struct Channel {
    Module_Patch* patch;
    Sink* sink;
};

// source -> splitter [-> connector] -> hesitant [-> connector] -> copy -> sink
Channel buildChannel(Globals& g, int channel, int frames, int cuts, Module* last = nullptr)
{
    // cuts gives 0, 1 or 2 connectors, which the scheduler test expects to become cuts + 1 parts.
    Module_Patch* patch = new_patch(new NumberSource(frames));
    push_module(patch, new Splitter);
    if (cuts >= 1)
        push_module(patch, new_threadconnector(&g, channel, 0));
    push_module(patch, new Hesitant);
    if (cuts >= 2)
        push_module(patch, new_threadconnector(&g, channel, 0));
    push_module(patch, last ? last : new Copy);
    Sink* sink = new Sink;
    push_module(patch, sink);
    return {patch, sink};
}

// Starts every part but the first on a thread of its own, as the main routine
// does; the part is marked started before its thread can read the mark.
void startThreads(Globals& g)
{
    // Starts at 1 because part 0 is run on the calling thread through run(-1).
    for (std::size_t p = 1; p < g.parts.size(); ++p) {
        g.parts[p].started = true;
        g.parts[p].thread = std::thread(run_part_patch_v2, &g.parts[p]);
    }
}

class SchedulerTest : public ::testing::Test {
protected:
    // Only g is cleaned here; tests that build their own Globals clean it themselves.
    ~SchedulerTest() override { qvx_internal::cleanup_patches(&g); }
    Globals g{0, nullptr};
};

TEST_F(SchedulerTest, OneTwoOrThreePartsDeliverEveryFrameOnceInOrder)
{
    // Splitter turns each frame v into 2v and 2v + 1, so 200 frames give every value from 0 to 399
    // in order.
    int const frames = 200;
    std::vector<int> expected;
    for (int v = 0; v < 2 * frames; ++v)
        expected.push_back(v);
    for (int cuts = 0; cuts <= 2; ++cuts) {
        SCOPED_TRACE(cuts);
        // A fresh Globals for each cut count keeps parts and threads from one round out of the
        // next.
        Globals run(0, nullptr);
        run.channels = 2;
        std::vector<Channel> channels;
        for (int c = 0; c < run.channels; ++c) {
            channels.push_back(buildChannel(run, c, frames, cuts));
            run.patches.push_back(channels.back().patch);
        }
        ASSERT_TRUE(run.prepareThreads(&run));
        ASSERT_EQ(run.parts.size(), static_cast<std::size_t>(cuts + 1));
        startThreads(run);
        // Status -1 means every channel has ended; by then every thread has been joined, as the
        // next check shows.
        EXPECT_EQ(run.parts[0].run(-1).status, -1);
        for (PartPatch const& part : run.parts)
            EXPECT_FALSE(part.thread.joinable());
        for (Channel const& channel : channels) {
            EXPECT_EQ(channel.sink->values, expected);
            // A channel that ended is run again while the others go on: it sees only ends.
            EXPECT_GE(channel.sink->ends, 1);
            EXPECT_EQ(channel.sink->afterEnd, 0);
        }
        // A call after the end joins nothing twice and keeps the status.
        EXPECT_EQ(run.parts[0].run(-1).status, -1);
        // run goes out of scope at the end of the round, so it is cleaned here; the fixture only
        // cleans g.
        qvx_internal::cleanup_patches(&run);
    }
}

TEST_F(SchedulerTest, AFailureInTheLastOfThreePartsIsThrownByTheFirst)
{
    g.channels = 1;
    // With two cuts the Failing module sits in the third part, so its fifth call throws on that
    // part's thread, not on the caller's.
    g.patches.push_back(buildChannel(g, 0, 100, 2, new Failing).patch);
    g.prepareThreads(&g);
    startThreads(g);
    try {
        // The error from the other thread must come back out of part 0's run; reaching FAIL means
        // it was lost.
        g.parts[0].run(-1);
        FAIL();
    } catch (qvx_2_99_94::QVXError const& e) {
        EXPECT_STREQ(e.what(), "stage five failed");
    }
    // After rethrowing, the scheduler has asked every part to stop, joined all threads and left no
    // error stored in a part.
    EXPECT_TRUE(g.stopRequested.load());
    for (PartPatch const& part : g.parts)
        EXPECT_FALSE(part.thread.joinable());
    EXPECT_EQ(g.parts[1].error, nullptr);
    EXPECT_EQ(g.parts[2].error, nullptr);
}

TEST_F(SchedulerTest, PassesAreCountedAndASteadyPassAllocatesNothing)
{
    g.channels = 1;
    Channel const channel = buildChannel(g, 0, 1000, 0);
    g.patches.push_back(channel.patch);
    g.prepareThreads(&g);
    PartPatch& part = g.parts[0];
    // run(0) returns status 0 and delivers nothing to the sink.
    EXPECT_EQ(part.run(0).status, 0);
    EXPECT_TRUE(channel.sink->values.empty());
    // Reserving the sink's vector and warming up with ten runs keeps the sink's own growth, and
    // first-pass growth, out of the allocation count.
    channel.sink->values.reserve(4000);
    for (int i = 0; i < 10; ++i)
        part.run(1);
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(part.run(1).status, -1);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(SchedulerTest, ChannelsWithFewerConnectorsEndEarlyInTheirEmptyParts)
{
    g.channels = 2;
    // Channel a has two connectors and b none, so there are three parts. In parts 1 and 2, b's
    // start equals its end: an empty range that ends at once.
    Channel const a = buildChannel(g, 0, 50, 2);
    Channel const b = buildChannel(g, 1, 50, 0);
    g.patches = {a.patch, b.patch};
    g.prepareThreads(&g);
    ASSERT_EQ(g.parts.size(), 3u);
    EXPECT_EQ(g.parts[1].starts[1], g.parts[1].ends[1]);
    EXPECT_EQ(g.parts[2].starts[1], g.parts[2].ends[1]);
    startThreads(g);
    EXPECT_EQ(g.parts[0].run(-1).status, -1);
    EXPECT_EQ(a.sink->values, b.sink->values);
    // 50 frames per channel, doubled by the Splitter, give 100 values each.
    EXPECT_EQ(a.sink->values.size(), 100u);
}

TEST_F(SchedulerTest, PatchesThatCannotBeCutAreRefused)
{
    // With no channels there is nothing to cut; a null patch for a channel is refused as well.
    EXPECT_THROW(g.prepareThreads(&g), qvx_2_99_94::InternalError);
    g.channels = 1;
    g.patches.push_back(nullptr);
    EXPECT_THROW(g.prepareThreads(&g), qvx_2_99_94::InternalError);
}

TEST_F(SchedulerTest, CleanupLeavesOneNullEntryPerChannel)
{
    g.channels = 2;
    g.patches = {buildChannel(g, 0, 5, 0).patch, buildChannel(g, 1, 5, 1).patch};
    g.currentPatch = new_patch(new NumberSource(1));
    qvx_internal::cleanup_patches(&g);
    EXPECT_EQ(g.patches, (std::vector<Module_Patch*>{nullptr, nullptr}));
    EXPECT_EQ(g.currentPatch, nullptr);
}

TEST_F(SchedulerTest, AStopRequestEndsAPartThatMayStop)
{
    g.channels = 1;
    g.patches.push_back(buildChannel(g, 0, 1000, 0).patch);
    g.prepareThreads(&g);
    // The argument 5 leaves most of the 1000 frames unread. With a stop requested, part 0, which
    // may stop, returns 2 instead of running to the end (-1).
    g.parts[0].run(5);
    g.stopRequested = true;
    EXPECT_EQ(g.parts[0].run(-1).status, 2);
}

} // namespace

namespace {

class CountingResets : public Copy {
public:
    // Counts how many times Globals::reset reaches this module; the test expects exactly one.
    void reset() override { ++resets; }
    int resets = 0;
};

TEST(GlobalsResetTest, ReturnsARunToItsStart)
{
    Globals g(0, nullptr);
    g.channels = 1;
    auto* counting = new CountingResets;
    g.patches.push_back(buildChannel(g, 0, 10, 1, counting).patch);
    g.prepareThreads(&g);
    // Each field below is set away from its start value so that reset can be seen to restore it.
    g.parts[0].states[0].returnPoints.push_back(g.parts[0].starts[0]);
    g.parts[0].status = 1;
    g.parts[1].stopEnabled = true;
    g.inputEnded = true;
    g.feedSilence[1] = true;
    g.inputWraps[0] = 3;
    g.inputPosition = 99;
    g.inputRing[0].assign(8, 0.5f);
    g.maxLookahead = 0.25;

    g.reset();
    EXPECT_EQ(counting->resets, 1);
    EXPECT_FALSE(g.inputEnded || g.feedSilence[1]);
    EXPECT_EQ(g.inputWraps[0], 0);
    EXPECT_EQ(g.inputPosition, 0);
    EXPECT_EQ(g.inputRing[0], std::vector<float>(8, 0.0f));
    EXPECT_EQ(g.maxLookahead, 0.0);
    EXPECT_TRUE(g.parts[0].states[0].returnPoints.empty());
    EXPECT_EQ(g.parts[0].status, 0);
    // After reset only part 0 may stop, whatever was set before.
    EXPECT_TRUE(g.parts[0].stopEnabled);
    EXPECT_FALSE(g.parts[1].stopEnabled);
    // After reset, the OS control no longer accepts useStartOS and throws InternalError.
    EXPECT_THROW(g.osControl.useStartOS(), qvx_2_99_94::InternalError);
    qvx_internal::cleanup_patches(&g);
}

} // namespace
