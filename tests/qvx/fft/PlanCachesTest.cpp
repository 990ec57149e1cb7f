/*
 * Checks PlanCaches. resolve prepares the tables for a size ahead of time, and forSize returns
 * that plan, or nullptr for a size never resolved. realfft and complexfft take such a plan or
 * nullptr, which falls back on the shared tables. The results must match the shared tables, and a
 * resolved call must neither allocate nor lock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "WaitCounter.h"
#include "fft/PlanCaches.h"
#include "fft/libfft.h"

namespace {

std::vector<float> ramp(int n)
{
    // Only the first n values are set; the two extra values stay zero.
    std::vector<float> x(static_cast<std::size_t>(n) + 2);
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 7);
    return x;
}

// Resolved sizes of both back ends (a power of two and a mixed radix): real
// and complex transforms through their caches give the shared tables' values
// and neither lock nor allocate, the first one included.
TEST(PlanCaches, ResolvedSizesTransformWithoutLockOrAllocation)
{
    for (int n : {1024, 1000}) {
        libfft::PlanCaches plans;
        plans.resolve(n);
        // Resolving the same size twice must leave a usable plan.
        plans.resolve(n);
        ASSERT_NE(plans.forSize(n), nullptr) << n;
        std::vector<float> const x = ramp(2 * n);
        std::vector<float> want = x, got = x, wantC = x, gotC = x;
        // The reference values come from the shared tables, computed before any counter runs.
        ASSERT_EQ(libfft::realfft(want.data(), want.data(), n, 1, nullptr), 1);
        ASSERT_EQ(libfft::complexfft(wantC.data(), wantC.data(), n, -1, nullptr), 1);
        long allocations, locks;
        {
            // Only the two transforms run while the counters are live, and their counts are copied
            // out before the block ends.
            testing_support::AllocationCounter counted;
            testing_support::WaitCounter waits;
            EXPECT_EQ(libfft::realfft(got.data(), got.data(), n, 1, plans.forSize(n)), 1);
            EXPECT_EQ(libfft::complexfft(gotC.data(), gotC.data(), n, -1, plans.forSize(n)), 1);
            allocations = counted.count();
            locks = waits.locks();
        }
        EXPECT_EQ(allocations, 0) << n;
        EXPECT_EQ(locks, 0) << n;
        EXPECT_EQ(got, want) << n;
        EXPECT_EQ(gotC, wantC) << n;
    }
}

TEST(PlanCaches, SizesNeverResolvedFallBackOnTheSharedTables)
{
    libfft::PlanCaches plans;
    // Zero and negative sizes are taken without creating a plan. The powers of two run from 2 to
    // 64, so 1, 3, 96 and 128 stay unresolved.
    plans.resolve(0);
    plans.resolve(-8);
    plans.resolvePowersOfTwoUpTo(64);
    for (int n : {2, 4, 8, 16, 32, 64})
        EXPECT_NE(plans.forSize(n), nullptr) << n;
    for (int n : {0, 1, 3, 128, 96})
        EXPECT_EQ(plans.forSize(n), nullptr) << n;
}

} // namespace
