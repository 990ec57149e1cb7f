// schedule_delay() as perform routines call it: messages put without a lock
// or an allocation, taken over by the scheduler in order.

#include "Scheduler.h"

#include "AllocationCounter.h"
#include "Runtime.h"
#include "ThreadRole.h"

#include "ext_proto.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

using maxhost::Scheduler;

// What the scheduled calls received: (object, first atom).
std::vector<std::pair<void*, long>> received;

void record(void* x, t_symbol*, long argc, t_atom* argv)
{
    received.emplace_back(x, argc > 0 ? static_cast<long>(argv[0].a_w.w_long) : -1);
}

t_atom number(long v)
{
    t_atom a {};
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return a;
}

class SchedulerMessages : public testing::Test {
protected:
    SchedulerMessages() { received.clear(); }

    void put(Scheduler& s, double ms, void* owner, long value)
    {
        t_atom a = number(value);
        s.addMessage(ms, owner, reinterpret_cast<method>(record), nullptr, 1, &a);
    }

    int self = 0, other = 0;
};

TEST_F(SchedulerMessages, TheAudioThreadPutsMessagesWithoutAllocating)
{
    Scheduler s;
    long allocations = -1;
    std::thread audio([&] {
        maxhost::setCurrentThreadRole(maxhost::ThreadRole::Audio);
        testing_support::AllocationCounter counter;
        for (long i = 0; i < 100; ++i)
            put(s, i % 2 == 0 ? 0 : 10, &self, i);
        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(s.hasDue());
    EXPECT_EQ(s.runDue(), 50u);
    s.advanceTo(10);
    EXPECT_EQ(s.runDue(), 50u);
    ASSERT_EQ(received.size(), 100u);
    for (long i = 0; i < 50; ++i) {
        EXPECT_EQ(received[static_cast<size_t>(i)].second, 2 * i);
        EXPECT_EQ(received[static_cast<size_t>(50 + i)].second, 2 * i + 1);
    }
}

// Beyond the fixed records (or with more atoms than a record holds) a
// message is scheduled the ordinary way: none is lost.
TEST_F(SchedulerMessages, MessagesBeyondTheRecordsAreStillDelivered)
{
    Scheduler s;
    long const count = 3 * static_cast<long>(maxhost::ScheduledMessages::capacity);
    for (long i = 0; i < count; ++i)
        put(s, 0, &self, i);
    std::vector<t_atom> many(20, number(7));
    s.addMessage(0, &self, reinterpret_cast<method>(record), nullptr, static_cast<short>(many.size()), many.data());
    while (s.runDue() > 0) {
    }
    ASSERT_EQ(received.size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(received.back().second, 7);
}

// The audio thread may neither allocate nor wait: what finds no record is
// lost, and the scheduler says so once, off the audio thread.
TEST_F(SchedulerMessages, AudioThreadMessagesThatFindNoRecordAreLostAndReported)
{
    Scheduler s;
    maxhost::Console& console = maxhost::Runtime::get().console;
    console.takeNew();
    long const count = static_cast<long>(maxhost::ScheduledMessages::capacity) + 3;
    std::thread audio([&] {
        maxhost::setCurrentThreadRole(maxhost::ThreadRole::Audio);
        for (long i = 0; i < count; ++i)
            put(s, 0, &self, i);
    });
    audio.join();
    EXPECT_EQ(s.runDue(), maxhost::ScheduledMessages::capacity);
    std::vector<maxhost::ConsoleLine> lines = console.takeNew();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, maxhost::ConsoleLine::Kind::Error);
    EXPECT_NE(lines[0].line().find("schedule_delay: 3 message(s) from the audio thread were lost"), std::string::npos)
        << lines[0].line();
    s.runDue();
    EXPECT_TRUE(console.takeNew().empty());
}

TEST_F(SchedulerMessages, PurgeAndClearDropMessagesNotTakenYet)
{
    Scheduler s;
    put(s, 0, &self, 1);
    put(s, 0, &other, 2);
    s.purge(&self);
    EXPECT_EQ(s.runDue(), 1u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_pair(static_cast<void*>(&other), 2L));
    put(s, 0, &self, 3);
    s.clear();
    EXPECT_FALSE(s.hasDue());
    EXPECT_EQ(s.runDue(), 0u);
}

} // namespace
