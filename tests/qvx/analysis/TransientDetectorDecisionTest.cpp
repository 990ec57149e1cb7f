#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "DetectionStage.h"
#include "FftChain.h"
#include "TransientSignal.h"
#include "analysis/TransientStatistics.h"
#include "fft/libfft.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;
using qvx_test::TransientSignal;

constexpr double kSr = 44100.0;
constexpr int kWindow = 2048, kHop = 256;

FftChain::Configure detection(std::function<void(ParametresAnalyseur&)> more = {})
{
    return [more](ParametresAnalyseur& p, Globals&) {
        p.transientDetect = true;
        if (more)
            more(p);
    };
}

TEST(TransientDetectorDecisionTest, WilsonBoundsAreTheScoreInterval)
{
    struct Case {
        double s, n, z;
    };
    for (Case const& c : {Case{0, 10, 2.5}, Case{5, 10, 1.96}, Case{10, 10, 2.5}, Case{3.5, 7.25, 1.0},
                          Case{2, 4, 0.0}, Case{0.3, 40, 3.0}}) {
        double const p = c.s / c.n, z2 = c.z * c.z;
        double const centre = (p + z2 / (2 * c.n)) / (1 + z2 / c.n);
        double const half = c.z / (1 + z2 / c.n) * std::sqrt(p * (1 - p) / c.n + z2 / (4 * c.n * c.n));
        EXPECT_NEAR(qvx_internal::wilsonUpper(c.s, c.n, z2), centre + half, 1e-12) << c.s << "/" << c.n;
        EXPECT_NEAR(qvx_internal::wilsonLower(c.s, c.n, z2), centre - half, 1e-12) << c.s << "/" << c.n;
    }
}

// Each lane of a pair of bounds is, bit for bit, the plain double form of
// its own proportion's bound, whatever stands in the other lane.
TEST(TransientDetectorDecisionTest, WilsonBoundsInPairsAreThoseOfEachAlone)
{
    auto plain = [](double s, double t, double g, double sign) {
        return (2 * s + g + sign * std::sqrt(4 * g * s * (1 - s / t) + g * g)) / (2 * (t + g));
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> count(0.0f, 40.0f);
    for (int i = 0; i < 2000; ++i) {
        double const s0 = count(random), s1 = count(random), t0 = s0 + count(random), t1 = s1 + count(random);
        double const g = i % 3 == 0 ? 6.25 : count(random) / 4;
        double lower[2], upper[2];
        _mm_storeu_pd(lower, qvx_internal::wilsonBounds<false>(_mm_set_pd(s1, s0), _mm_set_pd(t1, t0), g));
        _mm_storeu_pd(upper, qvx_internal::wilsonBounds<true>(_mm_set_pd(s1, s0), _mm_set_pd(t1, t0), g));
        EXPECT_EQ(lower[0], plain(s0, t0, g, -1));
        EXPECT_EQ(lower[1], plain(s1, t1, g, -1));
        EXPECT_EQ(upper[0], plain(s0, t0, g, 1));
        EXPECT_EQ(upper[1], plain(s1, t1, g, 1));
        EXPECT_EQ(qvx_internal::wilsonLower(s1, t1, g), lower[1]);
    }
}

TEST(TransientDetectorDecisionTest, BeatsLowerTheConfidence)
{
    std::string const file = testing::TempDir() + "beats.txt";
    std::ofstream(file) << "# beats\n1.0\n2.0\n\n3.0\n";
    struct Case {
        double T, subdivision, g;
    };
    double const near = std::pow(2.5 - 0.1 * std::exp(-0.5 * std::pow(0.001 / 0.015, 2)), 2);
    for (Case const& c : {Case{1.001, 1, near}, Case{1.999, 1, near}, Case{2.0, 1, 6.25}, Case{3.0, 1, 6.25},
                          Case{3.5, 1, 6.25}, Case{0.5, 1, 6.25}, Case{1.501, 2, near}, Case{1.2, 2, 6.25}}) {
        AnalysisRig rig(256, kSr);
        FftChain chain(rig, detection([&](ParametresAnalyseur& p) {
                           p.beatPosFile = file;
                           p.beatPosN = static_cast<float>(c.subdivision);
                       }));
        qvx_test::DetectionStage stage(rig);
        TransientDetector& f = stage.stage;
        ASSERT_EQ(f.beats().size(), 3);
        EXPECT_NEAR(f.beatModulatedConfidence(c.T), c.g, 1e-6) << c.T;
    }
    EXPECT_NEAR(near, 5.7610, 1e-4);
    // A lowering larger than z leaves z at 0 rather than raising it again.
    EXPECT_EQ(qvx_internal::beatConfidence(6.25, 0.0, 3.0, 0.015), 0.0);
}

// The exponent 2 takes the square-root form however it is written; 3 takes
// cubes and a cube root.
TEST(TransientDetectorDecisionTest, StrengthNorms)
{
    for (float e : {2.0f, 2.0000001f, 3.0f}) {
        AnalysisRig rig(256, kSr);
        FftChain chain(rig, detection([&](ParametresAnalyseur& p) { p.tdEvalExponent = e; }));
        Fft const& f = *chain.fft;
        AnaFrame F(258, 0x800, false, DataFrame::Allocator());
        F.setTrans(AnaFrame::kComplete, true);
        F.mTransBins.resize(129, false);
        F.mSavedAmp.resize(129, 0.0f);
        for (int k = 0; k < 129; ++k)
            F.mAmp[k] = 1.0f;
        F.mAmp[10] = 3.0f;
        F.mTransBins[10] = true;
        F.mSavedAmp[10] = 1.0f;
        float const p = e == 3.0f ? 3.0f : 2.0f;
        int const lo = f.transientDetector().transDetBand().start, hi = f.transientDetector().transDetBand().end;
        float const expected = std::pow(std::pow(2.0f, p) / (hi - lo + std::pow(3.0f, p)), 1.0f / p);
        EXPECT_NEAR(f.transientDetector().transientStrength(&F, nullptr), expected, 1e-6) << e;
    }
}

// A steady tone gives no marker.
TEST(TransientDetectorDecisionTest, SteadySineGivesNoMarker)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, detection());
    auto const out = TransientSignal::silence(2.0, kSr).sine(0.5, 440.0, kSr).run(chain, kHop);
    ASSERT_GT(out.size(), 300u);
    for (auto const& o : out)
        EXPECT_FALSE(o.marked) << o.time;
}

// A noise burst after silence: one marker, right after silence, near the burst.
TEST(TransientDetectorDecisionTest, BurstAfterSilenceGivesOneMarker)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, detection());
    auto const out = TransientSignal::silence(1.0, kSr).burst(0.5, 0.005, 0.5, kSr).run(chain, kHop);
    int markers = 0;
    for (auto const& o : out) {
        if (!o.marked)
            continue;
        ++markers;
        EXPECT_TRUE(o.afterSilence);
        EXPECT_NEAR(o.time + o.start, 0.5, kWindow / kSr);
        EXPECT_GT(o.strength, 0.0f);
    }
    EXPECT_EQ(markers, 1);
}

// Two clicks far enough apart give two markers; a minimum distance above
// theirs keeps one.
TEST(TransientDetectorDecisionTest, MinimumDistanceThinsMarkers)
{
    auto const signal = TransientSignal::silence(1.5, kSr).sine(0.01, 300.0, kSr).click(0.4, 1.0, kSr).click(0.9, 0.5, kSr);
    auto count = [&](float minOffset) {
        AnalysisRig rig(kWindow, kSr);
        FftChain chain(rig, detection([&](ParametresAnalyseur& p) { p.tdMinOffset = minOffset; }));
        int markers = 0;
        auto const out = signal.run(chain, kHop);
        EXPECT_GT(out.size(), 200u) << "every frame is given out";
        for (auto const& o : out)
            markers += o.marked ? 1 : 0;
        return markers;
    };
    EXPECT_EQ(count(0.0f), 2);
    EXPECT_EQ(count(0.8f), 1);
}

// The frames past the end of the input count the samples before it, and a
// transient that the rest of the input cannot hold is no marker: a click in
// the last window is none, one a tenth of a second before the end is one.
TEST(TransientDetectorDecisionTest, AClickInTheLastWindowIsNotMarked)
{
    struct Case {
        double beforeTheEnd;
        int markers;
    } const cases[] = {{0.1, 1}, {0.03, 1}, {0.01, 0}, {0.005, 0}};
    for (Case const& c : cases) {
        auto const signal =
            TransientSignal::silence(1.0, kSr).sine(0.01, 300.0, kSr).click(1.0 - c.beforeTheEnd, 1.0, kSr);
        AnalysisRig rig(kWindow, kSr);
        FftChain chain(rig, detection());
        int markers = 0;
        for (auto const& o : signal.run(chain, kHop, kWindow / kHop))
            markers += o.marked ? 1 : 0;
        EXPECT_EQ(markers, c.markers) << c.beforeTheEnd << " s before the end";
    }
}

// Without preservation a releasing transient whose end lies past the
// samples of the newest frame's window is cancelled: the count of valid
// samples bounds the data, not the window length. Frame F attacks with a
// click at sample 400 of its window; the next frame has no candidates, so
// the transient fades and its end is placed there; the newest frame, four
// hops on, holds the given number of valid samples.
TEST(TransientDetectorDecisionTest, AnEndPastTheValidSamplesOfTheNewestFrameIsCancelled)
{
    constexpr int N = 512, hop = 64, click = 400;
    constexpr double t = 1.0, noTime = 4611686018427387904.0;
    AnalysisRig rig(N, kSr);
    FftChain chain(rig, detection());
    qvx_test::DetectionStage stage(rig);
    stage.connect(N, chain.fft->mainLobeWidth());
    TransientDetector& detector = stage.stage;
    ASSERT_FALSE(detector.params().preserve);

    std::vector<float> x(N + 2, 0.0f);
    x[click] = 1.0f;
    libfft::realfft(x.data(), x.data(), N, 1, nullptr);
    auto frame = [&](double time) {
        auto f = std::make_unique<AnaFrame>(N + 2, 0x800, false, DataFrame::Allocator());
        f->mRunningTime = f->mTime = time;
        f->mWindowLen = N;
        f->mHop = hop;
        f->mCplx.resize(N / 2);
        for (int k = 0; k < N / 2; ++k)
            f->mCplx[k] = DataFrame::Cplx(x[2 * k], x[2 * k + 1]);
        for (int k = 0; k <= N / 2; ++k)
            f->mAmp[k] = 1.0f;
        f->mSavedAmp.resize(N / 2 + 1, 1.0f);
        f->mTransBins.resize(N / 2 + 1, false);
        f->mTransBinsC.resize(N / 2 + 1, false);
        f->mPeakBounds.resize(2);
        f->mPeakBounds[0] = 0;
        f->mPeakBounds[1] = N / 2;
        f->mPeakPos.resize(1);
        f->mPeakPos[0] = 1;
        return f;
    };
    double const end = t + (click - (N - 1) / 2.0) / kSr;

    // The newest frame's window begins half a sample after t, so the end
    // lies 144 samples into it.
    struct Case {
        int valid; // -1: the whole window
        bool cancelled;
    } const cases[] = {{100, true}, {144, true}, {145, false}, {-1, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.valid);
        detector.reset();
        auto F = frame(t), next = frame(t + hop / kSr), newest = frame(t + 4 * hop / kSr);
        for (int k = 0; k <= N / 2; ++k)
            F->mTransBins[k] = true;
        F->setTrans(AnaFrame::kAttack, true);
        newest->mFillCount = c.valid;
        ASSERT_TRUE(detector.detect(F.get(), nullptr, next.get(), newest.get(), false));
        EXPECT_FALSE(F->trans(AnaFrame::kAttack));
        EXPECT_FALSE(F->trans(AnaFrame::kComplete));
        if (c.cancelled) {
            EXPECT_FALSE(F->trans(AnaFrame::kRelease));
            EXPECT_EQ(F->mTransMin, noTime);
        } else {
            EXPECT_TRUE(F->trans(AnaFrame::kRelease));
            EXPECT_NEAR(F->mTransMin, end, 1e-9);
            EXPECT_TRUE(next->trans(AnaFrame::kRelease)) << "the next frame carries it on";
        }
    }
}

// With preservation, a sine with a click: one marker, and the peaks of the
// marked frame's transient keep their own phase.
TEST(TransientDetectorDecisionTest, PreservedTransientBinsStayUnlocked)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, [](ParametresAnalyseur& p, Globals&) { p.transientPreserve = 1; });
    auto const out = TransientSignal::silence(1.0, kSr).sine(0.2, 440.0, kSr).click(0.5, 1.0, kSr).run(chain, kHop);
    int markers = 0;
    for (auto const& o : out) {
        if (!o.marked)
            continue;
        ++markers;
        int transient = 0;
        for (int p : o.peaks)
            if (p < static_cast<int>(o.transientBins.size()) && o.transientBins[p]) {
                ++transient;
                ASSERT_LT(p, static_cast<int>(o.lockOffsets.size()));
                EXPECT_EQ(o.lockOffsets[p], 0) << p;
            }
        EXPECT_GT(transient, 0);
    }
    EXPECT_EQ(markers, 1);
}

// Once the history has its length a frame costs no allocation, transients included.
TEST(TransientDetectorDecisionTest, NoAllocationPerFrame)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, [](ParametresAnalyseur& p, Globals&) { p.transientPreserve = 1; });
    auto const s = TransientSignal::silence(1.0, kSr).sine(0.05, 330.0, kSr).click(0.3, 1.0, kSr).click(0.7, 1.0, kSr);
    int const n = s.frames(kWindow, kHop);
    long allocations = 0;
    for (int i = 0; i < n; ++i) {
        testing_support::AllocationCounter counter;
        for (int status = s.step(chain, i, kHop); status == 2;)
            status = chain.module->run(false);
        if (i > n / 2)
            allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace

