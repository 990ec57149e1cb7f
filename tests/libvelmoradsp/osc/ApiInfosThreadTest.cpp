/*
 * Drives library start-up and shut-down from several threads at once. Four callers are released
 * together by a latch, and every InitializeLibrary call must succeed. Three threads each hold a
 * User and keep reading one entry of the global address map. Meanwhile the main thread makes 200
 * shut-down requests, which must leave the map full and each read correct. Only after the users
 * end does a shut-down empty it.
 */
#include "osc/ApiInfos.h"

#include "osc/OscAddressMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using kvx::ApiInfos;
using kvx::OscAddressMap;

TEST(ApiInfosThreads, ConcurrentStartUpCallsAgree)
{
    constexpr int callers = 4;
    // Every caller blocks until all four have arrived, so the calls overlap as closely as the
    // scheduler allows.
    std::latch go(callers);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i)
        threads.emplace_back([&] {
            go.arrive_and_wait();
            if (ApiInfos::InitializeLibrary())
                ++succeeded;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), callers);
}

// Objects freed one by one each ask for a shut-down; objects still alive keep
// using references into the address map meanwhile, which must stay valid.
TEST(ApiInfosThreads, ShutDownNeverPullsTheMapFromUnderAUser)
{
    ApiInfos::performStartUp();
    unsigned long const wellKnown = OscAddressMap::GetGlobalSymbols().Size();
    constexpr int users = 3;
    // The main thread waits on this latch, so no shut-down request comes before all three users
    // are registered.
    std::latch registered(users);
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < users; ++i)
        threads.emplace_back([&] {
            ApiInfos::User const user;
            registered.count_down();
            while (!stop.load()) {
                // The reference is fetched anew on each pass and read at once; a map cleared while
                // a user lives would make this read go wrong.
                kvx::OscAddress const& address = OscAddressMap::GetGlobalSymbols()["/source/number"];
                if (address.GetText() != "/source/number" || address.GetNumTokens() != 2)
                    ++mismatches;
            }
        });

    registered.wait();
    for (int n = 0; n < 200; ++n) {
        // Each request must see live users and leave the map at its full size.
        ApiInfos::ShutdownLibrary();
        EXPECT_EQ(OscAddressMap::GetGlobalSymbols().Size(), wellKnown);
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(mismatches.load(), 0);
    ApiInfos::ShutdownLibrary();
    EXPECT_EQ(OscAddressMap::GetGlobalSymbols().Size(), 0u);
}
