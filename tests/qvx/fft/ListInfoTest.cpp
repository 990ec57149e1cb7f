/*
 * Inspects the plan tables inside an FFT plan list. It checks which sizes lf_create_fft_list fills
 * in and what lf_extend_fft_list_f and _d add. It also checks that transforms given a list use
 * only its plans and refuse sizes it lacks. Each table is walked through mNextPlan from front(),
 * and each plan found is expected to be valid and unused between calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fft/ListInfo.h"
#include "fft/libfft.h"

using namespace libfft_implementation;

namespace {

struct List {
    // The list is owned here and freed in the destructor.
    List(int floats, int doubles) : holder(lf_create_fft_list(floats, doubles)) {}
    ~List() { lf_free_fft_list(holder); }
    // static_cast from fft_list_s* to ListInfo* compiles only because ListInfo derives from
    // fft_list_s; the list handle is a ListInfo.
    ListInfo& info() { return *static_cast<ListInfo*>(holder); }
    fft_list_s* holder;
};

template <class Table>
std::vector<int> sizesOf(const Table& table)
{
    std::vector<int> sizes;
    // Each plan must be idle: a nonzero use count would mean a transform kept a plan busy.
    for (auto* plan = table.front(); plan; plan = plan->mNextPlan) {
        EXPECT_EQ(plan->mUseCount, 0);
        EXPECT_TRUE(plan->mValid);
        sizes.push_back(plan->mSize);
    }
    return sizes;
}

TEST(ListInfo, IsFilledWithThePowersOfTwoUpToEachLimit)
{
    // A float limit of 1 lies below the smallest power, 2, so no float plans are made.
    List empty(1, 0);
    EXPECT_NE(empty.holder->mListFlag, 0);
    EXPECT_EQ(empty.info().mMacFloat.planCount(), 0);
    EXPECT_EQ(empty.info().mDctFloat.planCount(), 0);

    List list(1000, 0);
    // A limit of 1000 gives every power of two from 512, the largest not above 1000, down to 2,
    // largest first.
    const std::vector<int> powers = {512, 256, 128, 64, 32, 16, 8, 4, 2};
    EXPECT_EQ(sizesOf(list.info().mMacFloat), powers);
    EXPECT_EQ(sizesOf(list.info().mDctFloat), powers);
    EXPECT_EQ(list.info().mMacDouble.planCount(), 0);
    EXPECT_EQ(list.info().mNetLibFloat.planCount(), 0);
    for (auto* plan = list.info().mMacFloat.front(); plan; plan = plan->mNextPlan) {
        EXPECT_EQ(plan->workSpaceCount(), 1);
        EXPECT_TRUE(plan->allWorkSpacesFree());
    }
}

TEST(ListInfo, ExtendingAddsEachPlanOfTheSizeOnce)
{
    List list(0, 0);
    for (int round = 0; round < 2; ++round) {
        // The second round must find size 12 present and not add it again.
        lf_extend_fft_list_f(list.holder, 12);
        EXPECT_EQ(sizesOf(list.info().mDctFloat), std::vector<int>{12});
        EXPECT_EQ(sizesOf(list.info().mMacFloat), std::vector<int>{12});
        EXPECT_EQ(sizesOf(list.info().mNetLibFloat), std::vector<int>{12});
    }
    // the power-of-two plan of a size that is not one covers the power below it
    EXPECT_EQ(list.info().mMacFloat.front()->mLog2, 3);
    EXPECT_EQ(list.info().mNetLibFloat.front()->workSpaceCount(), 1);
    EXPECT_EQ(list.info().mMacDouble.planCount(), 0);

    // Neither a nonpositive size, an extension of a separate cache, a null list nor clearing adds
    // a double plan to this list.
    lf_extend_fft_list_d(list.holder, 0);
    lf_extend_fft_list_d(list.holder, -4);
    fft_list_s* cache = lf_create_cache();
    lf_extend_fft_list_d(cache, 64);
    lf_extend_fft_list_d(nullptr, 64);
    lf_clear_cache(list.holder);
    lf_free_cache(cache);
    EXPECT_EQ(list.info().mMacDouble.planCount(), 0);
}

TEST(ListInfo, TransformsUseOnlyThePlansOfTheList)
{
    List list(4096, 64);
    std::vector<float> x(2 * 8192, 1.0f), y(2 * 8192, 7.0f);
    // 8192 exceeds the float limit of 4096, and 1000 is not in the list yet, so both calls return
    // 0 and leave y untouched.
    EXPECT_EQ(libfft::realfft(x.data(), y.data(), 8192, 1, list.holder), 0);
    EXPECT_EQ(libfft::complexfft(x.data(), y.data(), 1000, 1, list.holder), 0);
    EXPECT_EQ(y, std::vector<float>(2 * 8192, 7.0f));

    ASSERT_EQ(libfft::realfft(x.data(), y.data(), 4096, 1, list.holder), 1);
    // For an all-ones input, DC is the sum of 4096 ones.
    EXPECT_FLOAT_EQ(y[0], 4096.0f);
    lf_extend_fft_list_f(list.holder, 1000);
    ASSERT_EQ(libfft::complexfft(x.data(), y.data(), 1000, 1, list.holder), 1);
    EXPECT_FLOAT_EQ(y[0], 1000.0f);
    std::vector<double> d(128, 1.0), dy(128);
    // 128 exceeds the double limit of 64, so only the size-64 DCT succeeds.
    EXPECT_EQ(libfft::realdct(d.data(), dy.data(), 128, 1, list.holder), 0);
    ASSERT_EQ(libfft::realdct(d.data(), dy.data(), 64, 1, list.holder), 1);
    EXPECT_DOUBLE_EQ(dy[0], 64.0);
    // After all the transforms, every float plan must be released again.
    for (auto* plan = list.info().mMacFloat.front(); plan; plan = plan->mNextPlan)
        EXPECT_EQ(plan->mUseCount, 0);
}

} // namespace
