/*
 * Tests the analysis frame DataFrameAna. Its sized constructor reserves analysis vectors according
 * to the code. assignTo copies those vectors from another analysis frame, but from a plain
 * DataFrame it empties them and resets the markers. clone copies into fresh storage. unwrapFreqs
 * takes frequency jumps of one multiple back within a peak's region, and changes nothing when the
 * peak or its bounds cannot be used or mNoUnwrap is set.
 */
#include "framework/DataFrameAna.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Alloc = DataFrame::Allocator;

TEST(DataFrameAnaTest, SizedFrameReservesTheAnalysisVectors)
{
    // For 1026 values with code 0x800, frequencies and sync offsets get 513 entries, half the
    // size. The peak, bound, complex, envelope and bin vectors are only reserved, so their sizes
    // stay 0.
    DataFrameAna f(1026, 0x800, Alloc());
    EXPECT_EQ(f.mFrameKind, 1);
    EXPECT_TRUE(f.mHasExt);
    EXPECT_EQ(f.mBD.size(), 1026);
    EXPECT_EQ(f.mFreq.size(), 513);
    EXPECT_EQ(f.mSyncOffset.size(), 513);
    EXPECT_GE(f.mPeakPos.capacity(), 259);
    EXPECT_GE(f.mPeakBounds.capacity(), 260);
    EXPECT_GE(f.mPeakBoundsAlt.capacity(), 260);
    EXPECT_GE(f.mCplx.capacity(), 513);
    EXPECT_GE(f.mEnv.values.capacity(), 1026);
    EXPECT_GE(f.mTransBins.capacity(), 514);
    EXPECT_EQ(f.mCplx.size(), 0);
    EXPECT_EQ(f.mEnv.values.size(), 0);
    EXPECT_EQ(f.mPeakPos.size(), 0);
    EXPECT_EQ(f.mWinEnergyNorm, -1.0f);
    EXPECT_EQ(f.mEnvWeights[2], 0.0f);
    EXPECT_EQ(f.mEnvWeights[6], -1.0f);

    // Code 0x200 reserves no complex storage but still reserves the peak vector.
    DataFrameAna plain(1026, 0x200, Alloc());
    EXPECT_EQ(plain.mCplx.capacity(), 0);
    EXPECT_GE(plain.mPeakPos.capacity(), 259);
}

// Sets every analysis vector and scalar away from its default, so the assign tests can tell copied
// values from reset ones.
DataFrameAna analysed()
{
    DataFrameAna f(18, 0x800, Alloc());
    f.mWinEnergyNorm = 0.25f;
    f.mCplx.resize(8);
    f.mCplx[3].re = 2.f;
    f.mOriCplxRefPos = -1;
    f.mEnv.values.resize(9, 1.5f);
    f.mEnv.mCont = 15;
    f.mEnv.mIsLog = true;
    f.mEnv.enerNormFact = 3.f;
    f.mExSourcePha.values.resize(9, 0.5f);
    f.mPeakPos.resize(2, 4);
    f.mPeakBoundsAlt.resize(3, 1);
    f.mTransBins.resize(9);
    f.mPeakVal3.resize(2, 7.0);
    f.mEnvValue = 0.75f;
    f.mEnvWeights[4] = 2.f;
    return f;
}

TEST(DataFrameAnaTest, AssignFromAnAnalysisFrameCopiesTheAnalysis)
{
    DataFrameAna const src = analysed();
    DataFrameAna dst{Alloc()};
    dst.assignTo(src);
    EXPECT_EQ(dst.mBD.size(), 18);
    EXPECT_EQ(dst.mWinEnergyNorm, 0.25f);
    ASSERT_EQ(dst.mCplx.size(), 8);
    EXPECT_EQ(dst.mCplx[3].re, 2.f);
    EXPECT_EQ(dst.mOriCplxRefPos, -1);
    EXPECT_EQ(dst.mEnv.values.size(), 9);
    EXPECT_EQ(dst.mEnv.mCont, 15);
    EXPECT_TRUE(dst.mEnv.mIsLog);
    EXPECT_EQ(dst.mEnv.enerNormFact, 3.f);
    EXPECT_EQ(dst.mExSourcePha.values[8], 0.5f);
    EXPECT_EQ(dst.mPeakPos.size(), 2);
    EXPECT_EQ(dst.mPeakBoundsAlt.size(), 3);
    EXPECT_EQ(dst.mTransBins.size(), 9);
    EXPECT_EQ(dst.mPeakVal3[1], 7.0);
    EXPECT_EQ(dst.mEnvValue, 0.75f);
    EXPECT_EQ(dst.mEnvWeights[4], 2.f);

    // clone keeps the frame kind and gets its own complex storage.
    std::unique_ptr<DataFrameAna> copy(src.clone());
    EXPECT_EQ(copy->mFrameKind, 1);
    EXPECT_EQ(copy->mEnv.enerNormFact, 3.f);
    EXPECT_NE(copy->mCplx.data(), src.mCplx.data());
}

TEST(DataFrameAnaTest, AssignFromAPlainFrameClearsTheAnalysis)
{
    DataFrameAna dst = analysed();
    DataFrame plain(10, 0x200, true, Alloc());
    plain.mTime = 2.0;
    // Assigning a plain frame takes its time and data size and empties the analysis vectors. It
    // sets the markers back to -1 or 0, while the envelope's content mask and log flag stay.
    dst.assignTo(plain);
    EXPECT_EQ(dst.mFrameKind, 1);
    EXPECT_EQ(dst.mTime, 2.0);
    EXPECT_EQ(dst.mBD.size(), 10);
    EXPECT_EQ(dst.mCplx.size(), 0);
    EXPECT_EQ(dst.mEnv.values.size(), 0);
    EXPECT_EQ(dst.mEnv.mCont, 15) << "content masks stay";
    EXPECT_TRUE(dst.mEnv.mIsLog);
    EXPECT_EQ(dst.mPeakPos.size(), 0);
    EXPECT_EQ(dst.mTransBins.size(), 0);
    EXPECT_EQ(dst.mOriCplxRefPos, 0);
    EXPECT_EQ(dst.mWinEnergyNorm, -1.0f);
    EXPECT_EQ(dst.mEnvValue, -1.0f);
    EXPECT_EQ(dst.mEnvWeights[4], -1.0f);
}

// A frame of 16 bins whose frequencies were wrapped by one multiple of sr/H.
struct UnwrapFrame {
    // 34 values give 17 bins.
    UnwrapFrame() : f(34, 0x400, Alloc())
    {
        f.mSampleRate = 44100;
        f.mHop2 = -256;
        // Bins sit 44100 / 1024 = 43.06640625 Hz apart, matching the 1024 passed to unwrapFreqs.
        for (int i = 0; i < 17; ++i)
            f.mFreq[i] = 43.06640625f * i;
    }
    DataFrameAna f;
};

TEST(DataFrameAnaTest, UnwrapMovesAJumpBackByOneMultiple)
{
    // 44100 / 256, the rate over the size of mHop2.
    float const step = 172.265625f;
    UnwrapFrame u;
    // A peak at bin 6 with the region 1 to 14 from mPeakBoundsAlt. Bin 10 is shifted up and bin 2
    // down by one step, and both must be restored while the peak bin stays as it was.
    u.f.mPeakPos.resize(1, 6);
    u.f.mPeakBounds.resize(2, 1);
    u.f.mPeakBoundsAlt.resize(2);
    u.f.mPeakBoundsAlt[0] = 1;
    u.f.mPeakBoundsAlt[1] = 14;
    float const before = u.f.mFreq[10];
    u.f.mFreq[10] += step;
    u.f.mFreq[2] -= step;
    auto const wrapped = u.f.mFreq;
    u.f.unwrapFreqs(1024);
    EXPECT_FLOAT_EQ(u.f.mFreq[10], before);
    EXPECT_FLOAT_EQ(u.f.mFreq[2], 43.06640625f * 2);
    EXPECT_EQ(u.f.mFreq[6], wrapped[6]);

    UnwrapFrame off;
    off.f.mPeakPos = u.f.mPeakPos;
    off.f.mPeakBounds = u.f.mPeakBounds;
    off.f.mPeakBoundsAlt = u.f.mPeakBoundsAlt;
    off.f.mFreq = wrapped;
    // The same wrapped input with unwrapping switched off must come out unchanged.
    off.f.mNoUnwrap = true;
    off.f.unwrapFreqs(1024);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(off.f.mFreq[i], wrapped[i]);
}

TEST(DataFrameAnaTest, UnwrapLeavesPeaksItCannotPlace)
{
    // Each case keeps a jump of one step at bin 10 but gives peaks or bounds the unwrap cannot
    // use, such as a region from 8 to 14 that leaves out the peak at 6, so no bin may change.
    struct Case {
        char const* what;
        std::vector<int> peaks;
        std::vector<int> bounds;
    } const cases[] = {
        {"no peak", {}, {}},
        {"peak at bin 0", {0}, {0, 10}},
        {"peak at the last bin", {16}, {8, 17}},
        {"bounds missing", {6}, {}},
        {"one bound only", {6}, {1}},
        {"bound below 0", {6}, {-3, 12}},
        {"bound beyond the vector", {6}, {1, 40}},
        {"region beside the peak", {6}, {8, 14}},
    };
    for (Case const& c : cases) {
        UnwrapFrame u;
        u.f.mFreq[10] += 172.265625f;
        auto const before = u.f.mFreq;
        for (int p : c.peaks)
            u.f.mPeakPos.push_back(p);
        for (int b : c.bounds)
            u.f.mPeakBoundsAlt.push_back(b);
        u.f.unwrapFreqs(1024);
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(u.f.mFreq[i], before[i]) << c.what << " bin " << i;
    }
}

} // namespace
