/*
 * Tests the OSC interface queue across threads using TestProcessor, which records in handled the
 * text of each message it runs. Producers call AddToQueue, while the audio side calls
 * ProcessMessageOrBundleInQueue once per block. One test holds the queue lock from another thread
 * to show that a blocked block runs nothing and the next runs everything in order. The other runs
 * three producers against the audio loop and checks that each message is delivered once, with each
 * producer's messages kept in order.
 */
#include "OscInterfaceTestProcessor.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

using kvx::MessageFlag;
using osc_test::message;
using osc_test::TestProcessor;

// The audio thread only tries the queue's lock: while a producer holds it,
// nothing runs, and the next block runs everything queued, in order.
TEST(OscInterfaceQueueThreads, BusyLockSkipsOneBlockThenEverythingRunsInOrder)
{
    TestProcessor processor;
    processor.AddToQueue(message("/gain 1"));
    processor.AddToQueue(osc_test::bundleOf({"/label a", "/gain 2"}));

    std::promise<void> locked;
    std::promise<void> release;
    // Waiting on locked guarantees the lock is held before the producer starts and before the
    // first block is processed.
    std::thread holder([&] {
        processor.getQueueLock().Enter();
        locked.set_value();
        release.get_future().wait();
        processor.getQueueLock().Exit();
    });
    locked.get_future().wait();
    std::thread producer([&] { processor.AddToQueue(message("/gain 3")); });

    // A block that finds the lock busy still returns true but handles nothing.
    EXPECT_TRUE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false));
    EXPECT_TRUE(processor.handled.empty());

    release.set_value();
    holder.join();
    producer.join();
    // The queued bundle runs as its two messages in their order, between the messages queued
    // before and after it.
    EXPECT_TRUE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false));
    EXPECT_EQ(processor.handled, (std::vector<std::string>{"/gain 1", "/label \"a\"", "/gain 2", "/gain 3"}));
    // With the queue empty, a further block returns true and handles nothing more.
    EXPECT_TRUE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false));
    EXPECT_EQ(processor.handled.size(), 4u);
}

// Producers queue while the audio side drains block after block: every
// message runs exactly once, each producer's messages in their order.
TEST(OscInterfaceQueueThreads, ProducersAndTheAudioThreadTogether)
{
    TestProcessor processor;
    constexpr int producers = 3;
    constexpr int perProducer = 500;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i)
                processor.AddToQueue(message(("/p" + std::to_string(p) + " " + std::to_string(i)).c_str()));
        });
    std::thread audio([&] {
        // The audio loop runs until all 1500 messages (3 producers × 500) have been handled.
        while (processor.handled.size() < producers * perProducer)
            processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false);
    });
    for (auto& thread : threads)
        thread.join();
    audio.join();

    std::vector<int> next(producers, 0);
    for (std::string const& text : processor.handled) {
        // Messages read "/p<digit> <i>", so the character at index 2 is the producer number, which
        // holds as long as there are fewer than ten producers.
        int const p = text[2] - '0';
        EXPECT_EQ(text, "/p" + std::to_string(p) + " " + std::to_string(next[p]));
        ++next[p];
    }
    // Every producer's counter reaching 500 shows that no message was lost or repeated.
    EXPECT_EQ(next, std::vector<int>(producers, perProducer));
}
