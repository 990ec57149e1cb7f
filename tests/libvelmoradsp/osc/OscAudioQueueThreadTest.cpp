#include "osc/OscAudioQueue.h"

#include "concurrency/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using kvx::MessageFlag;
using kvx::OscAudioQueue;
using kvx::OscMessage;

namespace {

OscMessage message(std::string const& text)
{
    return OscMessage::CreateFromText(kvx::String(text));
}

// The interface's side of the queue: a message whose address begins with
// "/main" works on the main thread; every run is recorded with the thread
// that made it.
class RecordingClient : public OscAudioQueue::Client {
public:
    struct Run {
        std::string text;
        std::thread::id thread;
    };

    void PrepareQueued(kvx::QueuedPreparation& preparation) const override
    {
        preparation.onMainThread = preparation.message->GetAddressPattern().GetText().ToStdString().starts_with("/main");
    }
    bool RunQueued(OscMessage const& message, MessageFlag const&) override
    {
        std::lock_guard const guard(mutex);
        runs.push_back({message.ToString().ToStdString(), std::this_thread::get_id()});
        return true;
    }
    void PrepareAgain(kvx::QueuedPreparation&) const override {}

    std::vector<Run> takeRuns()
    {
        std::lock_guard const guard(mutex);
        return std::exchange(runs, {});
    }
    std::size_t numRuns()
    {
        std::lock_guard const guard(mutex);
        return runs.size();
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> all;
        for (Run const& run : takeRuns())
            all.push_back(run.text);
        return all;
    }

private:
    std::mutex mutex;
    std::vector<Run> runs;
};

// The host's deferral: a flag the test's main thread watches.
struct MainThreadFlag : OscAudioQueue::MainThreadCaller {
    void CallSoon() noexcept override { called.store(true); }
    std::atomic<bool> called{false};
};

} // namespace

// The audio thread only tries the queue's lock: while a producer holds it,
// nothing runs, and the next block runs everything queued, in order.
TEST(OscAudioQueueThreads, BusyLockSkipsOneBlockThenEverythingRunsInOrder)
{
    RecordingClient client;
    OscAudioQueue queue(client);
    queue.Add(message("/gain 1"));
    kvx::OscBundle bundle;
    bundle.Add(message("/label a"));
    bundle.Add(message("/gain 2"));
    queue.Add(bundle);

    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        queue.GetLock().Enter();
        locked.set_value();
        release.get_future().wait();
        queue.GetLock().Exit();
    });
    locked.get_future().wait();
    std::thread producer([&] { queue.Add(message("/gain 3")); });

    EXPECT_TRUE(queue.Process(MessageFlag::normal, false));
    EXPECT_EQ(client.numRuns(), 0u);

    release.set_value();
    holder.join();
    producer.join();
    EXPECT_TRUE(queue.Process(MessageFlag::normal, false));
    EXPECT_EQ(client.texts(), (std::vector<std::string>{"/gain 1", "/label \"a\"", "/gain 2", "/gain 3"}));
    EXPECT_TRUE(queue.Process(MessageFlag::normal, false));
    EXPECT_EQ(client.numRuns(), 0u);
}

// Producers queue while the audio side drains block after block: every
// message runs exactly once, each producer's messages in their order.
TEST(OscAudioQueueThreads, ProducersAndTheAudioThreadTogether)
{
    RecordingClient client;
    OscAudioQueue queue(client);
    constexpr int producers = 3;
    constexpr int perProducer = 500;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i)
                queue.Add(message("/p" + std::to_string(p) + " " + std::to_string(i)));
        });
    std::thread audio([&] {
        while (client.numRuns() < producers * perProducer)
            queue.Process(MessageFlag::normal, false);
    });
    for (auto& thread : threads)
        thread.join();
    audio.join();

    std::vector<int> next(producers, 0);
    for (std::string const& text : client.texts()) {
        int const p = text[2] - '0';
        EXPECT_EQ(text, "/p" + std::to_string(p) + " " + std::to_string(next[p]));
        ++next[p];
    }
    EXPECT_EQ(next, std::vector<int>(producers, perProducer));
}

// Producers queue messages for both threads while the audio thread runs
// block after block and the main thread runs what it is handed: each message
// runs once, on its own thread, and all of them in the order they were
// queued, so nothing queued after a held message overtakes it.
TEST(OscAudioQueueThreads, HeldMessagesRunOnTheMainThreadInTheirPlace)
{
    RecordingClient client;
    OscAudioQueue queue(client);
    MainThreadFlag mainThread;
    queue.SetMainThreadCaller(&mainThread);
    constexpr int total = 2000;
    std::thread producer([&] {
        for (int i = 0; i < total; ++i)
            queue.Add(message((i % 7 == 3 ? "/main " : "/audio ") + std::to_string(i)));
    });
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            queue.Process(MessageFlag::normal, false);
    });
    int heldRun = 0;
    while (client.numRuns() < total) {
        if (mainThread.called.exchange(false)) {
            EXPECT_TRUE(queue.RunHeldMessage());
            ++heldRun;
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    producer.join();
    queue.SetMainThreadCaller(nullptr);

    std::vector<RecordingClient::Run> const runs = client.takeRuns();
    ASSERT_EQ(runs.size(), std::size_t(total));
    for (int i = 0; i < total; ++i) {
        bool const onMain = i % 7 == 3;
        EXPECT_EQ(runs[i].text, (onMain ? "/main " : "/audio ") + std::to_string(i));
        EXPECT_EQ(runs[i].thread == std::this_thread::get_id(), onMain) << runs[i].text;
    }
    EXPECT_EQ(heldRun, (total + 3) / 7);
}

// DSP stops while a message waits for the main thread: the delivering
// thread runs it and the rest that waited behind it, then what was queued
// since, and a later block finds nothing left to run.
TEST(OscAudioQueueThreads, WhatAHoldLeftRunsFirstOnceDspStops)
{
    RecordingClient client;
    OscAudioQueue queue(client);
    MainThreadFlag mainThread;
    queue.SetMainThreadCaller(&mainThread);
    for (char const* text : {"/audio 1", "/main 2", "/audio 3"})
        queue.Add(message(text));
    std::thread([&] { queue.Process(MessageFlag::normal, false); }).join();
    EXPECT_TRUE(mainThread.called.load());
    EXPECT_EQ(client.texts(), std::vector<std::string>{"/audio 1"});

    queue.SetMainThreadCaller(nullptr);
    queue.Add(message("/audio 4"));
    EXPECT_TRUE(queue.Process(MessageFlag::normal, true));
    EXPECT_EQ(client.texts(), (std::vector<std::string>{"/main 2", "/audio 3", "/audio 4"}));
    EXPECT_FALSE(queue.RunHeldMessage());
    std::thread([&] { queue.Process(MessageFlag::normal, false); }).join();
    EXPECT_EQ(client.numRuns(), 0u);
}
