/*
 * Tests OnceBuilt, whose ensure runs a build function so that it completes only once, and whose
 * ready reports whether a build has completed. Three cases are covered: many threads calling
 * ensure at once, a build that throws and so leaves the object unbuilt, and markBuilt, which sets
 * the built state without running anything.
 */
#include "grelm/OnceBuilt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(OnceBuilt, ManyAskersAtOnceBuildOnceAndAllSeeTheTable)
{
    constexpr int kThreads = 16;
    // Each round uses a fresh object and table, which gives the race twenty separate chances to
    // show a double build.
    for (int round = 0; round < 20; ++round) {
        grelm::OnceBuilt once;
        std::vector<int> table;
        std::atomic<int> builds{0};
        std::atomic<int> waiting{kThreads};
        std::vector<int> seen(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Released together, so that the askers race for the build.
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                // A thread that loses the race must not return from ensure until the winner's
                // table is filled. seen records the size each thread observed afterwards.
                once.ensure([&] {
                    builds.fetch_add(1);
                    table.assign(1000, 7);
                });
                seen[t] = static_cast<int>(table.size());
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(builds.load(), 1);
        EXPECT_TRUE(once.ready());
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[t], 1000) << "thread " << t;
    }
}

TEST(OnceBuilt, AFailedBuildLeavesItUnbuiltForTheNextAsker)
{
    grelm::OnceBuilt once;
    // The exception reaches the caller, and ready stays false, so the next ensure runs its build.
    // Once that build completes, later calls run nothing.
    EXPECT_THROW(once.ensure([] { throw std::runtime_error("no memory"); }), std::runtime_error);
    EXPECT_FALSE(once.ready());
    int builds = 0;
    once.ensure([&] { ++builds; });
    once.ensure([&] { ++builds; });
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(once.ready());
}

TEST(OnceBuilt, ATableMarkedBuiltIsNotBuiltAgain)
{
    grelm::OnceBuilt once;
    once.markBuilt();
    bool built = false;
    once.ensure([&] { built = true; });
    EXPECT_FALSE(built);
}

} // namespace
