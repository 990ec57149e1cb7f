/*
 * Tests the transient bookkeeping of the analysis frame on a hand-built layout. The Frame fixture
 * writes peak positions, peak bounds and amplitudes directly, so each method sees two known peaks
 * over nine amplitude bins. The tests cover widening transient bins to whole peak regions, copying
 * transient state from an earlier frame over a band, resetting that state, and deciding whether an
 * attack is strong.
 */
#include <gtest/gtest.h>

#include "analysis/AnaFrame.h"
#include "grelm/QVXError.h"

namespace {

using Bins = grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>;

struct Frame : AnaFrame {
    // 16 FFT bins: 9 amplitude bins, one peak at 2 owning [1, 4), one at 6 owning [4, 9).
    Frame() : AnaFrame(18, 0x800, false, DataFrame::Allocator())
    {
        // mPeakBounds has one more entry than mPeakPos; peak i owns bins from mPeakBounds[i] up
        // to, but not including, mPeakBounds[i + 1].
        mTransBinsC.resize(9, false);
        mPeakPos.resize(2);
        mPeakPos[0] = 2;
        mPeakPos[1] = 6;
        mPeakBounds.resize(3);
        mPeakBounds[0] = 1;
        mPeakBounds[1] = 4;
        mPeakBounds[2] = 9;
        for (int k = 0; k < mAmp.size(); ++k)
            mAmp[k] = 1.0f;
    }
};

// Builds a mask of length n with the listed indices set; each index must be below n.
Bins bins(std::initializer_list<int> set, int n = 9)
{
    Bins b;
    b.resize(n, false);
    for (int k : set)
        b[k] = true;
    return b;
}

TEST(AnaFrameTransientTest, ExtendWidensToPeakRegions)
{
    Frame f;
    f.mTransBinsC[6] = true;
    // Bin 2 is marked in the argument and bin 6 in mTransBinsC; with the second argument true,
    // both peak regions [1, 4) and [4, 9) are widened, giving bins 1 to 8.
    f.extendTransient(bins({2}), true, false);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(bool(f.mTransBins[k]), k >= 1) << k;
    // A region whose bounds miss the peak bin runs from the peak bin.
    Frame g;
    // Peak 0's region now starts at 3, past its peak bin 2, so the widened region runs from bin 2
    // to its end bound 4, giving bins 2 and 3.
    g.mPeakBounds[0] = 3;
    g.extendTransient(bins({2}), false, false);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(bool(g.mTransBins[k]), k >= 2 && k <= 3) << k;
}

TEST(AnaFrameTransientTest, ExtendStateCopiesAndRaisesThePeakLevel)
{
    Frame from, to;
    from.setTrans(AnaFrame::kRelease, true);
    from.mTransTime = 0.5;
    from.mTransMin = 0.7;
    from.mTransLevelB = 0.1f;
    from.mTransBins = bins({6});
    to.mAmp[6] = 3.0f;
    to.mAmpScale = 0.5f;
    grelm::grelm_indices::Range<int> band(1, 7);
    // The result is the amplitude at the marked bin 6 times mAmpScale: 3 x 0.5 = 1.5.
    EXPECT_FLOAT_EQ(to.extendState(&from, band, false, false), 1.5f);
    EXPECT_TRUE(to.trans(AnaFrame::kRelease));
    EXPECT_EQ(to.mTransTime, 0.5);
    EXPECT_EQ(to.mTransMin, 0.7);
    grelm::grelm_indices::Range<int> empty(3, 2);
    // A band whose end lies before its start throws, and the state copied by the earlier call is
    // kept.
    EXPECT_THROW(to.extendState(&from, empty, false, false), qvx_2_99_94::InternalError);
    EXPECT_TRUE(to.trans(AnaFrame::kRelease));
}

TEST(AnaFrameTransientTest, ResetTakesTheCandidateLength)
{
    Frame f;
    f.mTransBins = bins({1, 2, 10}, 12);
    f.setTrans(AnaFrame::kAttack, true);
    f.mTransLevelA = 2.0f;
    // The reset sizes mTransBins to the nine candidate bins of mTransBinsC rather than its
    // previous twelve, and clears the flags, time and level; the minimum and maximum start at
    // large values of opposite sign.
    f.resetState();
    EXPECT_EQ(f.mTransBins.size(), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_FALSE(f.mTransBins[k]);
    EXPECT_FALSE(f.trans(AnaFrame::kAttack));
    EXPECT_EQ(f.mTransTime, 0.0);
    EXPECT_EQ(f.mTransMin, 4611686018427387904.0);
    EXPECT_EQ(f.mTransMax, -4611686018427387904.0);
    EXPECT_EQ(f.mTransLevelA, 0.0f);
}

TEST(AnaFrameTransientTest, StrongAttack)
{
    Frame f;
    Bins const all = bins({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // All nine bins against 0.99 count as strong, one bin against 0.5 does not, and an empty mask
    // against 0 does; once mEndOfData is set, even a full mask against 0 is not strong.
    EXPECT_TRUE(f.isStrongAttack(all, 0.99f));
    EXPECT_FALSE(f.isStrongAttack(bins({1}), 0.5f));
    EXPECT_TRUE(f.isStrongAttack(bins({}), 0.0f));
    f.mEndOfData = true;
    EXPECT_FALSE(f.isStrongAttack(all, 0.0f));
}

} // namespace
