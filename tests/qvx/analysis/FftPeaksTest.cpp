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
// phases and clears the phase changes; the sinusoid spectrum of the frame
// after it is written within its own size.
TEST(FftPeaksTest, SilentFramesAndChangingSinusoidSpectra)
{
    TransposingChain t(2, 1.5);
    for (int j = 0; j < 3; ++j)
        t.frame(j);
    Fft const& fft = *t.chain.fft;
    auto const& changes = fft.peakStage().phaseChangeMemory();
    ASSERT_TRUE(std::any_of(changes.begin(), changes.end(), [](float v) { return v != 0.0f; }))
        << "the tones move their phases";
    t.rig.source.mSilent = true;
    t.frame(3);
    t.rig.source.mSilent = false;
    AnaFrame& out = t.chain.output();
    EXPECT_TRUE(out.mSilent);
    for (int k = 0; k < out.mPha.size(); ++k)
        ASSERT_EQ(fft.peakStage().phaseMemory()[k], out.mPha[k]) << k;
    for (int k = 0; k < changes.size(); ++k)
        ASSERT_EQ(changes[k], 0.0f) << k;
    EXPECT_NEAR(fft.peakProcessor()->previousTransposition(), 1.5, 1e-6);
    t.frame(4);
    ASSERT_GT(t.chain.output().mInfoCplx.size(), 0);
    EXPECT_EQ(fft.peakProcessor()->apfSpectrum().size(), t.chain.output().mInfoCplx.size());
}

// The envelope application takes the frame before as its reference only
// for a frame that has an envelope, asks for it and is not the first.
TEST(FftPeaksTest, TheFrameBeforeIsTheEnvelopeReferenceOnlyWhenAsked)
{
    Fft::FrameQueue frames;
    for (int j = 0; j < 3; ++j) {
        auto* frame = new AnaFrame(514, 0x800, false, DataFrame::Allocator());
        frame->mEnv.values.resize(4);
        frame->mEnvUsePrevFrame = true;
        frames.push_back(frame);
    }
    std::vector<Fft::FrameQueue::const_iterator> at;
    for (auto p = frames.begin(); p != frames.end(); ++p)
        at.push_back(p);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(Fft::envelopeReference(frames, at[0]), nullptr) << "no frame before the first";
    EXPECT_EQ(Fft::envelopeReference(frames, at[1]), *at[0]);
    EXPECT_EQ(Fft::envelopeReference(frames, at[2]), *at[1]);
    (*at[1])->mEnvUsePrevFrame = false;
    EXPECT_EQ(Fft::envelopeReference(frames, at[1]), nullptr) << "not asked";
    (*at[2])->mEnv.values.clear();
    EXPECT_EQ(Fft::envelopeReference(frames, at[2]), nullptr) << "no envelope to apply";
}

} // namespace
