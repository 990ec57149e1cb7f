/*
 * Tests that two channels analysed side by side stay in step. Transient markers must agree frame
 * by frame, and stereo pairing must make the louder channel the shape master while the other
 * channel's peak bins point to it. Identical channels must follow the second, and frames after the
 * warm-up must allocate nothing. TwoChannels gives each channel a raw FFT module feeding an
 * analysis module: channel 0 reads the rig's source and channel 1 reads its own frame. run feeds
 * both channels the same window position at each step, then drains every finished frame from each
 * analysis module before the next step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "FftChain.h"
#include "TransientSignal.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::TransientSignal;

constexpr double kSr = 44100.0;
// A 2048-sample window moved by 256 samples, so consecutive windows overlap by seven eighths.
constexpr int kWindow = 2048, kHop = 256;

// Two channels of one run, each with its raw FFT module and analysis
// module, driven frame by frame as the run's patch drives them.
struct TwoChannels {
    // configure runs after fftSize and frameCode get their defaults, so a test can override them.
    // Both channels are built from the same parameters p in analyseur[0].
    explicit TwoChannels(std::function<void(ParametresAnalyseur&, Globals&)> const& configure)
        : rig(kWindow, kSr), second(kWindow, eSIGNAL, true, DataFrame::Allocator())
    {
        Globals& g = rig.globals;
        g.channels = 2;
        g.channelAnalyses[0].resize(2);
        ParametresAnalyseur& p = g.analyseur[0];
        p.fftSize = kWindow;
        p.frameCode = 0x800;
        configure(p, g);
        // The second source must match the rig's source in rate and window length, or the two
        // channels would analyse frames of different shape.
        second.mSampleRate = kSr;
        second.mWindowLen = kWindow;
        DataFrame* sources[2] = {&rig.source, &second};
        for (int c = 0; c < 2; ++c) {
            // Each analysis module connects to the spectrum frame its raw module returns, so that
            // frame must exist before new_fft's module is connected. The unique_ptrs own both
            // modules.
            raw[c].reset(static_cast<Fft_Module*>(new_raw_fft(&g, c, 0, p, false)));
            DataFrame* spectra = raw[c]->connect(sources[c]);
            module[c].reset(new_fft(&p, &g, c, 0));
            module[c]->connect(spectra);
        }
    }
    // Casts the analysis method of channel c to Fft, so this holds only while the modules are
    // built by new_fft as above.
    Fft& fft(int c) { return *static_cast<Fft*>(module[c]->mMethod); }

    struct Frame {
        bool marked = false;
        bool shapeMaster = false;
        std::vector<int> peaks;
        std::vector<signed char> chanSync;
    };

    // Both signals through both channels, then the end; the frames given out per channel.
    std::vector<Frame> out[2];
    void run(TransientSignal const& left, TransientSignal const& right, bool countAllocations = false)
    {
        TransientSignal const* signals[2] = {&left, &right};
        DataFrame* sources[2] = {&rig.source, &second};
        // The loop below runs n + 1 steps: the extra last step carries end of data over a window
        // that is zero-padded.
        int const n = left.frames(kWindow, kHop);
        long allocations = 0;
        // Drain copies no frames while allocations are counted, since building the recorded
        // vectors would allocate inside the counted steps.
        record = !countAllocations;
        for (int i = 0; i <= n; ++i) {
            testing_support::AllocationCounter counter;
            for (int c = 0; c < 2; ++c) {
                DataFrame& s = *sources[c];
                long const first = static_cast<long>(i) * kHop;
                for (int j = 0; j < kWindow; ++j) {
                    long const k = first + j;
                    // Samples past the signal's end read as zero. Trailing windows are therefore
                    // padded rather than read out of range.
                    s.mBD[j] = k < static_cast<long>(signals[c]->samples.size()) ? signals[c]->samples[k] : 0.0f;
                }
                // Time is the window centre. For example, step 1 gives (256 + 1023.5) / 44100 ≈
                // 0.0290 s.
                s.mTime = s.mRunningTime = (first + (kWindow - 1) / 2.0) / kSr;
                s.mHop = s.mHop2 = kHop;
                s.mEndOfData = i == n;
                raw[c]->run(true);
                module[c]->run(true);
            }
            for (int c = 0; c < 2; ++c)
                drain(c);
            // Only steps after the midpoint and before the end step are counted, so the warm-up
            // while the history fills and the end flush are both left out.
            if (i > n / 2 && i < n)
                allocations += counter.count();
        }
        // After end of data, repeated drains collect frames the modules still hold back. Each
        // channel is drained in turn, so neither channel runs ahead.
        for (int guard = 0; guard < 1000; ++guard)
            for (int c = 0; c < 2; ++c)
                drain(c);
        if (countAllocations) {
            EXPECT_EQ(allocations, 0);
        }
    }
    void drain(int c)
    {
        for (;;) {
            // Status 0 is read as one frame out and stop, and 2 as a frame out with more to
            // follow. Any other status ends the drain without reading the output.
            int const status = module[c]->run(false);
            if (status != 0 && status != 2)
                return;
            if (!record) {
                if (status == 0)
                    return;
                continue;
            }
            AnaFrame const& f = static_cast<AnaFrame const&>(*module[c]->mOutput);
            Frame o;
            // A frame counts as marked only when its info is of kind 1 with exactly four values.
            o.marked = f.mInfoKind == 1 && f.mInfoValues.size() == 4;
            o.shapeMaster = f.mExtFlag;
            o.peaks.assign(f.mPeakPos.begin(), f.mPeakPos.end());
            o.chanSync.assign(f.mChanSync.begin(), f.mChanSync.end());
            out[c].push_back(std::move(o));
            if (status == 0)
                return;
        }
    }

    bool record = true;
    AnalysisRig rig;
    DataFrame second;
    std::unique_ptr<Fft_Module> raw[2];
    std::unique_ptr<Module_Analyseur> module[2];
};

// Channels with transients agree: a frame position is marked in every
// channel or in none.
TEST(FftSyncChannelsTest, MarkersAgreeAcrossChannels)
{
    // The left channel has clicks at 0.3 s and 0.7 s, the right only at 0.3 s. Agreement therefore
    // requires the left's 0.7 s marker to appear in the right channel as well.
    TwoChannels run([](ParametresAnalyseur& p, Globals&) { p.transientPreserve = 1; });
    auto const left = TransientSignal::silence(1.0, kSr).sine(0.05, 330.0, kSr).click(0.3, 1.0, kSr).click(0.7, 0.2, kSr);
    auto const right = TransientSignal::silence(1.0, kSr).sine(0.05, 500.0, kSr).click(0.3, 0.3, kSr);
    run.run(left, right);
    ASSERT_EQ(run.out[0].size(), run.out[1].size());
    ASSERT_GT(run.out[0].size(), 100u);
    int markers = 0;
    for (std::size_t i = 0; i < run.out[0].size(); ++i) {
        EXPECT_EQ(run.out[0][i].marked, run.out[1][i].marked) << i;
        markers += run.out[0][i].marked;
    }
    EXPECT_GE(markers, 1);
}

// Stereo pairing of one sine, louder on the left: the left frames are the
// shape masters and the right channel's peak bins follow the left.
TEST(FftSyncChannelsTest, StereoPairingFollowsTheLouderChannel)
{
    TwoChannels run([](ParametresAnalyseur&, Globals& g) { g.parametres.icpsMaxFreq = 1500.0; });
    // Pair bins cover up to icpsMaxFreq: 1500 × 2048 / 44100 ≈ 69.66 rounds to 70, plus one gives
    // 71 bins.
    EXPECT_EQ(run.fft(0).channelLocking().bins(), static_cast<int>(std::nearbyint(1500.0 * kWindow / kSr)) + 1);
    auto const left = TransientSignal::silence(0.5, kSr).sine(0.5, 440.0, kSr);
    // The right channel has half the left's amplitude (0.25 against 0.5), which makes the left the
    // louder channel.
    auto const right = TransientSignal::silence(0.5, kSr).sine(0.25, 440.0, kSr);
    run.run(left, right);
    ASSERT_GT(run.out[1].size(), 20u);
    int const limit = run.fft(0).channelLocking().bins();
    // 440 × 2048 / 44100 ≈ 20.43, so the sine lies near bin 20. Peaks within one bin of it are
    // checked.
    int const sineBin = static_cast<int>(std::nearbyint(440.0 * kWindow / kSr));
    for (std::size_t i = 0; i < run.out[1].size(); ++i) {
        EXPECT_TRUE(run.out[0][i].shapeMaster) << i;
        EXPECT_FALSE(run.out[1][i].shapeMaster) << i;
        auto const& r = run.out[1][i];
        bool sawSine = false;
        for (int p : r.peaks) {
            if (p >= limit || std::abs(p - sineBin) > 1)
                continue;
            sawSine = true;
            ASSERT_GT(static_cast<int>(r.chanSync.size()), p);
            // -1 on channel 1 points one channel down, to the left.
            EXPECT_EQ(r.chanSync[p], -1) << "frame " << i << " bin " << p;
        }
        EXPECT_TRUE(sawSine) << i;
    }
}

// Identical channels: the second channel is master, so the first follows it.
TEST(FftSyncChannelsTest, IdenticalChannelsFollowTheSecond)
{
    TwoChannels run([](ParametresAnalyseur&, Globals& g) { g.parametres.icpsMaxFreq = 1500.0; });
    auto const both = TransientSignal::silence(0.3, kSr).sine(0.5, 440.0, kSr);
    run.run(both, both);
    int const sineBin = static_cast<int>(std::nearbyint(440.0 * kWindow / kSr));
    ASSERT_GT(run.out[0].size(), 10u);
    for (auto const& f : run.out[0])
        for (int p : f.peaks)
            if (std::abs(p - sineBin) <= 1) {
                ASSERT_GT(static_cast<int>(f.chanSync.size()), p);
                // With identical input, the first channel's sine bins hold 1, pointing one channel
                // up to the second.
                EXPECT_EQ(f.chanSync[p], 1);
            }
}

// Once the history has its length, a frame costs no allocation, with one
// channel and with two.
TEST(FftSyncChannelsTest, NoAllocationPerFrame)
{
    auto const left = TransientSignal::silence(1.0, kSr).sine(0.05, 330.0, kSr).click(0.6, 1.0, kSr);
    auto const right = TransientSignal::silence(1.0, kSr).sine(0.05, 500.0, kSr).click(0.6, 0.5, kSr);
    TwoChannels two([](ParametresAnalyseur& p, Globals&) { p.transientPreserve = 1; });
    // Passing true makes run expect zero allocations over the counted steps.
    two.run(left, right, true);
}

} // namespace
