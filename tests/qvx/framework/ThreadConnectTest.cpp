/*
 * Tests ThreadConnect, the module that passes frames from one part of a patch to the next.
 * Junction sets up source, connector and reader on one thread. Without prepareSync, run(true)
 * swaps the connector's frame with its upstream frame and re-points writers and readers, and
 * run(false) changes nothing. After prepareSync the two sides wait for each other across threads,
 * an end or a stop releases both, and runPart drives whole parts on separate threads.
 */
#include "framework/ThreadConnect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "AllocationCounter.h"
#include "TestModules.h"
#include "ThrownMessage.h"
#include "framework/PartPatch.h"
#include "framework/Patches.h"

namespace {

using namespace qvx_test;
using It = Module_Patch::iterator;

// source -> connector -> reader, all on one thread.
struct Junction {
    Junction()
    {
        patch.reset(new_patch(source = new NumberSource(3)));
        push_module(patch.get(), connector = new_threadconnector(nullptr, 0, 0));
        push_module(patch.get(), reader = new PassThrough());
    }
    std::unique_ptr<Module_Patch> patch;
    NumberSource* source;
    ThreadConnect* connector;
    PassThrough* reader;
};

TEST(ThreadConnectTest, OneThreadHandsOverBySwapping)
{
    Junction j;
    // Blocking stays off until prepareSync is called.
    EXPECT_FALSE(j.connector->useBlocking());
    EXPECT_EQ(j.connector->mType, 2048);
    EXPECT_EQ(j.connector->mKind, 1);
    EXPECT_EQ(j.connector->mOutput->mWriter, j.connector);
    DataFrame* upstream = j.source->mOutput;
    DataFrame* downstream = j.connector->mOutput;
    EXPECT_EQ(j.reader->mInput, downstream);

    // Frame 0 is now in the source's frame. The downstream side on its own moves nothing.
    j.source->run(true);
    EXPECT_EQ(j.connector->run(false), 0);
    EXPECT_EQ(j.connector->mOutput, downstream) << "the downstream side alone changes nothing";

    // The swap is the hand-over. The connector now outputs the source's old frame holding 0, and
    // the source gets the connector's old frame to fill next, so nothing is copied.
    EXPECT_EQ(j.connector->run(true), 0);
    EXPECT_EQ(j.connector->mOutput, upstream);
    EXPECT_EQ(j.connector->mInput, downstream);
    EXPECT_EQ(j.source->mOutput, downstream);
    EXPECT_EQ(j.reader->mInput, upstream);
    EXPECT_EQ(upstream->mWriter, j.connector);
    EXPECT_EQ(downstream->mWriter, j.source);
    // The frame given back to the source still has the two map times the source writes into.
    EXPECT_EQ(downstream->mMapTimes.size(), 2);
    EXPECT_EQ(j.reader->run(true), 0);
    EXPECT_EQ(j.reader->mOutput->mBD[0], 0.f);
}

TEST(ThreadConnectTest, BothEndedReturnsWithoutHandOver)
{
    Junction j;
    // When both sides have ended, both calls return -1 at once and no frames change hands.
    j.source->mOutput->mEndOfData = true;
    j.connector->mOutput->mEndOfData = true;
    DataFrame* before = j.connector->mOutput;
    EXPECT_EQ(j.connector->run(true), -1);
    EXPECT_EQ(j.connector->mOutput, before);
    EXPECT_EQ(j.connector->run(false), -1);
}

TEST(ThreadConnectTest, FramesOfDifferentClassesAreRefused)
{
    Junction j;
    // The source frame keeps kind 0, so the error names in 0 and out 2, and the frames stay where
    // they were.
    j.connector->mOutput->mFrameKind = 2;
    DataFrame* before = j.connector->mOutput;
    EXPECT_EQ(testing_support::thrownMessage([&] { j.connector->run(true); }),
              "Quavix::InternalError::ThreadConnector::run::error cannot handle inhomogenous frame types in_right 0 "
              "and out 2 \n");
    EXPECT_EQ(j.connector->mOutput, before);
}

TEST(ThreadConnectTest, LastFrameEndsBothSides)
{
    Junction j;
    // With blocking on, the upstream run(true) and the downstream run(false) on the consumer
    // thread must meet. An ended source ends both sides and leaves the producer and consumer
    // counts equal.
    j.connector->prepareSync();
    j.source->mOutput->mEndOfData = true;
    int downstream = 0;
    std::thread consumer([&] { downstream = j.connector->run(false); });
    EXPECT_EQ(j.connector->run(true), -1);
    consumer.join();
    EXPECT_EQ(downstream, -1);
    EXPECT_TRUE(j.connector->mOutput->mEndOfData);
    EXPECT_EQ(j.connector->mConsumerCount, j.connector->mProducerCount);
}

TEST(ThreadConnectTest, StopEndsAWaitOnEitherSide)
{
    // Covers a wait on the upstream side (run(true)) and on the downstream side (run(false)).
    for (bool upstreamWaits : {true, false}) {
        Junction j;
        j.connector->prepareSync();
        DataFrame* before = j.connector->mOutput;
        int result = 7;
        std::thread waiter([&] { result = j.connector->run(upstreamWaits); });
        // The waiter may or may not have arrived yet: a stop ends the wait either way.
        j.connector->stop();
        waiter.join();
        EXPECT_FALSE(j.connector->useBlocking());
        EXPECT_EQ(j.connector->mOutput, before) << "nothing is handed over";
        // A stopped upstream wait returns 0; a stopped downstream wait returns -1 and marks its
        // own frame as ended.
        if (upstreamWaits) {
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(j.connector->mOutput->mEndOfData) << "the downstream side marks its own end";
        }
    }
}

// The pass loop of one part, reduced to what a straight pipeline needs.
void runPart(It begin, It end)
{
    // run_single moves pos forward itself; the inner loop relies on it reaching end. The outer
    // loop repeats passes until the last status is -1.
    PatchState state;
    bool spare = false;
    do {
        It pos = begin;
        bool newInput = true;
        while (pos != end) {
            bool const isConnector = (*pos)->mType == 2048;
            bool const isLast = std::next(pos) == end;
            PartPatch::run_single(state, pos, end, isConnector, isLast, newInput, spare, false);
        }
    } while (state.lastStatus != -1);
}

TEST(ThreadConnectTest, PipelinesOnThreadsPassEveryFrameOnceInOrder)
{
    int const count = 10000;
    for (int parts : {2, 3}) {
        SCOPED_TRACE(parts);
        std::unique_ptr<Module_Patch> patch(new_patch(new NumberSource(count)));
        std::vector<It> cuts;
        for (int p = 1; p < parts; ++p) {
            push_module(patch.get(), new_threadconnector(nullptr, 0, 0));
            push_module(patch.get(), new PassThrough());
        }
        auto* sink = new Sink();
        push_module(patch.get(), sink);
        // Each connector ends one part just after itself and starts the next part at itself. With
        // two parts, [source, connector] and [connector, pass, sink] share the connector, one side
        // in each.
        std::vector<It> starts{patch->mModules.begin()};
        std::vector<It> ends;
        for (It it = patch->mModules.begin(); it != patch->mModules.end(); ++it)
            if ((*it)->mType == 2048) {
                // Blocking is turned on before any thread starts, so no part runs against a
                // connector that does not wait.
                static_cast<ThreadConnect*>(it->get())->prepareSync();
                ends.push_back(std::next(it));
                starts.push_back(it);
            }
        ends.push_back(patch->mModules.end());
        std::vector<std::thread> threads;
        for (int p = 1; p < parts; ++p)
            threads.emplace_back(runPart, starts[p], ends[p]);
        // Part 0 runs here while the others run on their threads; all are joined before checking
        // the sink.
        runPart(starts[0], ends[0]);
        for (std::thread& t : threads)
            t.join();
        ASSERT_EQ(static_cast<int>(sink->values.size()), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(sink->values[i], i);
        EXPECT_EQ(sink->ends, 1);
    }
}

TEST(ThreadConnectTest, HandOverDoesNotAllocate)
{
    Junction j;
    // Two hand-overs first, so both frames have been used before counting starts.
    j.source->run(true);
    j.connector->run(true);
    j.source->run(true);
    j.connector->run(true);
    testing_support::AllocationCounter counter;
    // Each round swaps once upstream and once downstream; none of the 100 rounds may allocate.
    for (int i = 0; i < 100; ++i) {
        j.connector->run(true);
        j.connector->run(false);
    }
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
