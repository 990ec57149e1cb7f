/*
 * Checks the classification that marks each peak of an FFT frame as sinusoid or noise. Setting a
 * remix of "1" asks the chain for classification. The Classifier helper then runs one frame
 * through the raw module, initialises its own frame and classifies it. The tests bound the share
 * of noise peaks that come out sinusoidal. They also check that a clean sine's two bins get the
 * value 63, and that two rigs with equal settings build equal classification tables and
 * thresholds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FftChain.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "framework/FftFrame.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

// Classification is asked for by the remix of sinusoids and noise; the
// frames are classified one by one at the method's level.
struct Classifier {
    // The frame is sized L + 2, the same size the other tests give a frame of an L-point window.
    explicit Classifier(AnalysisRig& rig)
        : chain(rig, [](ParametresAnalyseur& p, Globals&) { p.vuRemix = "1"; }),
          frame(rig.L + 2, 0x800, false, DataFrame::Allocator())
    {
    }
    // Each call overwrites the one member frame and returns it, so a caller must read the result
    // before classifying again. The hop must be set before the raw run, since the run reads it
    // from the source.
    AnaFrame& classify(double hop)
    {
        chain.rig.source.mHop2 = hop;
        chain.raw->run(true);
        chain.fft->InitProcessing(static_cast<FftFrame*>(chain.raw->mOutput), &frame);
        // Classification reads the alternate bounds, so it is given the bounds that InitProcessing
        // has just found.
        frame.mPeakBoundsAlt = frame.mPeakBounds;
        // Both are output arguments that the tests ignore.
        int first = -1;
        float energy = 0;
        chain.fft->classifySinusoidsNew(&frame, frame.mBinClass, first, energy, frame.mPeakBoundsAlt);
        return frame;
    }
    FftChain chain;
    AnaFrame frame;
};

TEST(FftClassificationTest, WhiteNoiseAtTheDefaultErrorLevel)
{
    qvx_test::loadBuiltCatalogue();
    qvx_test::MessageCapture quiet;
    AnalysisRig rig(1024);
    Classifier c(rig);
    std::mt19937 gen(1234);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    long peaks = 0, sinusoidal = 0;
    for (int f = 0; f < 40; ++f) {
        for (int i = 0; i < rig.L; ++i)
            rig.source.mBD[i] = noise(gen);
        AnaFrame& frame = c.classify(256);
        // When bin 1 is louder than bin 2, the first listed peak is left out of the count.
        int const o = frame.mAmp[1] > frame.mAmp[2] ? 1 : 0;
        for (int k = o; k < frame.mPeakPos.size(); ++k) {
            ++peaks;
            // A peak counts as sinusoidal when the class of its bin is above 0.
            sinusoidal += frame.mBinClass[frame.mPeakPos[k]] > 0 ? 1 : 0;
        }
    }
    // For example, 100 sinusoidal peaks out of 1000 give 0.10, which is inside the bounds (0.08,
    // 0.12).
    double const share = double(sinusoidal) / peaks;
    EXPECT_GT(share, 0.08);
    EXPECT_LT(share, 0.12);
}

TEST(FftClassificationTest, SineInQuietNoiseIsFullySinusoidal)
{
    qvx_test::loadBuiltCatalogue();
    qvx_test::MessageCapture quiet;
    AnalysisRig rig(1024);
    Classifier c(rig);
    std::mt19937 gen(99);
    std::normal_distribution<float> noise(0.0f, 1e-4f * 0.5f);
    // A frequency of 123.4 × 48000 / 1024 puts the sine at bin 123.4, between bins 123 and 124, so
    // both bins are checked.
    rig.sine(0.5, 123.4 * 48000.0 / 1024, 0.0, 0);
    for (int i = 0; i < rig.L; ++i)
        rig.source.mBD[i] += noise(gen);
    AnaFrame& frame = c.classify(256);
    EXPECT_EQ(frame.mBinClass[123], 63);
    EXPECT_EQ(frame.mBinClass[124], 63);
}

TEST(FftClassificationTest, EqualSettingsGiveEqualTables)
{
    qvx_test::loadBuiltCatalogue();
    qvx_test::MessageCapture quiet;
    AnalysisRig a(512), b(512);
    Classifier ca(a), cb(b);
    Fft const& fa = *ca.chain.fft;
    Fft const& fb = *cb.chain.fft;
    auto const& sharesA = fa.sinusoidClassifier().noiseShareBelow();
    auto const& sharesB = fb.sinusoidClassifier().noiseShareBelow();
    ASSERT_GT(sharesA.size(), 2);
    ASSERT_EQ(sharesA.size(), sharesB.size());
    for (int i = 0; i < sharesA.size(); ++i) {
        EXPECT_EQ(sharesA[i], sharesB[i]);
        EXPECT_EQ(fa.sinusoidClassifier().bandwidthEdges()[i], fb.sinusoidClassifier().bandwidthEdges()[i]);
    }
    // The first table entry is exactly 0.
    EXPECT_EQ(sharesA[0], 0.0f) << "starts at the last zero probability";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.globals.sinThresholds[i].load(), b.globals.sinThresholds[i].load()) << i;
    EXPECT_GT(a.globals.sinThresholds[1].load(), 0.0f);
    // A reset keeps the table.
    auto const size = sharesA.size();
    // Resetting the module must not rebuild the table with a different size.
    ca.chain.module->reset();
    EXPECT_EQ(ca.chain.fft->sinusoidClassifier().noiseShareBelow().size(), size);
}

} // namespace
