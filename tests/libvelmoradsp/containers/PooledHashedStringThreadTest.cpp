#include "containers/PooledHashedString.h"
#include "containers/PooledHashedStringArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using kvx::HashedString;
using kvx::PooledHashedString;
using kvx::PooledHashedStringArray;
using kvx::String;

namespace {

// A pool whose writers' lock the test can hold, as a thread adding a token would.
class PoolWithVisibleLock : public PooledHashedString {
public:
    using PooledHashedString::writersMutex;
};

uint64_t hashOf(std::string const& text)
{
    return HashedString::ComputeHash(text);
}

} // namespace

TEST(PooledHashedStringThreads, ReadersOfInternedTokensNeverWaitForAWriter)
{
    PoolWithVisibleLock pool;
    for (char const* token : {"source", "gain", "xyz"})
        pool.insert(token, hashOf(token));

    std::unique_lock<std::mutex> writerBusy(pool.writersMutex());
    std::promise<std::string> readDone;
    std::thread audio([&] {
        // What the audio thread does with a known address: re-intern and read back.
        pool.insert("gain", hashOf("gain"));
        std::string const text = pool[hashOf("source")].GetText().ToStdString() + "/"
            + pool[hashOf("xyz")].GetText().ToStdString();
        readDone.set_value(text);
    });
    // A reader that needed the writers' lock would still be waiting; the bound only
    // keeps a regression from hanging the suite.
    auto done = readDone.get_future();
    bool const finished = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    writerBusy.unlock();
    audio.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(done.get(), "source/xyz");
}

TEST(PooledHashedStringThreads, InterningAndLookingUpConcurrently)
{
    constexpr int writers = 3;
    constexpr int readers = 3;
    constexpr int tokensPerWriter = 4000;

    // The well-known tokens, interned before the other threads start.
    std::vector<std::string> known;
    for (int i = 0; i < 200; ++i)
        known.push_back("known" + std::to_string(i));
    for (auto const& token : known)
        PooledHashedStringArray().PushBack(token);

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < tokensPerWriter; ++i) {
                std::string const token = "w" + std::to_string(w) + "/" + std::to_string(i);
                auto tokens = PooledHashedStringArray::TokeniseOsc(String("/" + token));
                // Each token reads back at once, on the thread that interned it.
                if (tokens.Size() != 2 || tokens[1].GetText().ToStdString() != std::to_string(i))
                    ++mismatches;
            }
        });
    }
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&] {
            auto& pool = PooledHashedString::GetGlobalPool();
            while (!stop.load()) {
                for (auto const& token : known) {
                    if (pool[hashOf(token)].GetText().ToStdString() != token)
                        ++mismatches;
                    pool.insert(token, hashOf(token));
                }
            }
        });
    }
    for (int w = 0; w < writers; ++w)
        threads[static_cast<size_t>(w)].join();
    stop.store(true);
    for (size_t t = writers; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(mismatches.load(), 0);
    auto& pool = PooledHashedString::GetGlobalPool();
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < tokensPerWriter; i += 499)
            EXPECT_EQ(pool[hashOf(std::to_string(i))].GetText().ToStdString(), std::to_string(i));
}
