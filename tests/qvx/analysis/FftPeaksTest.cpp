#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "TransposingChain.h"

namespace {

using qvx_test::TransposingChain;

// The stage takes the shifting branch (a bin map is written) in mode 2, in
// mode 1 while the mean dilation stays below 1 + 2^-23 in single precision,
// and never in mode 0.
TEST(FftPeaksTest, TranspositionModeChoosesTheBranch)
{
    for (qvx_test::BranchCase const& c : qvx_test::kBranchCases) {
        TransposingChain t(c.mode, c.factor);
        for (int j = 0; j < 4; ++j)
            t.frame(j);
        AnaFrame& out = t.chain.output();
        EXPECT_EQ(out.mInfoInts.size() == out.mAmp.size(), c.shifted) << c.mode << " " << c.factor;
        if (c.shifted) {
            EXPECT_NEAR(t.chain.fft->peakProcessor()->previousTransposition(), c.factor, 1e-6);
        }
    }
}

TEST(FftPeaksTest, ShiftingFramesAllocateNothing)
{
    TransposingChain t(2, 1.3);
    for (int j = 0; j < 20; ++j)
        t.frame(j);
    testing_support::AllocationCounter counter;
    for (int j = 20; j < 120; ++j)
        t.frame(j);
    EXPECT_EQ(counter.count(), 0);
}

// A silent frame in the shifting branch reloads the phase memory from its own
// phases and clears the phase changes; a sinusoid spectrum that appears
// after the first frame is written within its own size.
TEST(FftPeaksTest, SilentFramesAndChangingSinusoidSpectra)
{
    TransposingChain t(2, 1.5);
    for (int j = 0; j < 3; ++j)
        t.frame(j);
    Fft& fft = *t.chain.fft;
    fft.peakStage().phaseChangeMemory()[5] = 1.0f;
    t.rig.source.mSilent = true;
    t.frame(3);
    t.rig.source.mSilent = false;
    AnaFrame& out = t.chain.output();
    EXPECT_TRUE(out.mSilent);
    for (int k = 0; k < out.mPha.size(); ++k)
        ASSERT_EQ(fft.peakStage().phaseMemory()[k], out.mPha[k]) << k;
    EXPECT_EQ(fft.peakStage().phaseChangeMemory()[5], 0.0f);
    EXPECT_NEAR(fft.peakProcessor()->previousTransposition(), 1.5, 1e-6);
    const_cast<PeakProcessor::Vector<PeakProcessor::Cplx>&>(fft.peakProcessor()->apfSpectrum()).clear();
    t.frame(4);
    ASSERT_GT(t.chain.output().mInfoCplx.size(), 0);
    EXPECT_EQ(fft.peakProcessor()->apfSpectrum().size(), t.chain.output().mInfoCplx.size());
}

// The envelope application takes the frame before as its reference only
// for a frame that has an envelope, asks for it and is not the first.
TEST(FftPeaksTest, TheFrameBeforeIsTheEnvelopeReferenceOnlyWhenAsked)
{
    // The queue does not own its frames: the test does, and outlives the chain.
    std::vector<std::unique_ptr<AnaFrame>> owned;
    TransposingChain t(2, 1.3);
    Fft& fft = *t.chain.fft;
    fft.frames().reinit();
    for (int j = 0; j < 3; ++j) {
        auto* frame = owned.emplace_back(std::make_unique<AnaFrame>(514, 0x800, false, DataFrame::Allocator())).get();
        frame->mEnv.values.resize(4);
        frame->mEnvUsePrevFrame = true;
        fft.frames().push_back(frame);
    }
    std::vector<Fft::Position> at;
    for (Fft::Position p = fft.frames().begin(); p != fft.frames().end(); ++p)
        at.push_back(p);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(fft.envelopeReference(at[0]), nullptr) << "no frame before the first";
    EXPECT_EQ(fft.envelopeReference(at[1]), *at[0]);
    EXPECT_EQ(fft.envelopeReference(at[2]), *at[1]);
    (*at[1])->mEnvUsePrevFrame = false;
    EXPECT_EQ(fft.envelopeReference(at[1]), nullptr) << "not asked";
    (*at[2])->mEnv.values.clear();
    EXPECT_EQ(fft.envelopeReference(at[2]), nullptr) << "no envelope to apply";
}

// When the synthesis transforms the peaks, the stage only stores each
// peak's parameters with the model and residual spectra; no bin map.
TEST(FftPeaksTest, SynthesisSideTransformOnlyExtractsPeaks)
{
    TransposingChain t(2, 1.5);
    t.chain.fft->peakStage().params().synthesisTransposes = true;
    for (int j = 0; j < 3; ++j)
        t.frame(j);
    AnaFrame& out = t.chain.output();
    EXPECT_TRUE(out.mInfoInts.empty());
    ASSERT_GT(out.mPeakPos.size(), 0);
    EXPECT_EQ(out.mPeakVal1.size(), out.mPeakPos.size());
    EXPECT_EQ(out.mCplxAux1.size(), out.mCplx.size());
    double largest = 0;
    for (int i = 0; i < out.mPeakPos.size(); ++i)
        largest = std::max(largest, out.mPeakVal2[i]);
    EXPECT_GT(largest, 0.0) << "the tones are modelled";
    EXPECT_EQ(out.mOriCplxRefPos, 1);
}

} // namespace
