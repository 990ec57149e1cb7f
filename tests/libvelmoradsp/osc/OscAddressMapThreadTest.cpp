#include "osc/OscAddressMap.h"
#include "osc/OscMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using kvx::OscAddressMap;

// Several threads name addresses by text at once, the way handlers on the main,
// scheduler and audio threads do: some texts are already in the map, others
// are new to it. Run under ThreadSanitizer by `make test-tsan`.
TEST(OscAddressMapThreads, LookingUpAndInsertingConcurrently)
{
    OscAddressMap& map = OscAddressMap::GetGlobalSymbols();
    std::vector<std::string> known;
    for (int i = 0; i < 100; ++i)
        known.push_back("/known/" + std::to_string(i));
    for (auto const& text : known)
        map[text.c_str()];

    constexpr int threads = 6;
    constexpr int perThread = 2000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // New texts, half of them shared with the next thread, so two
                // threads race to insert the same key.
                std::string const fresh = "/fresh/" + std::to_string((t / 2) * perThread + i);
                kvx::OscAddress const& inserted = map[fresh.c_str()];
                if (inserted.GetText().ToStdString() != fresh)
                    ++wrong;
                std::string const& old = known[static_cast<size_t>(i) % known.size()];
                if (map[old.c_str()].GetText().ToStdString() != old)
                    ++wrong;
                kvx::OscMessage const message(kvx::OscAddressPattern("/known/*"));
                if (!message.PatternMatches(old.c_str()))
                    ++wrong;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(&map["/fresh/0"], &map[std::string("/fresh/0").c_str()]);
}
