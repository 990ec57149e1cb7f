/*
 * Tests the single-entry plan cache made through the C interface. A new cache holds kind
 * kDctFloat, size 0 and no entry. A transform given the cache records its kind and size, and keeps
 * the entry when the next call is of the same kind. When the kind changes, the old plan's use
 * count drops by one before the cache refills; clearing also releases the plan but keeps the kind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fft/CachedInfo.h"
#include "fft/GlobalTables.h"
#include "fft/libfft.h"

using namespace libfft_implementation;

namespace {

// A one-entry cache made and freed through the C interface.
struct Cache {
    Cache() : holder(lf_create_cache()) {}
    ~Cache() { lf_free_cache(holder); }
    // The holder is read as the CachedInfo it points to, so the tests can inspect kind, size and
    // entry.
    CachedInfo& info() { return *static_cast<CachedInfo*>(holder); }
    fft_list_s* holder;
};

TEST(CachedInfo, ANewCacheIsEmptyAndClearingItChangesNothing)
{
    Cache cache;
    EXPECT_EQ(cache.holder->mListFlag, 0);
    EXPECT_EQ(cache.info().mKind, kDctFloat);
    EXPECT_EQ(cache.info().mSize, 0);
    EXPECT_EQ(cache.info().mEntry, nullptr);
    lf_clear_cache(cache.holder);
    // Clearing also accepts a null cache without effect.
    lf_clear_cache(nullptr);
    EXPECT_EQ(cache.info().mKind, kDctFloat);
    EXPECT_EQ(cache.info().mEntry, nullptr);
}

TEST(CachedInfo, KeepsItsEntryForTheSameKindAndRefillsForAnother)
{
    Cache cache;
    std::vector<float> f(2048), fo(2048);
    std::vector<double> d(2048), dout(2048);
    ASSERT_EQ(libfft::realfft(f.data(), fo.data(), 1024, 1, cache.holder), 1);
    EXPECT_EQ(cache.info().mKind, kMacFloat);
    EXPECT_EQ(cache.info().mSize, 1024);
    void* entry = cache.info().mEntry;
    auto* plan = static_cast<MacFFTInfo<float, GlobalBase>::Info*>(entry)->mOwner;
    const int usesWithCache = plan->mUseCount;
    EXPECT_GE(usesWithCache, 1);

    // a complex transform of the same size and precision is the same kind
    ASSERT_EQ(libfft::complexfft(f.data(), fo.data(), 1024, 1, cache.holder), 1);
    EXPECT_EQ(cache.info().mEntry, entry);

    ASSERT_EQ(libfft::realfft(d.data(), dout.data(), 1024, 1, cache.holder), 1);
    EXPECT_EQ(cache.info().mKind, kMacDouble);
    // Moving to double precision released one use of the float plan.
    EXPECT_EQ(plan->mUseCount, usesWithCache - 1);

    // 1000 is not a power of two, and the cache records a different kind for it.
    ASSERT_EQ(libfft::realfft(d.data(), dout.data(), 1000, 1, cache.holder), 1);
    EXPECT_EQ(cache.info().mKind, kNetLibDouble);
    ASSERT_EQ(libfft::realdct(f.data(), fo.data(), 64, 1, cache.holder), 1);
    EXPECT_EQ(cache.info().mKind, kDctFloat);
    EXPECT_EQ(cache.info().mSize, 64);

    // clearing releases the plan and keeps the kind
    auto* dctPlan = *static_cast<OUInfo<float, GlobalBase>**>(cache.info().mEntry);
    const int dctUses = dctPlan->mUseCount;
    lf_clear_cache(cache.holder);
    EXPECT_EQ(dctPlan->mUseCount, dctUses - 1);
    EXPECT_EQ(cache.info().mKind, kDctFloat);
    EXPECT_EQ(cache.info().mSize, 0);
    EXPECT_EQ(cache.info().mEntry, nullptr);
}

TEST(CachedInfo, ABadDirectionStillRefillsTheCache)
{
    Cache cache;
    std::vector<float> x(512, 1.0f), y(512, 2.0f);
    ASSERT_EQ(libfft::realfft(x.data(), y.data(), 512, 1, cache.holder), 1);
    std::fill(y.begin(), y.end(), 2.0f);
    // Direction 0 is refused with 0 and leaves the output untouched, yet the cache already holds
    // an entry for size 256.
    EXPECT_EQ(libfft::realfft(x.data(), y.data(), 256, 0, cache.holder), 0);
    EXPECT_EQ(cache.info().mSize, 256);
    EXPECT_NE(cache.info().mEntry, nullptr);
    EXPECT_EQ(y, std::vector<float>(512, 2.0f));
}

} // namespace
