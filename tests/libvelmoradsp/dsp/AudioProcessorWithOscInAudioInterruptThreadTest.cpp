/*
 * Tests how OSC messages sent from other threads reach the audio thread. ProcessOsc queues a
 * "/log" message carrying an int, and each performBlock runs one 16-frame Perform; p.log then
 * shows which values have been handled. One test holds the queue lock on another thread to check
 * that a block returns without waiting and the message runs in the next block. The other test has
 * two producers send interleaved streams and checks that each stream keeps its own order.
 */
#include "OscTestProcessor.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using dsp_testing::HostBlock;
using kvx::MessageFlag;
using kvx::OscMessage;
using Processor = dsp_testing::OscTestProcessor;

namespace {

OscMessage logMessage(int value)
{
    OscMessage m{kvx::OscAddressPattern("/log")};
    m.Add(value);
    return m;
}

void performBlock(Processor& p)
{
    HostBlock out(p.GetNumOutputs(), 16, true);
    p.Perform(out.data(), p.GetNumOutputs(), nullptr, 0, 16);
}

} // namespace

TEST(AudioProcessorWithOscInAudioInterruptThreads, ABusyQueueWaitsOneBlockWithoutBlockingTheAudioThread)
{
    Processor p(0, 3);
    // The message is queued before the lock is taken, so only the held lock keeps it from running
    // in the first block.
    p.ProcessOsc(logMessage(1), MessageFlag::normal, true);

    std::promise<void> locked, release;
    std::thread producer([&] {
        p.queueLock().Enter();
        locked.set_value();
        release.get_future().wait();
        p.queueLock().Exit();
    });
    // Waiting here makes sure the lock is held before the block runs; otherwise the block could
    // take the lock first and log the message.
    locked.get_future().wait();
    // The block returns while the producer still holds the lock.
    performBlock(p);
    EXPECT_TRUE(p.log.empty());
    EXPECT_EQ(p.numProcessed, 1);
    release.set_value();
    producer.join();

    performBlock(p);
    EXPECT_EQ(p.log, (std::vector<int>{1}));
}

TEST(AudioProcessorWithOscInAudioInterruptThreads, MessagesFromSeveralThreadsRunInTheOrderEachSentThem)
{
    constexpr int perProducer = 2000;
    Processor p(0, 3);
    auto const produce = [&p](int first) {
        for (int i = 0; i < perProducer; ++i)
            p.ProcessOsc(logMessage(first + i), MessageFlag::normal, true);
    };
    std::thread a(produce, 0);
    // The second producer's values start at 100000, above the first producer's 0 to 1999, so the
    // log can be split by value alone.
    std::thread b(produce, 100000);
    // The audio side keeps running blocks until all 4000 messages are logged; a lost message makes
    // this loop hang rather than fail.
    while (p.log.size() < 2 * perProducer)
        performBlock(p);
    a.join();
    b.join();

    std::vector<int> fromA, fromB;
    for (int value : p.log)
        (value < 100000 ? fromA : fromB).push_back(value);
    ASSERT_EQ(fromA.size(), std::size_t(perProducer));
    ASSERT_EQ(fromB.size(), std::size_t(perProducer));
    for (int i = 0; i < perProducer; ++i) {
        EXPECT_EQ(fromA[i], i);
        EXPECT_EQ(fromB[i], 100000 + i);
    }
}
