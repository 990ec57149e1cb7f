// schedule_delay()'s fixed records: messages of any size up to the records'
// room, put by several threads at once, taken whole and in order.

#include "ScheduledMessages.h"

#include "ext_proto.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using maxhost::ScheduledMessages;

t_atom number(long v)
{
    t_atom a {};
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return a;
}

// A message's atoms count up from its own number.
std::vector<t_atom> atomsOf(long message, short count)
{
    std::vector<t_atom> atoms;
    for (short i = 0; i < count; ++i)
        atoms.push_back(number(message + i));
    return atoms;
}

bool whole(const ScheduledMessages::Message& m)
{
    auto const first = static_cast<long>(m.due);
    for (short i = 0; i < m.argc; ++i)
        if (m.argv[i].a_type != A_LONG || m.argv[i].a_w.w_long != first + i)
            return false;
    return true;
}

TEST(ScheduledMessages, MessagesOfManyRecordsCrossTheEndOfTheRingWhole)
{
    ScheduledMessages records;
    long sent = 0;
    std::vector<long> taken;
    // Sizes that do not divide the ring, so that messages meet its end in
    // every position over the rounds.
    for (int round = 0; round < 50; ++round) {
        for (short size : {0, 1, 8, 9, 23, 64, 7}) {
            std::vector<t_atom> atoms = atomsOf(sent, size);
            ASSERT_TRUE(records.put(static_cast<double>(sent), nullptr, nullptr, nullptr, size, atoms.data()));
            ++sent;
        }
        records.takeAll([&](const ScheduledMessages::Message& m) {
            EXPECT_TRUE(whole(m)) << "message " << m.due;
            taken.push_back(static_cast<long>(m.due));
        });
        EXPECT_FALSE(records.waiting());
    }
    ASSERT_EQ(taken.size(), static_cast<size_t>(sent));
    for (long i = 0; i < sent; ++i)
        EXPECT_EQ(taken[static_cast<size_t>(i)], i);
}

TEST(ScheduledMessages, APutThatDoesNotFitIsRefusedAndTheRecordsStayUsable)
{
    ScheduledMessages records;
    std::vector<t_atom> huge = atomsOf(0, static_cast<short>(ScheduledMessages::capacity * ScheduledMessages::atomsPerRecord + 1));
    EXPECT_FALSE(records.put(0, nullptr, nullptr, nullptr, static_cast<short>(huge.size()), huge.data()));
    std::vector<t_atom> half = atomsOf(0, static_cast<short>(ScheduledMessages::capacity * ScheduledMessages::atomsPerRecord / 2));
    EXPECT_TRUE(records.put(0, nullptr, nullptr, nullptr, static_cast<short>(half.size()), half.data()));
    EXPECT_TRUE(records.put(0, nullptr, nullptr, nullptr, static_cast<short>(half.size()), half.data()));
    EXPECT_FALSE(records.put(0, nullptr, nullptr, nullptr, 0, nullptr)); // full
    int count = 0;
    records.takeAll([&](const ScheduledMessages::Message& m) {
        EXPECT_TRUE(whole(m));
        ++count;
    });
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(records.put(0, nullptr, nullptr, nullptr, 0, nullptr));
}

// Several threads put while one takes: every message arrives once, whole,
// and each thread's messages in the order it put them.
TEST(ScheduledMessages, ConcurrentPutsArriveOnceWholeAndInEachThreadsOrder)
{
    ScheduledMessages records;
    constexpr int threads = 4;
    constexpr long perThread = 5000;
    std::vector<std::thread> putters;
    for (int t = 0; t < threads; ++t)
        putters.emplace_back([&records, t] {
            for (long i = 0; i < perThread; ++i) {
                // The message's number says its thread and its place.
                long const message = t * perThread * 100 + i * 100;
                std::vector<t_atom> atoms = atomsOf(message, static_cast<short>(i % 19));
                while (!records.put(static_cast<double>(message), nullptr, nullptr, nullptr,
                                    static_cast<short>(atoms.size()), atoms.data()))
                    std::this_thread::yield();
            }
        });
    std::vector<long> next(threads, 0);
    long received = 0;
    auto take = [&] {
        records.takeAll([&](const ScheduledMessages::Message& m) {
            auto const message = static_cast<long>(m.due);
            auto const t = static_cast<size_t>(message / (perThread * 100));
            ASSERT_LT(t, next.size());
            EXPECT_EQ(message % (perThread * 100), next[t] * 100);
            EXPECT_TRUE(whole(m));
            ++next[t];
            ++received;
        });
    };
    while (received < threads * perThread)
        take();
    for (auto& p : putters)
        p.join();
    take();
    EXPECT_EQ(received, threads * perThread);
    EXPECT_FALSE(records.waiting());
}

} // namespace
