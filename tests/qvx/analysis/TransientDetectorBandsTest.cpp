/*
 * Exercises the band layout and column history of the transient detector that an FftChain builds
 * when transient preservation is on. Signals from TransientSignal are fed one hop at a time
 * through step. The tests then read the detector's band pyramid, its strength bands, its history
 * columns with their times and ordered indices, and the newest frame's per-bin transient marks.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "FftChain.h"
#include "TransientSignal.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;
using qvx_test::TransientSignal;

constexpr double kSr = 44100.0;
constexpr int kWindow = 2048, kHop = 256;

// Returns a configure step that turns transient preservation on before any extra setting, so every
// test starts from the same detector and adds only its own parameters.
FftChain::Configure transients(std::function<void(ParametresAnalyseur&)> more = {})
{
    return [more](ParametresAnalyseur& p, Globals&) {
        p.transientPreserve = 1;
        if (more)
            more(p);
    };
}

TEST(TransientDetectorBandsTest, BandPyramidTilesTheDetectionBand)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, transients());
    TransientDetector const& f = chain.fft->transientDetector();
    ASSERT_GT(f.histBandCount(), 0);
    // The first band spans eight groups and the second starts one group later, so neighbouring
    // bands overlap by seven groups.
    EXPECT_EQ(f.histBandCount() % 4, 0);
    auto const& bands = f.tdBands();
    EXPECT_EQ(bands.size(), f.histBandCount());
    int const g = f.groupSize();
    EXPECT_EQ(bands[0].start, f.transDetBand().start);
    EXPECT_EQ(bands[0].end - bands[0].start + 1, 8 * g);
    EXPECT_EQ(bands[1].start - bands[0].start, g);
    for (int b = 0; b < bands.size(); ++b) {
        auto const& r = bands[b];
        // A band whose end lies before its start is empty and skipped; every other band must lie
        // inside the detection band.
        if (r.end < r.start)
            continue;
        EXPECT_GE(r.start, f.transDetBand().start);
        EXPECT_LE(r.end, f.transDetBand().end);
    }
    // The one strength band of "-td_evstre" 1 is the detection band.
    ASSERT_EQ(f.strengthBands().size(), 1);
    EXPECT_EQ(f.strengthBands()[0].start, f.transDetBand().start);
}

// A band range narrower than eight groups has no band and keeps no history.
TEST(TransientDetectorBandsTest, NarrowBandGivesNoBands)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, transients([](ParametresAnalyseur& p) {
                       // 100 Hz is about 4.6 bins at 44100 Hz with a 2048 window (100 / (44100 /
                       // 2048)), narrower than the eight groups a band needs.
                       p.tdBandLow = 1000.0f;
                       p.tdBandHigh = 1100.0f;
                   }));
    EXPECT_EQ(chain.fft->transientDetector().histBandCount(), 0);
    TransientSignal s = TransientSignal::silence(0.2, kSr).sine(0.5, 1050.0, kSr);
    for (int i = 0; i < 4; ++i)
        s.step(chain, i, kHop);
    // Four frames of a tone inside that range still leave the history times empty.
    EXPECT_TRUE(chain.fft->transientDetector().histTimes().empty());
}

// The first frame's history reaches back H + R in zero columns a quarter
// window apart; settings whose H + R is at most a quarter window still get
// one, or every run would end with an empty history.
TEST(TransientDetectorBandsTest, FirstFrameHistory)
{
    struct Case {
        char const* name;
        float his, act, hoff;
        int zeroColumns;
    };
    // Each case gives the count of zero columns before the first frame's own column. The latter
    // two keep H + R at most a quarter window, so only the single guaranteed column remains.
    for (Case const& c : {Case{"defaults", -1.0f, 2.0f, 0.5f, 3}, Case{"-td_his 1", 1.0f, 2.0f, 0.5f, 1},
                          Case{"-td_hoff -6 -td_act 6", -1.0f, 6.0f, -6.0f, 1}}) {
        SCOPED_TRACE(c.name);
        AnalysisRig rig(kWindow, kSr);
        FftChain chain(rig, transients([&](ParametresAnalyseur& p) {
                           p.tdHistTime = c.his;
                           p.tdActTime = c.act;
                           p.tdHoff = c.hoff;
                       }));
        TransientSignal s = TransientSignal::silence(0.1, kSr).sine(0.5, 440.0, kSr);
        s.step(chain, 0, kHop);
        TransientDetector const& f = chain.fft->transientDetector();
        ASSERT_EQ(f.histTimes().size(), c.zeroColumns + 1);
        std::vector<int> order(f.mdHistOrderedColIndices().begin(), f.mdHistOrderedColIndices().end());
        ASSERT_EQ(order.size(), c.zeroColumns + 1u);
        // Columns sit a quarter window apart, 512 / 44100 ≈ 11.6 ms, and end at the frame's
        // running time. Column k in oldest-first order lies (zeroColumns - k) steps back.
        double const t = rig.source.mRunningTime, step = 0.25 * kWindow / kSr;
        for (int k = 0; k <= c.zeroColumns; ++k)
            EXPECT_NEAR(f.histTimes()[order[k]], t - (c.zeroColumns - k) * step, 1e-12);
        EXPECT_EQ(f.HistTrN().rows(), f.histBandCount());
        // Each row's maximum stays positive even though the first columns are zero.
        for (int r = 0; r < f.HistTrMaxN().rows(); ++r)
            EXPECT_GT(f.HistTrMaxN()(r, 0), 0.0f);
    }
}

// A window that reaches past the end of the input enters the history as a
// placeholder over a zero column, and nothing is written after it.
TEST(TransientDetectorBandsTest, AWindowPastTheEndEntersAsAPlaceholderAndEndsTheHistory)
{
    AnalysisRig rig(kWindow, kSr);
    FftChain chain(rig, transients());
    TransientSignal const s = TransientSignal::silence(0.3, kSr).sine(0.5, 440.0, kSr).click(0.28, 1.0, kSr);
    TransientDetector const& f = chain.fft->transientDetector();
    // After the full frames, the step at index full is the one whose window reaches past the
    // input.
    int const full = s.frames(kWindow, kHop);
    for (int i = 0; i < full; ++i)
        s.step(chain, i, kHop);
    auto const& order = f.mdHistOrderedColIndices();
    auto const count = [&] { return std::distance(order.begin(), order.end()); };
    auto const newest = [&] { return *std::prev(order.end()); };
    ASSERT_GE(newest(), 0);
    auto const entries = count();

    s.step(chain, full, kHop);
    int const placeholder = newest();
    // A placeholder shows as a negative index, and -1 - index recovers its column, so -1 maps to
    // column 0.
    ASSERT_LT(placeholder, 0);
    EXPECT_EQ(count(), entries) << "the oldest column makes room";
    // The placeholder's column holds zero in every row and the running time of that step.
    for (int r = 0; r < f.HistTrN().rows(); ++r)
        EXPECT_EQ(f.HistTrN()(r, -1 - placeholder), 0.0f) << r;
    EXPECT_EQ(f.histTimes()[-1 - placeholder], rig.source.mRunningTime);

    // A further step writes nothing, so the count and the newest entry stay as they were.
    s.step(chain, full + 1, kHop);
    EXPECT_EQ(count(), entries);
    EXPECT_EQ(newest(), placeholder);
}

TEST(TransientDetectorBandsTest, UnsupportedModeIsFatal)
{
    AnalysisRig rig(kWindow, kSr);
    // Mode 3 makes the first step throw a KernelExit whose message names the mode.
    FftChain chain(rig, transients([](ParametresAnalyseur& p) { p.tdAlgorithm = 3; }));
    TransientSignal s = TransientSignal::silence(0.1, kSr).sine(0.5, 440.0, kSr);
    try {
        s.step(chain, 0, kHop);
        FAIL() << "no error";
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_NE(std::string(e.what()).find("Unsupported transient detection mode selected 3"), std::string::npos);
    }
}

// A click late in the window marks its bins; a steady sine marks none; with
// transients off nothing is marked and no history kept.
TEST(TransientDetectorBandsTest, LateEnergyMarksPeaks)
{
    // Counts the bins the frame marks in mTransBinsB.
    auto activeCount = [](AnaFrame const& f) {
        int n = 0;
        for (int k = 0; k < f.mTransBinsB.size(); ++k)
            n += f.mTransBinsB[k] ? 1 : 0;
        return n;
    };
    {
        AnalysisRig rig(kWindow, kSr);
        FftChain chain(rig, transients());
        // The click lies at 0.85 of the first window, about 1741 samples in, late enough to mark
        // over 100 bins.
        TransientSignal s = TransientSignal::silence(0.2, kSr).click(0.85 * kWindow / kSr, 1.0, kSr);
        s.step(chain, 0, kHop);
        AnaFrame const* frame = chain.fft->frames().back();
        EXPECT_GT(activeCount(*frame), 100);
    }
    {
        AnalysisRig rig(kWindow, kSr);
        FftChain chain(rig, transients());
        TransientSignal s = TransientSignal::silence(0.2, kSr).sine(0.5, 440.0, kSr);
        s.step(chain, 0, kHop);
        EXPECT_EQ(activeCount(*chain.fft->frames().back()), 0);
    }
    {
        AnalysisRig rig(kWindow, kSr);
        // An empty configure leaves transient preservation off, so the same click keeps no
        // history.
        FftChain chain(rig, {});
        TransientSignal s = TransientSignal::silence(0.2, kSr).click(0.85 * kWindow / kSr, 1.0, kSr);
        s.step(chain, 0, kHop);
        EXPECT_TRUE(chain.fft->transientDetector().histTimes().empty());
    }
}

} // namespace
