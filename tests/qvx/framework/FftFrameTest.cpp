/*
 * Tests the FFT frame's construction, its views over internal vectors, and how cloning, copying
 * and assignment from a plain frame keep those views consistent. initCplx and initAmpPha size the
 * storage and point mCplxView, mAmp and mPha into it. mAmp and mPha interleave in the one mAmpPha
 * buffer with stride 2.
 */
#include "framework/FftFrame.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Alloc = DataFrame::Allocator;

TEST(FftFrameTest, NewFrameAndItsViews)
{
    FftFrame f(514, Alloc());
    EXPECT_EQ(f.mCode, 0x1f00);
    EXPECT_EQ(f.mFrameKind, 2);
    EXPECT_TRUE(f.mHasExt);
    EXPECT_EQ(f.mCplx.size(), 0);
    EXPECT_EQ(f.mBD.size(), 514);
    EXPECT_GE(f.mFreq.capacity(), 257) << "sized with code 0: room reserved";
    f.initCplx(256);
    EXPECT_EQ(f.mCplxView.size(), 256);
    EXPECT_EQ(f.mCplxView.data(), f.mCplx.data());
    // 512 points give 257 bins, stored as 514 interleaved values; only amplitude is requested, so
    // mPha stays empty.
    f.initAmpPha(512, true, false);
    EXPECT_EQ(f.mAmpPha.size(), 514);
    EXPECT_EQ(f.mAmp.size(), 257);
    EXPECT_EQ(f.mAmp.data(), f.mAmpPha.data());
    EXPECT_EQ(f.mAmp.stride(), 2);
    EXPECT_EQ(f.mPha.size(), 0);
    f.initAmpPha(512, false, true);
    EXPECT_EQ(f.mAmp.size(), 0);
    EXPECT_EQ(f.mPha.size(), 257);
    // Phase starts one element after amplitude in the shared buffer.
    EXPECT_EQ(f.mPha.data(), f.mAmpPha.data() + 1);
}

TEST(FftFrameTest, CopiesOfAnFftFrameViewTheirOwnVectors)
{
    FftFrame src(514, Alloc());
    src.initCplx(256);
    src.initAmpPha(512, true, true);
    src.mCplx[5].im = 3.f;
    src.mAmpPha[513] = 4.f;
    src.mAuxB.resize(257, 1.f);
    src.mWinEnergyNorm = 0.5f;
    // The clone's views must point at its own vectors rather than src's, and they carry the values
    // written before cloning.
    std::unique_ptr<FftFrame> copy(src.clone());
    EXPECT_EQ(copy->mFrameKind, 2);
    EXPECT_EQ(copy->mCode, 0x1f00);
    EXPECT_EQ(copy->mCplxView.size(), 256);
    EXPECT_EQ(copy->mCplxView.data(), copy->mCplx.data());
    EXPECT_EQ(copy->mCplxView[5].im, 3.f);
    EXPECT_EQ(copy->mAmp.data(), copy->mAmpPha.data());
    EXPECT_EQ(copy->mPha[256], 4.f);
    EXPECT_EQ(copy->mAuxB.size(), 257);
    EXPECT_EQ(copy->mWinEnergyNorm, 0.5f);
}

TEST(FftFrameTest, CopyOfAFreshFrameViewsNoPairs)
{
    // A fresh frame's complex view shows its data vector while mCplx is empty:
    // its copy must not show pairs at a null pointer.
    FftFrame fresh(514, Alloc());
    ASSERT_EQ(fresh.mCplxView.size(), 256);
    FftFrame copy(fresh);
    EXPECT_EQ(copy.mCplxView.size(), 0);
    EXPECT_EQ(copy.mAmp.size(), 0);
    EXPECT_EQ(copy.mPha.size(), 0);
}

TEST(FftFrameTest, AssignFromAPlainFrameEmptiesEverything)
{
    FftFrame f(514, Alloc());
    f.initCplx(256);
    f.initAmpPha(512, true, true);
    f.mAuxA.resize(4);
    f.mWinEnergyNorm = 2.f;
    DataFrame plain(514, 0x200, true, Alloc());
    // Assigning from a plain DataFrame takes its code and clears every FFT-specific vector and
    // view; mWinEnergyNorm goes back to -1.
    f.assignTo(plain);
    EXPECT_EQ(f.mCode, 0x200);
    EXPECT_EQ(f.mCplx.size(), 0);
    EXPECT_EQ(f.mAmpPha.size(), 0);
    EXPECT_EQ(f.mAuxA.size(), 0);
    EXPECT_EQ(f.mWinEnergyNorm, -1.0f);
    EXPECT_EQ(f.mCplxView.size(), 0);
    EXPECT_EQ(f.mAmp.size(), 0);
    EXPECT_EQ(f.mPha.size(), 0);
}

} // namespace
