#include "transform/PeakReplacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"

namespace {

constexpr double kSr = 44100.0;

struct Pulse {
    Pulse() : globals(0, nullptr), processor(&globals, params, 0, 0) { processor.setSize(2048, kSr); }

    // Ten harmonics of 200 Hz whose phases line up at offset tau0: phi_k = c - tau0 (2 pi / sr) f_k.
    double offsetOf(double tau0, double span, int first = 0)
    {
        PeakProcessor::Vector<float> phases(10), freqs(10), weights(10);
        for (int k = 0; k < 10; ++k) {
            freqs[k] = 200.0f * (k + 1);
            phases[k] = static_cast<float>(0.3 - tau0 * (2 * M_PI / kSr) * freqs[k]);
            weights[k] = 1.0f;
        }
        return PeakReplacement(processor).getPulsRefTime(phases, freqs, weights, span, first);
    }

    Globals globals;
    ParametresAnalyseur params;
    PeakProcessor processor;
};

TEST(PeakProcessorPulse, FindsTheOffsetOfAlignedHarmonics)
{
    Pulse p;
    double const span = 2.0;
    for (double tau0 : {0.537, -0.81, 1.234, 0.0, -1.9})
        EXPECT_NEAR(p.offsetOf(tau0, span), tau0, 0.01 * span) << tau0;
    // Beyond the span the search stops at its ends, unrefined.
    EXPECT_EQ(p.offsetOf(3.0, span), span);
    EXPECT_EQ(p.offsetOf(-3.0, span), -span);
    EXPECT_EQ(p.processor.replacement().candidateErrors.size(), 41);
}

TEST(PeakProcessorPulse, EqualFrequenciesAndTooFewPairs)
{
    Pulse p;
    PeakProcessor::Vector<float> phases(3), freqs(3), weights(3);
    for (int k = 0; k < 3; ++k) {
        freqs[k] = 400.0f;
        phases[k] = 0.1f * k;
        weights[k] = 1.0f;
    }
    double const t = PeakReplacement(p.processor).getPulsRefTime(phases, freqs, weights, 2.0, 0);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_EQ(t, -2.0);  // no misfit anywhere: the first candidate
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::InternalError>(
                  [&] { PeakReplacement(p.processor).getPulsRefTime(phases, freqs, weights, 2.0, 2); })
                  .find("called with empty partial vector"),
              std::string::npos);
}

// A voiced frame of N = 1024 at 44.1 kHz: harmonics of f0 as three-bin lobes
// whose sides follow their peak's phase, every harmonic bin with its
// frequency, and a target that asks for level W everywhere.
struct Voiced {
    static constexpr int N = 1024;

    explicit Voiced(double f0, double vuf = 4000.0) : globals(0, nullptr), processor(&globals, params, 0, 0)
    {
        processor.setSize(N, kSr);
        frame = std::make_unique<DataFrameAna>(N + 2, 0x800, DataFrame::Allocator());
        frame->mSampleRate = kSr;
        frame->mF0 = f0;
        frame->mVuf = vuf;
        frame->mHop = 256;
        frame->mCplx.resize(N / 2);
        frame->mFreq.resize(N / 2 + 1);
        frame->mSyncOffset.resize(N / 2 + 1);
        for (int k = 0; k <= N / 2; ++k) {
            frame->mAmp[k] = 0.0f;
            frame->mPha[k] = 0.0f;
            frame->mFreq[k] = static_cast<float>(k * kSr / N);
            frame->mSyncOffset[k] = 0;
            if (k < N / 2)
                frame->mCplx[k] = {0.0f, 0.0f};
        }
        target.resize(N / 2 + 1);
        for (int h = 1; h * f0 < vuf + f0; ++h)
            harmonic(h, 1.0f / h);
    }

    // The lobe of harmonic h: its peak bin, the bins either side at half its
    // amplitude, locked to it.
    void harmonic(int h, float a)
    {
        double const f = h * frame->mF0;
        int const p = static_cast<int>(std::lround(f * N / kSr));
        if (p < 2 || p > N / 2 - 2)
            return;
        for (int j = p - 1; j <= p + 1; ++j) {
            float const v = j == p ? a : 0.5f * a;
            frame->mCplx[j] = {v, 0.0f};
            frame->mAmp[j] = v;
            frame->mPha[j] = 0.2f * h;
            frame->mFreq[j] = static_cast<float>(f);
            frame->mSyncOffset[j] = static_cast<signed char>(p - j);
        }
    }
    void remove(int h) { harmonic(h, 0.0f); }

    void level(float W)
    {
        for (int k = 0; k < target.size(); ++k)
            target[k] = W;
    }
    std::vector<float> amplitudes() const
    {
        std::vector<float> a;
        for (int k = 0; k < frame->mAmp.size(); ++k)
            a.push_back(frame->mAmp[k]);
        return a;
    }
    void run() { PeakReplacement(processor).replacePeaks(frame.get(), false, target, target, 0, true, true, true); }
    int peakBin(int h) const { return static_cast<int>(std::lround(h * frame->mF0 * N / kSr)); }

    Globals globals;
    ParametresAnalyseur params;
    PeakProcessor processor;
    std::unique_ptr<DataFrameAna> frame;
    PeakProcessor::Vector<float> target;
};

TEST(PeakProcessorReplace, WithoutF0OrCutOffOnlyTheStateChanges)
{
    for (auto [f0, vuf] : {std::pair{0.0, 4000.0}, std::pair{200.0, 0.0}}) {
        Voiced v(f0 > 0 ? f0 : 200.0, vuf);
        v.frame->mF0 = f0;
        v.level(10.0f);
        v.processor.replacement().harmonicClass[3] = SNPeakClasses::cSinusoid;
        std::vector<float> const before = v.amplitudes();
        v.run();
        EXPECT_EQ(v.amplitudes(), before);
        EXPECT_EQ(v.processor.replacement().harmonicClass[3], SNPeakClasses::cNoise);
        ASSERT_EQ(v.processor.replacement().framePhase.size(), Voiced::N / 2 + 1);
        EXPECT_EQ(v.processor.replacement().framePhase[v.peakBin(2)], v.frame->mPha[v.peakBin(2)]);
    }
}

// 172.265625 Hz is four bins: every move of a lobe is whole bins.
TEST(PeakProcessorReplace, AMissingHarmonicTakesItsNeighboursLobeAtTheTargetLevel)
{
    Voiced v(172.265625);
    v.remove(3);
    float const W = 0.3f;
    v.level(W);
    // Harmonics 1 and 2 (amplitudes 1, 0.5) stay; 3 is rebuilt from 2, the
    // stronger neighbour at or below it.
    v.run();
    int const p = v.peakBin(3), d = v.peakBin(2);
    EXPECT_FLOAT_EQ(v.frame->mAmp[p], W);
    for (int j : {-1, 1})
        EXPECT_FLOAT_EQ(v.frame->mAmp[p + j] / v.frame->mAmp[p], v.frame->mAmp[d + j] / v.frame->mAmp[d]) << j;
    EXPECT_EQ(v.frame->mAmp[v.peakBin(1)], 1.0f);
    EXPECT_EQ(v.frame->mAmp[d], 0.5f);
    EXPECT_EQ(v.processor.replacement().donors[2], 1);
    EXPECT_EQ(v.processor.replacement().harmonicClass[2], static_cast<char>(SNPeakClasses::cSyntheticSinusoid));
    EXPECT_EQ(v.processor.replacement().harmonicClass[1], SNPeakClasses::cSinusoid);
    // The new lobe follows its own centre; its frequencies come from the phase advance.
    EXPECT_EQ(v.frame->mSyncOffset[p - 1], 1);
    EXPECT_EQ(v.frame->mSyncOffset[p + 1], -1);
    for (int j = p - 1; j <= p + 1; ++j) {
        EXPECT_GE(v.frame->mPha[j], -3.1415927f);
        EXPECT_LE(v.frame->mPha[j], 3.1415927f);
        EXPECT_TRUE(std::isfinite(v.frame->mFreq[j]));
    }
}

TEST(PeakProcessorReplace, StrongPeaksStayUnlessForcedAndForcedOnesGiveNothing)
{
    // Weak harmonic 4 (0.25 x 10 = 2.5 >= 2) keeps its peak.
    {
        Voiced v(172.265625);
        v.level(2.0f);
        v.run();
        EXPECT_EQ(v.frame->mAmp[v.peakBin(4)], 0.25f);
        EXPECT_EQ(v.processor.replacement().donors[3], -1);
    }
    // Forced, it is replaced from a neighbour that is not forced.
    {
        Voiced v(172.265625);
        v.params.vuRepSet.resize(0);
        v.processor.replacement().forcedHarmonics.resize(2);
        v.processor.replacement().forcedHarmonics[0] = 4.0f;
        v.processor.replacement().forcedHarmonics[1] = 3.0f;
        v.level(2.0f);
        v.run();
        EXPECT_EQ(v.processor.replacement().donors[3], 1) << "harmonic 2: 3 is forced too";
        EXPECT_FLOAT_EQ(v.frame->mAmp[v.peakBin(4)], 2.0f);
    }
}

TEST(PeakProcessorReplace, AFractionalShiftMakesTheLobeOneBinShorter)
{
    Voiced v(200.0);
    v.remove(3);
    v.level(0.3f);
    v.run();
    auto const& donor = v.processor.replacement().lobes;  // emptied for the replaced harmonic only
    auto const& lobe = v.processor.replacement().replaced[2];
    ASSERT_GE(lobe.end, lobe.start);
    EXPECT_EQ(lobe.end - lobe.start + 1, donor[1].end - donor[1].start);
}

TEST(PeakProcessorReplace, NoHarmonicPeakNoReplacement)
{
    Voiced v(200.0);
    for (int h = 1; h < 30; ++h)
        v.remove(h);
    v.level(1.0f);
    v.run();
    for (int k = 0; k <= Voiced::N / 2; ++k)
        ASSERT_EQ(v.frame->mAmp[k], 0.0f) << k;
}

TEST(PeakProcessorReplace, AHopOfZeroGivesTheDonorsFrequenciesMoved)
{
    Voiced v(172.265625);
    v.remove(3);
    v.frame->mHop = 0;
    v.level(0.3f);
    v.run();
    int const p = v.peakBin(3);
    for (int j = p - 1; j <= p + 1; ++j)
        EXPECT_FLOAT_EQ(v.frame->mFreq[j], 3 * 172.265625f) << j;
}

// A fundamental far below the bin spacing: more harmonics than bins, whose
// state grows before it is read.
TEST(PeakProcessorReplace, MoreHarmonicsThanBins)
{
    Voiced v(200.0, 20000.0);
    v.frame->mF0 = 5.0;
    v.level(1.0f);
    v.run();
    EXPECT_GE(v.processor.replacement().harmonicClass.size(), 3999);
}

TEST(PeakProcessorReplace, LaterFramesAllocateNothing)
{
    Voiced v(200.0);
    v.remove(3);
    v.level(0.3f);
    v.run();
    long allocations = 0;
    for (int f = 0; f < 20; ++f) {
        v.remove(3);
        testing_support::AllocationCounter counter;
        v.run();
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
