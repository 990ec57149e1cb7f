#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FftChain.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "analysis/RunSlots.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

constexpr int kN = 1024;
constexpr double kSr = 48000.0;
constexpr double kBw = kSr / kN;

// An analysis method that needs the cut-off ("-output_vuf"), with a noise
// threshold of 0 so that a band's ratio is its sinusoid share.
struct VufRig {
    explicit VufRig(FftChain::Configure const& more = {})
        : rig(kN, kSr), chain(rig, [&](ParametresAnalyseur& p, Globals& g) {
              p.outputVuf = true;
              if (more)
                  more(p, g);
          })
    {
        rig.globals.sinThresholds[1] = 0.0f;
    }
    Fft& fft() { return *chain.fft; }
    qvx_test::MessageCapture quiet;
    AnalysisRig rig;
    FftChain chain;
};

// A frame of peaks two bins apart: maxima on even bins, minima on odd ones;
// even bins are sinusoids of amplitude s, odd bins noise of amplitude 1 - s,
// so that every band's sinusoid share is about s.
AnaFrame* combFrame(float s)
{
    auto* f = new AnaFrame(kN + 2, 0x800, false, DataFrame::Allocator());
    int const bins = kN / 2 + 1;
    f->mBinClass.resize(bins);
    for (int k = 0; k < bins; ++k) {
        bool const even = k % 2 == 0;
        f->mAmp[k] = even ? s : 1.0f - s;
        f->mBinClass[k] = even ? 63 : 0;
    }
    for (int k = 1; k < bins; k += 2)
        f->mPeakBounds.push_back(k);
    for (int k = 2; k < bins - 1; k += 2)
        f->mPeakPos.push_back(k);
    f->mPeakBoundsAlt = f->mPeakBounds;
    f->mWindowLen = kN;
    f->mSilent = false;
    return f;
}

TEST(FftVoicedUnvoicedTest, CutOffFollowsTheRisingRatioThreshold)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r;
    float const lobe = r.fft().mainLobeWidth();
    double const band = (6 * lobe + 2 * lobe + 4) * kBw;
    // Share s passes every band centred where the threshold 0.3 → 1 (4 to
    // 12 kHz) is at most s; the cut-off lies up to a band above that centre.
    struct Case {
        float share;
        double lowest, highest;
    } const cases[] = {
        {0.28f, 0.0, 0.0},
        {0.32f, 4000.0, 4000.0 + 0.02 / 0.7 * 8000 + band},
        {0.66f, 8000.0, 8000.0 + 0.01 / 0.7 * 8000 + band},
        {1.0f, 12000.0 - band, 12000.0 + band},
    };
    for (Case const& c : cases) {
        std::unique_ptr<AnaFrame> f(combFrame(c.share));
        double state = -1;
        float const vuf = r.fft().getVufFromSinuoids2(f.get(), 2, state);
        EXPECT_GE(vuf, c.lowest) << c.share;
        EXPECT_LE(vuf, c.highest) << c.share;
    }
}

TEST(FftVoicedUnvoicedTest, FramesWithoutPeaksOrSinusoidsOrFundamentalGiveZero)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r([](ParametresAnalyseur& p, Globals&) { p.vuSinPartForce = "4"; });
    std::unique_ptr<AnaFrame> f(combFrame(1.0f));
    double state = 7;
    f->mF0 = 200;
    EXPECT_EQ(r.fft().getVufFromSinuoids2(f.get(), -1, state), 0.0f) << "no sinusoid bin";
    EXPECT_EQ(state, 7) << "untouched";
    f->mF0 = 0;
    EXPECT_EQ(r.fft().getVufFromSinuoids2(f.get(), 2, state), 0.0f) << "F0 of 0";
    EXPECT_EQ(state, 0);
    f->mPeakPos.clear();
    state = 7;
    f->mF0 = 200;
    EXPECT_EQ(r.fft().getVufFromSinuoids2(f.get(), 2, state), 0.0f) << "no maxima";
    EXPECT_EQ(state, 7);
}

TEST(FftVoicedUnvoicedTest, HarmonicsSetTheCutOffAndStopAtTheLastBin)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r([](ParametresAnalyseur& p, Globals&) { p.vuSinPartForce = "40"; });
    std::unique_ptr<AnaFrame> f(combFrame(0.1f));
    // Harmonics of 5 kHz: bins 107, 213, 320 and 427 lie inside, only 320 on
    // a sinusoid (even) bin, whose region ends at bound 321; the fifth (533)
    // is past the last bin. The bands themselves are too noisy to count.
    f->mF0 = 5000;
    double state = 0;
    float const vuf = r.fft().getVufFromSinuoids2(f.get(), 2, state);
    EXPECT_FLOAT_EQ(vuf, static_cast<float>(321 * kBw));
    float const lobe = r.fft().mainLobeWidth();
    EXPECT_NEAR(state, lobe * kBw + 5000, 1e-3) << "main-lobe width in Hz plus F0";
}

// The cut-off stage with the rig's settings, and a queue of frames one hop
// apart of its own, as the classification leaves them.
struct Queue {
    explicit Queue(VufRig& r)
    {
        Globals const& g = r.rig.globals;
        auto slots = runSlots(g);
        stage.setParams(g.analyseur[0], slots, 0, g.parametres.shapeInvariance != 0);
        stage.setup(&g, kN, kSr);
    }
    AnaFrame* add(float estimate, double requested, double time)
    {
        AnaFrame* f = combFrame(1.0f);
        f->mVufValue = estimate;
        f->mVuf = requested;
        f->mTime = time;
        f->mMapTimes.push_back(time);
        frames.push_back(f);
        return f;
    }
    void end()
    {
        auto* f = new AnaFrame(kN + 2, 0x800, false, DataFrame::Allocator());
        f->mEndOfData = true;
        f->mTime = 1e9;
        frames.push_back(f);
    }
    // The final cut-off of every frame in order, the end of the data aside.
    void finalize()
    {
        for (auto p = frames.begin(); p != frames.end() && !(*p)->mEndOfData; ++p)
            stage.finalize(frames, p);
    }
    VufEstimator stage;
    VufEstimator::FrameQueue frames;
};

// Half a window (512 samples) lies between two and three hops.
double const kHop = 220 / kSr;

TEST(FftVoicedUnvoicedTest, RequestedCutOffIsScaledWithoutSmoothing)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r([](ParametresAnalyseur& p, Globals&) { p.vuFactor = 1.5f; });
    Queue q(r);
    std::vector<AnaFrame*> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(q.add(1000.0f * (i + 1), 0.0, i * kHop));
    q.finalize();
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(frames[i]->mVuf, 1500.0 * (i + 1)) << i;
}

TEST(FftVoicedUnvoicedTest, MedianCoversHalfAWindowEachSide)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r;
    Queue q(r);
    float const estimates[] = {100, 5000, 200, 300, 9000, 400, 500};
    std::vector<AnaFrame*> frames;
    for (int i = 0; i < 7; ++i)
        frames.push_back(q.add(estimates[i], -4.0, i * kHop));
    q.end();
    q.finalize();
    EXPECT_DOUBLE_EQ(frames[0]->mVuf, 200.0) << "frames 0-2";
    EXPECT_DOUBLE_EQ(frames[1]->mVuf, 250.0) << "frames 0-3";
    EXPECT_DOUBLE_EQ(frames[2]->mVuf, 300.0) << "frames 0-4";
    EXPECT_DOUBLE_EQ(frames[3]->mVuf, 400.0) << "frames 1-5";
    EXPECT_DOUBLE_EQ(frames[4]->mVuf, 400.0) << "frames 2-6";
    EXPECT_DOUBLE_EQ(frames[5]->mVuf, 450.0) << "frames 3-6 at the end";
    EXPECT_DOUBLE_EQ(frames[6]->mVuf, 500.0) << "frames 4-6";
}

TEST(FftVoicedUnvoicedTest, CompletedTransientDropsEarlierEstimatesAndNothingLeftIsNone)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r;
    Queue q(r);
    q.stage.startEstimating();
    std::vector<AnaFrame*> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(q.add(i < 2 ? 8000.0f : 1000.0f * i, -4.0, i * kHop));
    frames[2]->setTrans(AnaFrame::kComplete, true);
    frames[3]->mSilent = true;
    frames.push_back(q.add(-1.0f, -4.0, 4 * kHop));
    q.end();
    q.finalize();
    EXPECT_DOUBLE_EQ(frames[1]->mVuf, 8000.0);
    EXPECT_EQ(frames[0]->mVufValue, -1.0f);
    EXPECT_EQ(frames[1]->mVufValue, -1.0f);
    EXPECT_DOUBLE_EQ(frames[2]->mVuf, 2000.0) << "the silent frame and the dropped ones stay out";
    EXPECT_DOUBLE_EQ(frames[4]->mVuf, 2000.0);
}

TEST(FftVoicedUnvoicedTest, FrameWithNothingToCollectHasNoCutOff)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r;
    Queue q(r);
    AnaFrame* f = q.add(-1.0f, -4.0, 0.0);
    q.end();
    q.finalize();
    EXPECT_EQ(f->mVuf, -1.0);
    EXPECT_FALSE(std::isnan(f->mExtD6));
}

TEST(FftVoicedUnvoicedTest, SinusoidSpectrumIsTrimmedAtTheCutOff)
{
    qvx_test::loadBuiltCatalogue();
    for (bool shape : {false, true}) {
        VufRig r([&](ParametresAnalyseur&, Globals& g) { g.parametres.shapeInvariance = shape ? 1 : 0; });
        Queue q(r);
        AnaFrame* f = q.add(2000.0f, 0.0, 0.0);
        int const bins = kN / 2 + 1;
        f->mCplx.resize(bins);
        f->mInfoCplx.resize(bins);
        for (int k = 0; k < bins; ++k)
            f->mCplx[k] = f->mInfoCplx[k] = DataFrame::Cplx(1.0f, 0.0f);
        f->mExtI = bins - 1;
        q.end();
        q.finalize();
        // Without shape invariance from the first peak's bound (bin 1), with
        // it from the bound of the first peak at or above 2 kHz.
        int const from = shape ? static_cast<int>(std::ceil(2000 / kBw)) / 2 * 2 + 1 : 1;
        for (int k = 0; k < bins; ++k)
            ASSERT_EQ(f->mInfoCplx[k].real(), k < from ? 1.0f : 0.0f) << shape << " bin " << k;
        EXPECT_EQ(f->mExtI, from - 1);
        EXPECT_GT(f->mExtD6, 0.0) << "energy centre of the sinusoids below the cut-off";
        EXPECT_LE(f->mExtD6, 2000.0);
    }
}

// A smoothed cut-off needs the frames half a window (512 samples) on either
// side: a frame leaves the analysis only once a frame that far ahead is in.
TEST(FftVoicedUnvoicedTest, FinalisationWaitsForAFrameHalfAWindowAhead)
{
    qvx_test::loadBuiltCatalogue();
    VufRig r;
    constexpr int hop = 128;
    std::vector<double> out;
    for (int f = 0; f < 24; ++f) {
        r.rig.sine(0.5, 1000.0, 0.0, f * hop);
        r.rig.source.mTime = f * hop / kSr;
        r.rig.source.mMapTimes.resize(1);
        r.rig.source.mMapTimes[0] = r.rig.source.mTime;
        int status = r.chain.step(hop);
        for (; status == 0 || status == 2 || status == 4; status = r.chain.module->run(false))
            if (status != 4) {
                out.push_back(r.chain.output().mTime);
                // The newest frame fed is f hops after the first.
                int const outIndex = static_cast<int>(std::lround((out.back() - out.front()) * kSr / hop));
                EXPECT_GE(f - outIndex, kN / 2 / hop) << "frame " << outIndex << " out after frame " << f;
            }
    }
    EXPECT_EQ(out.size(), 24u - kN / 2 / hop) << "every frame once its wait is over";
}

} // namespace

namespace {

// A 200 Hz tone with equal partials up to a last one, over white noise 40 dB
// below the tone's level, high-passed just above the last partial by a
// windowed-sinc filter.
std::vector<double> toneOverNoise(int n, double sr, int partials)
{
    double const f0 = 200;
    std::vector<double> x(n, 0.0);
    for (int h = 1; h <= partials; ++h)
        for (int i = 0; i < n; ++i)
            x[i] += 0.1 * std::cos(2 * M_PI * h * f0 * i / sr + h);
    double tone = 0;
    for (double v : x)
        tone += v * v;
    std::vector<double> white(n);
    unsigned state = 4321;
    for (double& v : white) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) / double(1 << 24) - 0.5;
    }
    int const taps = 511, half = taps / 2;
    double const cut = (partials + 0.5) * f0 / sr;
    std::vector<double> h(taps);
    for (int k = 0; k < taps; ++k) {
        int const m = k - half;
        double const lowPass = m == 0 ? 2 * cut : std::sin(2 * M_PI * cut * m) / (M_PI * m);
        double const w = 0.42 - 0.5 * std::cos(2 * M_PI * k / (taps - 1)) + 0.08 * std::cos(4 * M_PI * k / (taps - 1));
        h[k] = ((m == 0 ? 1.0 : 0.0) - lowPass) * w;
    }
    std::vector<double> noise(n, 0.0);
    double power = 0;
    for (int i = taps; i < n; ++i) {
        for (int k = 0; k < taps; ++k)
            noise[i] += h[k] * white[i - k];
        power += noise[i] * noise[i];
    }
    double const g = std::sqrt(tone / power) * 0.01;
    for (int i = 0; i < n; ++i)
        x[i] += g * noise[i];
    return x;
}

} // namespace

// The final cut-off of the steady part lies within two partial spacings
// above the last partial.
TEST(FftVoicedUnvoicedTest, CutOffOfAToneOverNoiseFollowsItsLastPartial)
{
    qvx_test::loadBuiltCatalogue();
    for (int partials : {20, 10}) {
        qvx_test::MessageCapture quiet;
        double const sr = 44100;
        int const L = 2048, hop = 512;
        AnalysisRig rig(L, sr);
        FftChain chain(rig, [](ParametresAnalyseur& p, Globals&) { p.outputVuf = true; });
        std::vector<double> const x = toneOverNoise(60 * hop + L, sr, partials);
        std::vector<double> cutoffs;
        auto take = [&](int r) {
            while (r == 0 || r == 2) {
                cutoffs.push_back(chain.output().mVuf);
                if (r != 2)
                    break;
                r = chain.module->run(false);
            }
        };
        for (int j = 0; (j + 1) * hop + L < static_cast<int>(x.size()); ++j) {
            DataFrame& s = rig.source;
            for (int i = 0; i < L; ++i)
                s.mBD[i] = static_cast<float>(x[static_cast<std::size_t>(j) * hop + i]);
            s.mTime = s.mRunningTime = j * hop / sr;
            s.mMapTimes.resize(1);
            s.mMapTimes[0] = s.mTime;
            s.mHop = hop;
            s.mVuf = -4;
            take(chain.step(hop));
        }
        ASSERT_GT(cutoffs.size(), 40u) << partials;
        // Every steady frame reaches the last partial; a noise peak taken for
        // a sinusoid may carry a single frame further, not the steady part.
        double const last = partials * 200.0;
        std::vector<double> steady(cutoffs.begin() + 10, cutoffs.end() - 10);
        for (double v : steady)
            EXPECT_GE(v, last) << partials;
        std::nth_element(steady.begin(), steady.begin() + steady.size() / 2, steady.end());
        double const median = steady[steady.size() / 2];
        EXPECT_GE(median, last) << partials;
        EXPECT_LE(median, last + 400) << partials;
    }
}
