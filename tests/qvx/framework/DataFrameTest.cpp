/*
 * Tests DataFrame. The size and code passed to the constructor set the data vector mBD, the
 * amplitude, phase and complex views laid over it, and the frequency, sync and reserved side
 * vectors. Resizing past mConnLimit needs permission. assignTo copies a frame's contents and
 * reaims the views but keeps the destination's connection, while clone copies the whole frame. The
 * remaining tests cover clearData, swapMeta, new_connexion with throwError, and copies in steady
 * state that must not allocate.
 */
#include "framework/DataFrame.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "framework/Connexion.h"
#include "framework/VoidModule.h"
#include "grelm/QVXError.h"

namespace {

using Alloc = DataFrame::Allocator;

TEST(DataFrameTest, SizesViewsAndReservationsFollowTheCode)
{
    // For size n, amp holds (n+1)/2 entries at even indices, pha n/2 at odd ones, and the complex
    // view n/2 - 1 pairs, not below 0. So 514 gives 257, 257 and 256, and 3 gives 2, 1 and 0.
    struct Case {
        int size;
        int code;
        int amp, pha, cplx;
        int freqSize;
        int syncSize;
        int reserved; // room in the side vectors (0: nothing reserved)
        bool freqValid;
    } const cases[] = {
        {514, 0x200, 257, 257, 256, 0, 0, 0, false},
        {514, 0, 257, 257, 256, 0, 0, 257, false},
        {514, 0x400, 257, 257, 256, 257, 0, 257, true},
        {514, 0x800, 257, 257, 256, 257, 257, 257, true},
        {514, 0x1000, 257, 257, 256, 0, 0, 0, false},
        {1, 0x200, 1, 0, 0, 0, 0, 0, false},
        {3, 0x200, 2, 1, 0, 0, 0, 0, false},
        {4, 0x200, 2, 2, 1, 0, 0, 0, false},
        {0, 0x200, 0, 0, 0, 0, 0, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " code " << c.code);
        DataFrame f(c.size, c.code, true, Alloc());
        EXPECT_EQ(f.mFrameKind, 0);
        EXPECT_EQ(f.mConnLimit, c.size);
        EXPECT_EQ(f.mWriterType, 0xB00);
        ASSERT_EQ(f.mBD.size(), c.size);
        for (float v : f.mBD)
            EXPECT_EQ(v, 0.f);
        EXPECT_EQ(f.mAmp.size(), c.amp);
        EXPECT_EQ(f.mPha.size(), c.pha);
        EXPECT_EQ(f.mCplxView.size(), c.cplx);
        // The views point into mBD itself: amplitude starts at element 0 with stride 2, phase at
        // element 1.
        if (c.amp) {
            EXPECT_EQ(f.mAmp.data(), f.mBD.data());
            EXPECT_EQ(f.mAmp.stride(), 2);
        }
        if (c.pha) {
            EXPECT_EQ(f.mPha.data(), f.mBD.data() + 1);
        }
        if (c.cplx) {
            EXPECT_EQ(static_cast<void*>(f.mCplxView.data()), static_cast<void*>(f.mBD.data()));
        }
        // Per the table, only 0x400 and 0x800 size the frequencies, only 0x800 sizes the sync
        // offsets, and codes 0, 0x400 and 0x800 reserve 257 side entries.
        EXPECT_EQ(f.mFreq.size(), c.freqSize);
        EXPECT_EQ(f.mFreqValid, c.freqValid);
        EXPECT_EQ(f.mSyncOffset.size(), c.syncSize);
        EXPECT_GE(f.mFreq.capacity(), c.reserved);
        EXPECT_GE(f.mChanSync.capacity(), c.reserved);
        EXPECT_GE(f.mBinMask.capacity(), c.reserved);
        EXPECT_GE(f.mBinClass.capacity(), c.reserved);
        EXPECT_GE(f.mEnvA.capacity(), c.reserved);
        // With nothing reserved and no frequencies, the frequency vector must not allocate at all.
        if (c.reserved == 0 && c.freqSize == 0) {
            EXPECT_EQ(f.mFreq.capacity(), 0);
        }
        EXPECT_EQ(f.mChanSync.size(), 0);
        EXPECT_EQ(f.mBinClass.size(), 0);
    }
}

TEST(DataFrameTest, FrequenciesStaySizedOnceValid)
{
    DataFrame f(514, 0x400, true, Alloc());
    // After the code changes, a resize to 130 still sizes the frequencies to 130 / 2 = 65, because
    // they were marked valid at construction. The limit stays 514 since 130 is below it.
    f.mCode = 0x200;
    f.resize(130, false);
    EXPECT_EQ(f.mFreq.size(), 65);
    EXPECT_EQ(f.mAmp.size(), 65);
    EXPECT_EQ(f.mConnLimit, 514);
}

TEST(DataFrameTest, GrowthBeyondTheLimitNeedsPermission)
{
    DataFrame f(514, 0x200, false, Alloc());
    f.mBD[3] = 7.f;
    // Growing past the limit without permission throws and leaves the data as they were. With
    // permission, the limit rises to the new size and existing values are kept.
    try {
        f.resize(600, false);
        FAIL() << "no error";
    } catch (qvx_2_99_94::QVXError const& e) {
        EXPECT_STREQ(e.what(), "DataFrame::resize()::resize of connection to 600 exeeds connection limit 514\n");
        EXPECT_EQ(e.getType(), qvx_2_99_94::EXC_GENERAL);
        EXPECT_EQ(e.getCode(), -1);
    }
    EXPECT_EQ(f.mBD.size(), 514);
    EXPECT_EQ(f.mBD[3], 7.f);
    f.resize(600, true);
    EXPECT_EQ(f.mConnLimit, 600);
    EXPECT_EQ(f.mBD.size(), 600);
    EXPECT_EQ(f.mBD[3], 7.f);
}

TEST(DataFrameTest, AssignToCopiesEverythingAndReaimsTheViews)
{
    DataFrame src(1026, 0x800, true, Alloc());
    src.mTime = 1.5;
    src.mHop2 = -12;
    src.mMapTimes.resize(3, 0.25);
    src.mUserData.resize(2);
    src.mUserData[1] = 9;
    src.mF0 = 220;
    src.mExtData.init(1, 4);
    src.mBD[1025] = 3.f;
    src.mSyncOffset[5] = -2;
    src.mBinClass.resize(4, 1);
    src.mEndOfData = true;
    src.mSilent = true;

    // dst starts smaller and with another code, so assignTo must take the source's limit, code and
    // size and aim the views at dst's own data.
    DataFrame dst(514, 0x200, true, Alloc());
    dst.assignTo(src);
    EXPECT_EQ(dst.mConnLimit, 1026);
    EXPECT_EQ(dst.mCode, 0x800);
    ASSERT_EQ(dst.mBD.size(), 1026);
    EXPECT_EQ(dst.mBD[1025], 3.f);
    EXPECT_EQ(dst.mAmp.data(), dst.mBD.data());
    // Index 512 of the phase view is element 2 * 512 + 1 = 1025 of mBD.
    EXPECT_EQ(dst.mPha[512], 3.f);
    EXPECT_EQ(dst.mCplxView.size(), 512);
    EXPECT_EQ(dst.mSyncOffset[5], -2);
    EXPECT_EQ(dst.mBinClass.size(), 4);
    EXPECT_EQ(dst.mMapTimes.size(), 3);
    EXPECT_EQ(dst.mUserData[1], 9);
    EXPECT_EQ(dst.mF0, 220);
    EXPECT_EQ(dst.mExtData.length(1), 4);
    EXPECT_TRUE(dst.mEndOfData);
    EXPECT_TRUE(dst.mSilent);
    EXPECT_TRUE(dst.mFreqValid);

    // Without an extended header the extended part is left alone.
    DataFrame plain(4, 0x1000, false, Alloc());
    plain.assignTo(src);
    // Its F0 stays at the -1 default even though the data are copied.
    EXPECT_EQ(plain.mF0, -1.0);
    EXPECT_EQ(plain.mBD.size(), 1026);

    std::unique_ptr<DataFrame> copy(src.clone());
    EXPECT_EQ(copy->mFrameKind, 0);
    EXPECT_EQ(copy->mBD[1025], 3.f);
    // The clone owns separate data.
    EXPECT_NE(copy->mBD.data(), src.mBD.data());
}

// A copy of another frame's contents stays the same connection; a clone is
// a copy of the whole frame, connection included, until its maker connects it.
TEST(DataFrameTest, AssignToKeepsTheWriterAndReadersCloneTakesThem)
{
    VoidModule writer(nullptr, 0, 0);
    VoidModule reader(nullptr, 0, 0);
    DataFrame src(8, 0x1000, true, Alloc());
    src.mWriter = &writer;
    src.mReaders.push_back(&reader);
    DataFrame dst(8, 0x1000, true, Alloc());
    dst.assignTo(src);
    EXPECT_EQ(dst.mWriter, nullptr);
    EXPECT_TRUE(dst.mReaders.empty());
    std::unique_ptr<DataFrame> copy(src.clone());
    EXPECT_EQ(copy->mWriter, &writer);
    ASSERT_EQ(copy->mReaders.size(), 1u);
    EXPECT_EQ(copy->mReaders[0], &reader);
}

TEST(DataFrameTest, ClearDataKeepsTheSizes)
{
    DataFrame f(10, 0x800, true, Alloc());
    f.mBD[2] = 1.f;
    f.mFreq[1] = 2.f;
    f.mBinClass.resize(5, 1);
    f.mHasZeroBins = true;
    // Values are zeroed in place, keeping the data and frequency sizes. Sync offsets and bin
    // classes are emptied, and the frame is marked silent.
    f.clearData();
    EXPECT_TRUE(f.mSilent);
    EXPECT_FALSE(f.mHasZeroBins);
    EXPECT_EQ(f.mBD.size(), 10);
    EXPECT_EQ(f.mBD[2], 0.f);
    EXPECT_EQ(f.mFreq[1], 0.f);
    EXPECT_EQ(f.mSyncOffset.size(), 0);
    EXPECT_EQ(f.mBinClass.size(), 0);
}

TEST(DataFrameTest, SwapMetaExchangesTheSideVectors)
{
    DataFrame a(10, 0x800, true, Alloc());
    DataFrame b(10, 0x200, true, Alloc());
    a.mSyncOffset[0] = 4;
    b.mBinClass.resize(3, 2);
    // a held 10 / 2 = 5 sync offsets and no bin classes, and b held the reverse, so the swap must
    // exchange both vectors whole.
    a.swapMeta(&b);
    EXPECT_EQ(a.mSyncOffset.size(), 0);
    EXPECT_EQ(a.mBinClass.size(), 3);
    ASSERT_EQ(b.mSyncOffset.size(), 5);
    EXPECT_EQ(b.mSyncOffset[0], 4);
}

TEST(DataFrameTest, ExtendedHeaderErrorAndConnexion)
{
    // throwError joins the place and the message with nothing between them.
    std::unique_ptr<DataFrame> f(new_connexion(8, 0x1000, false, Alloc()));
    EXPECT_EQ(f->mBD.size(), 8);
    EXPECT_EQ(f->mCode, 0x1000);
    try {
        f->throwError("Reader::run", "cannot retrieve extended header info\n");
        FAIL();
    } catch (qvx_2_99_94::QVXError const& e) {
        EXPECT_STREQ(e.what(), "Reader::runcannot retrieve extended header info\n");
    }
}

TEST(DataFrameTest, SteadyStateCopiesDoNotAllocate)
{
    DataFrame a(1026, 0x800, true, Alloc());
    DataFrame b(1026, 0x800, true, Alloc());
    a.mMapTimes.resize(4, 1.0);
    a.mBinClass.resize(513, 1);
    // One assignTo and one shrink-and-grow cycle bring b's vectors to their working capacity.
    // After that, shrinking, growing and copying both ways must reuse that capacity.
    b.assignTo(a);
    b.resize(514, false);
    b.resize(1026, false);
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        b.resize(514, false);
        b.resize(1026, false);
        b.assignTo(a);
        a.assignTo(b);
    }
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
