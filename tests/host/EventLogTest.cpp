// What the host holds of the messages objects send: each one until the
// session has taken it and no box of its object reads any more, so that a run
// that only takes them holds no more than it sent since the last take.

#include "HostFixtures.h"

#include "Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace maxhost;

namespace {

constexpr int rounds = 200;
constexpr int blocksPerRound = 16;

// The probe at "@perform 1" sends three messages a block: the block's count
// from the audio thread, and what that block scheduled and deferred.
TEST(EventsKept, ARunWhoseEventsAreOnlyTakenHoldsNoMoreThanOneTakeOfThem)
{
    Settings settings = hosttest::probeSettings();
    settings.keepEvents = false;
    Session session(settings);
    session.create("hostprobe~ @perform 1");
    session.dspOn();
    EventLog& log = Runtime::get().events;
    size_t taken = 0;
    size_t most = 0;
    for (int round = 0; round < rounds; ++round) {
        session.runBlocks(blocksPerRound);
        size_t const held = log.kept();
        size_t const fresh = session.takeEvents().size();
        ASSERT_EQ(held, fresh) << "round " << round;
        ASSERT_EQ(log.kept(), 0u) << "round " << round;
        taken += fresh;
        most = std::max(most, held);
    }
    EXPECT_GE(taken, size_t(3 * rounds * blocksPerRound));
    EXPECT_LE(most * rounds / 2, taken);
}

// The runner's way: one long run whose messages go to a sink as the session
// meets them between blocks; none is lost and none is held past its block.
TEST(EventsKept, ALongRunWhoseEventsGoToASinkHoldsNoneOfThem)
{
    Settings settings = hosttest::probeSettings();
    settings.keepEvents = false;
    Session session(settings);
    std::vector<std::string> counts;
    size_t largest = 0;
    session.setEventSink([&](const std::vector<OutletEvent>& events) {
        largest = std::max(largest, events.size());
        for (const OutletEvent& e : events)
            if (e.outlet == 2)
                counts.push_back(e.text());
    });
    session.create("hostprobe~ @perform 1");
    session.dspOn();
    session.runBlocks(rounds * blocksPerRound);
    EXPECT_EQ(Runtime::get().events.kept(), 0u);
    ASSERT_EQ(counts.size(), size_t(rounds * blocksPerRound));
    for (size_t i = 0; i < counts.size(); ++i)
        ASSERT_EQ(counts[i], std::to_string(i + 1));
    EXPECT_LE(largest, size_t(2 * blocksPerRound));
}

// An object's outlets are numbered for good as it goes, so that what it sent
// keeps its outlets when it is taken later, and the host forgets the object.
TEST(EventsKept, MessagesTakenAfterTheirObjectIsFreedKeepTheirOutlets)
{
    Settings settings = hosttest::probeSettings();
    settings.keepEvents = false;
    Session session(settings);
    for (int i = 0; i < 3; ++i) {
        Box& p = session.create("hostprobe~");
        p.send("outlets");
        session.free(p);
    }
    std::vector<std::string> sent;
    for (const OutletEvent& e : session.takeEvents())
        sent.push_back(std::to_string(e.outlet) + " " + e.text());
    std::vector<std::string> const each {"3 gainset 3", "2 7", "3 right"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), each.begin(), each.end());
    EXPECT_EQ(sent, expected);
}

// A box reads every message of its object, taken or not, for as long as it
// lives; the messages of a freed box's object go once they are taken.
TEST(EventsKept, ABoxReadsItsObjectsTakenEventsUntilItIsFreed)
{
    Session session(hosttest::probeSettings());
    Box& reader = session.create("hostprobe~ @perform 1");
    Box& other = session.create("hostprobe~ @perform 1");
    session.dspOn();
    for (int round = 0; round < rounds; ++round) {
        session.runBlocks(blocksPerRound);
        session.takeEvents();
    }
    std::vector<std::string> const counts = reader.messagesAt(2);
    ASSERT_EQ(counts.size(), size_t(rounds * blocksPerRound));
    EXPECT_EQ(counts.back(), std::to_string(rounds * blocksPerRound));
    EXPECT_EQ(other.messagesAt(2).size(), counts.size());

    session.dspOff();
    session.free(other);
    session.takeEvents();
    EventLog& log = Runtime::get().events;
    EXPECT_EQ(log.kept(), reader.events().size());
    session.free(reader);
    session.takeEvents();
    EXPECT_EQ(log.kept(), 0u);
}

} // namespace
