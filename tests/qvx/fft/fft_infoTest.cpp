/*
 * Checks the shared plan tables behind the transforms. It covers how many work spaces a plan keeps
 * after concurrent users, and exact results when many threads transform through the shared tables
 * and their own caches. It also covers zero allocations on repeat transforms once plans exist,
 * what freemem removes and what it keeps, and tearing down a table while one of its plans is still
 * in use. The tests inspect the global tables directly and call freemem first where they count
 * plans.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "FftReference.h"
#include "TestEnvironment.h"
#include "fft/GlobalTables.h"
#include "fft/libfft.h"

using namespace fft_reference;
using namespace libfft_implementation;
using testing_support::AllocationCounter;

namespace {

// Holds `users` work spaces of one size at once (every thread keeps its own until all have
// one), then gives them back.
template <class Table>
void holdAtOnce(Table& table, int n, int users)
{
    // Each thread waits here until all `users` threads hold a work space, so the plan must supply
    // that many at once.
    std::barrier allHolding(users);
    std::vector<std::thread> threads;
    for (int u = 0; u < users; ++u) {
        threads.emplace_back([&] {
            // The returned work space records its plan in mOwner, and it goes back through that
            // plan's release.
            auto* ws = table.alloc(n);
            allHolding.arrive_and_wait();
            ws->mOwner->release(ws);
        });
    }
    for (auto& t : threads)
        t.join();
}

TEST(fft_info, WorkSpacesGrowToThePeakNumberOfSimultaneousUsers)
{
    // Idle plans from earlier tests are dropped first, so the counts below start from a known
    // state.
    libfft::freemem();
    holdAtOnce(_fft_global_macinfo_f, 1024, 3);
    auto* plan = _fft_global_macinfo_f.findValid(1024);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->workSpaceCount(), 3);
    EXPECT_TRUE(plan->allWorkSpacesFree());
    EXPECT_EQ(plan->mUseCount, 0);

    // A smaller later peak of two users does not shrink the plan's three work spaces.
    holdAtOnce(_fft_global_macinfo_f, 1024, 2);
    EXPECT_EQ(plan->workSpaceCount(), 3);

    // A size no other test uses, so its mixed-radix plan starts without work spaces.
    holdAtOnce(_fft_global_netlibinfo_d, 4321, 4);
    auto* netlib = _fft_global_netlibinfo_d.findValid(4321);
    ASSERT_NE(netlib, nullptr);
    EXPECT_EQ(netlib->workSpaceCount(), 4);
    EXPECT_TRUE(netlib->allWorkSpacesFree());
}

// Many threads transform at once through the shared tables and their own caches; the
// thread-sanitizer build checks the locking.
TEST(fft_info, ConcurrentTransformsThroughTheSharedTablesAreExact)
{
    // Power-of-two sizes are mixed with 1000 and 243. The reference spectra are computed once on
    // this thread before any worker starts.
    const std::vector<int> sizes = {256, 1024, 1000, 243, 64};
    std::vector<std::vector<float>> signals, spectra;
    for (int n : sizes) {
        signals.push_back(as<float>(randomSignal(n)));
        spectra.emplace_back(n);
        ASSERT_EQ(libfft::realfft(signals.back().data(), spectra.back().data(), n, 1, nullptr), 1);
    }
    constexpr int kThreads = 6;
    // Each thread counts into its own slot, so the workers never write shared memory.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Even-numbered threads use a private cache; odd-numbered ones pass nullptr and go
            // straight to the shared tables.
            fft_list_s* cache = (t % 2 == 0) ? lf_create_cache() : nullptr;
            for (int round = 0; round < 40; ++round) {
                for (std::size_t s = 0; s < sizes.size(); ++s) {
                    const int n = sizes[s];
                    std::vector<float> in = signals[s], out(n);
                    // Results must equal the reference exactly, not just be near it.
                    if (libfft::realfft(in.data(), out.data(), n, 1, cache) != 1 || out != spectra[s])
                        ++mismatches[t];
                    std::vector<float> dct(64);
                    if (libfft::realdct(in.data(), dct.data(), 64, 1, nullptr) != 1)
                        ++mismatches[t];
                }
                // Thread 0 calls freemem every tenth round while the other threads are
                // mid-transform. Results must still come out exact.
                if (t == 0 && round % 10 == 0)
                    libfft::freemem();
            }
            lf_free_cache(cache);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

TEST(fft_info, TransformsAllocateNothingOnceTheirPlanExists)
{
    fft_list_s* cache = lf_create_cache();
    // The list holds size 4096. Size 1000 is added for both float and double, so each holder can
    // serve both sizes.
    fft_list_s* list = lf_create_fft_list(4096, 4096);
    lf_extend_fft_list_f(list, 1000);
    lf_extend_fft_list_d(list, 1000);
    for (fft_list_s* holder : {static_cast<fft_list_s*>(nullptr), cache, list}) {
        for (int n : {4096, 1000}) {
            std::vector<float> f = as<float>(randomSignal(2 * n)), fo(2 * n);
            std::vector<double> d = randomSignal(2 * n), dout(2 * n);
            // Only size 4096 also runs the DCT, which gives five successful transforms instead of
            // four.
            const int expected = n == 4096 ? 5 : 4;
            auto everyTransform = [&] {
                int done = libfft::realfft(f.data(), fo.data(), n, 1, holder);
                done += libfft::realfft(d.data(), dout.data(), n, -1, holder);
                done += libfft::complexfft(f.data(), fo.data(), n, -1, holder);
                done += libfft::complexfft(d.data(), dout.data(), n, 1, holder);
                if (n == 4096)
                    done += libfft::realdct(f.data(), fo.data(), n, 1, holder);
                return done;
            };
            // The first run creates any plans and work spaces it needs. The counted second run
            // must allocate nothing. The outputs are overwritten and only the success count
            // matters.
            ASSERT_EQ(everyTransform(), expected);
            // A cache refilled for each call still finds the plans and a free work space.
            AllocationCounter counter;
            ASSERT_EQ(everyTransform(), expected);
            EXPECT_EQ(counter.count(), 0) << "n = " << n;
        }
    }
    lf_free_cache(cache);
    lf_free_fft_list(list);
}

TEST(fft_info, FreememRetiresPlansAndFreesOnlyTheIdleOnes)
{
    libfft::freemem();
    EXPECT_EQ(_fft_global_macinfo_f.planCount(), 0);
    EXPECT_EQ(_fft_global_ouinfo_d.planCount(), 0);

    fft_list_s* cache = lf_create_cache();
    std::vector<float> x = as<float>(randomSignal(2048)), held(2048), fresh(2048);
    // The cache holds on to the 2048-point float plan, so freemem cannot free it.
    ASSERT_EQ(libfft::realfft(x.data(), held.data(), 2048, 1, cache), 1);
    std::vector<double> d(8, 1.0), dy(8);
    ASSERT_EQ(libfft::realdct(d.data(), dy.data(), 8, 1, nullptr), 1);
    std::vector<float> small(16), smallOut(16);
    ASSERT_EQ(libfft::realfft(small.data(), smallOut.data(), 16, 1, nullptr), 1);
    // The mixed-radix table's plan count is recorded before the 1000-point transform adds to it.
    const int netlibPlans = _fft_global_netlibinfo_f.planCount();
    ASSERT_EQ(libfft::realfft(x.data(), fresh.data(), 1000, 1, nullptr), 1);

    libfft::freemem();
    // the held plan is retired but kept; the idle ones are gone; mixed-radix plans stay
    ASSERT_EQ(_fft_global_macinfo_f.planCount(), 1);
    // The plan the cache holds survives but is marked invalid. The idle 16-point plan and the DCT
    // plan are freed.
    EXPECT_FALSE(_fft_global_macinfo_f.front()->mValid);
    EXPECT_EQ(_fft_global_ouinfo_d.planCount(), 0);
    EXPECT_GE(_fft_global_netlibinfo_f.planCount(), netlibPlans);
    EXPECT_NE(_fft_global_netlibinfo_f.findValid(1000), nullptr);

    std::vector<float> again(2048);
    // The cache keeps using its retired plan, and the spectrum matches the one computed before.
    ASSERT_EQ(libfft::realfft(x.data(), again.data(), 2048, 1, cache), 1);
    EXPECT_EQ(again, held);
    ASSERT_EQ(libfft::realfft(x.data(), fresh.data(), 2048, 1, nullptr), 1);
    EXPECT_EQ(fresh, held);
    // A call without a cache builds a fresh valid plan at the front, beside the retired one.
    EXPECT_EQ(_fft_global_macinfo_f.planCount(), 2);
    EXPECT_TRUE(_fft_global_macinfo_f.front()->mValid);

    // Once the cache lets go, freemem can free both plans.
    lf_clear_cache(cache);
    libfft::freemem();
    EXPECT_EQ(_fft_global_macinfo_f.planCount(), 0);
    lf_free_cache(cache);
}

TEST(fft_info, TearingDownATableWithAPlanInUseEndsAndTheLastUserFreesThePlan)
{
    auto table = std::make_unique<GlobalMacTableF>();
    // One 256-point work space stays held. The 512-point one goes back at once, so only one plan
    // is still in use at teardown.
    auto* ws = table->alloc(256);
    auto* idle = table->alloc(512);
    idle->mOwner->release(idle);
    testing_support::CaptureStderr err;
    // Destroying the table reports on stderr how many plans are still in use.
    table.reset();
    EXPECT_NE(err.text().find("1 FFT plan(s) still in use"), std::string::npos);

    // the orphaned plan still transforms, and goes when its user lets go (the leak checker
    // of the address-sanitizer build would see it otherwise)
    auto* plan = ws->mOwner;
    EXPECT_FALSE(plan->mValid);
    std::vector<float> x(256, 1.0f), y(256);
    ASSERT_TRUE(plan->realdft(x.data(), y.data(), 1, ws));
    // A constant signal of 256 ones puts 256 into bin 0.
    EXPECT_FLOAT_EQ(y[0], 256.0f);
    plan->release(ws);
}

} // namespace
