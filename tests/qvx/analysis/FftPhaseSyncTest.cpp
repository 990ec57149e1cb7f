/*
 * Tests phase locking, where each bin of a peak's lobe records in mSyncOffset the distance to the
 * bin it locks to (centre − bin). The Frame helper builds a spectrum by hand. It starts with a
 * low, flat floor, giving each bin its own frequency. `peak` then lays down lobes whose bins all
 * carry the peak's frequency, and `sync` turns each bin's frequency into a deviation in bins
 * before running the lock without transients. Other tests call the zero-bin rule and the lock with
 * transients directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FftChain.h"

// Declared here so the test can call it directly. The test expects the return value to be the
// number of amplitude-0 bins still flagged between first and last, and 0 when first is past last.
int forceZeroBinSync(AnaFrame* frame, grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>& zeroBins,
                     int first, int last);

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

// A frame of n-point FFT bins whose peaks and regions the test sets by hand;
// every bin's frequency is that of its lobe's peak bin, as for pure sines.
struct Frame {
    // Bin k's frequency is k / (n · samplePeriod), so bin 1 sits one bin width above 0 Hz and
    // every bin starts with a deviation of 0.
    Frame(Fft& fft, int n) : fft(fft), frame(n + 2, 0x800, false, DataFrame::Allocator())
    {
        frame.mWindowLen = n;
        for (int k = 0; k < frame.mAmp.size(); ++k) {
            frame.mAmp[k] = 0.001f;
            frame.mFreq[k] = static_cast<float>(k / (n * fft.samplePeriod()));
        }
        // One offset per phase value, so the sync can write an offset for each bin.
        frame.mSyncOffset.resize(frame.mPha.size());
    }
    // A peak at bin p owning [start, end), its lobe's frequencies all at p's.
    void peak(int p, int start, int end, float amp = 1.0f)
    {
        push(frame.mPeakPos, p);
        // Only the first peak pushes its start. After that the bounds hold start, end₁, end₂…, so
        // peaks must be added in ascending, touching order: bounds[i] and bounds[i+1] delimit peak
        // i.
        if (frame.mPeakBounds.empty())
            push(frame.mPeakBounds, start);
        push(frame.mPeakBounds, end);
        for (int j = start; j < end; ++j) {
            // The amplitude falls by 0.1% per bin away from p, so p stays the loudest bin of its
            // lobe; for example, p ± 4 gets 0.996 × amp.
            frame.mAmp[j] = amp * (1.0f - 0.001f * std::abs(j - p));
            frame.mFreq[j] = frame.mFreq[p];
        }
    }
    void sync()
    {
        // binsPerHz is fftSize · samplePeriod, so each lobe bin j gets a deviation |p − j|: 0 at
        // the peak and 4 at four bins away.
        float const binsPerHz = static_cast<float>(fft.fftSize() * fft.samplePeriod());
        grelm::Container::GrelmVector<float> dev;
        dev.resize(frame.mFreq.size());
        for (int k = 0; k < dev.size(); ++k)
            dev[k] = std::fabs(frame.mFreq[k] * binsPerHz - k);
        fft.phase_sync_no_transients(&frame, 0.0f, dev);
    }
    static void push(grelm::Container::GrelmVectorDC<int>& v, int x)
    {
        v.resize(v.size() + 1);
        v[v.size() - 1] = x;
    }
    Fft& fft;
    AnaFrame frame;
};

// The narrow lobe 36–44 around bin 40 locks all four bins on each side. The wide region around 250
// locks only 123–249 below and 251–378 above, and bins beyond those keep offset 0. The frame code
// chooses whether locking is on, which the assertion on lockPeaks confirms.
TEST(FftPhaseSyncTest, LockingCases)
{
    struct Case {
        char const* name;
        int centre, start, end;
        bool sync;
        int expectLow, expectHigh; // bins attached below and above the centre
    } const cases[] = {
        {"narrow lobe", 40, 36, 45, true, 4, 4},
        {"wide region reaches 127 down and 128 up", 250, 2, 500, true, 127, 128},
        {"sync off leaves every offset 0", 40, 36, 45, false, 0, 0},
    };
    for (Case const& c : cases) {
        AnalysisRig rig(1024);
        // Frames with frequencies and phase locking, or with frequencies alone.
        FftChain chain(rig, [&](ParametresAnalyseur& p, Globals&) { p.frameCode = c.sync ? 0x800 : 0x400; });
        ASSERT_EQ(chain.fft->phaseLocking().params().lockPeaks, c.sync) << c.name;
        Frame f(*chain.fft, 1024);
        f.peak(c.centre, c.start, c.end);
        f.sync();
        auto const& off = f.frame.mSyncOffset;
        EXPECT_EQ(off[c.centre], 0) << c.name;
        int low = 0, high = 0;
        for (int j = c.start; j < c.end; ++j) {
            if (off[j] == 0)
                continue;
            // Every locked bin points at the centre; for example, bin 36 gets 40 − 36 = 4.
            EXPECT_EQ(off[j], c.centre - j) << c.name << " bin " << j;
            (j < c.centre ? low : high) += 1;
        }
        EXPECT_EQ(low, c.expectLow) << c.name;
        EXPECT_EQ(high, c.expectHigh) << c.name;
    }
}

// Bins 20 and 21 share the top amplitude of 1.0 but keep their own frequencies. Bin 20, the lower
// one, becomes the centre, and bin 19 locks to it with offset 1.
TEST(FftPhaseSyncTest, EqualAmplitudesTakeTheLowerCentre)
{
    AnalysisRig rig(256);
    FftChain chain(rig);
    Frame f(*chain.fft, 256);
    f.peak(20, 16, 26);
    f.frame.mAmp[20] = f.frame.mAmp[21] = 1.0f;
    // Both bins are first set to bin 20's frequency, and the next line moves bin 21 back to its
    // own.
    f.frame.mFreq[21] = f.frame.mFreq[20] = static_cast<float>(20.0 / (256 * chain.fft->samplePeriod()));
    f.frame.mFreq[21] = static_cast<float>(21.0 / (256 * chain.fft->samplePeriod()));
    f.sync();
    EXPECT_EQ(f.frame.mSyncOffset[20], 0);
    EXPECT_EQ(f.frame.mSyncOffset[19], 1);
}

// Bin 5 has amplitude 0 between a 0.3 bin on its left and a 0.5 bin on its right. It takes the
// louder right neighbour's offset 2 plus one, which gives 3.
TEST(FftPhaseSyncTest, ZeroBinFollowsItsLouderNeighbour)
{
    AnaFrame frame(16, 0x800, false, DataFrame::Allocator());
    frame.mSyncOffset.resize(frame.mPha.size());
    for (int k = 0; k < frame.mAmp.size(); ++k)
        frame.mAmp[k] = 0.1f;
    frame.mAmp[4] = 0.3f;
    frame.mAmp[5] = 0.0f;
    frame.mAmp[6] = 0.5f;
    frame.mSyncOffset[6] = 2;
    frame.mHasZeroBins = true;
    grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl> zeroBins;
    zeroBins.resize(frame.mAmp.size(), false);
    zeroBins[5] = true;
    int const left = forceZeroBinSync(&frame, zeroBins, 3, 7);
    EXPECT_EQ(frame.mSyncOffset[5], 3) << "the right neighbour's offset plus one";
    EXPECT_EQ(left, 1) << "a bin of amplitude 0 stays flagged";
    EXPECT_EQ(forceZeroBinSync(&frame, zeroBins, 7, 6), 0);
}

// Two adjacent peaks, with bin 20 marked as a transient.
TEST(FftPhaseSyncTest, TransientPeakWithoutSavedRegionIsSilencedAndUnlocked)
{
    AnalysisRig rig(256);
    FftChain chain(rig);
    Frame f(*chain.fft, 256);
    f.peak(20, 16, 26);
    f.peak(60, 26, 70);
    f.frame.mTransBins.resize(f.frame.mAmp.size(), false);
    f.frame.mTransBins[20] = true;
    f.frame.mSyncOffset[18] = 5;
    grelm::Container::GrelmVector<float> dev;
    dev.resize(f.frame.mFreq.size(), 0.0f);
    // Called with true, the transient peak's region keeps its offsets. Called with false, every
    // bin of that peak (16–25) is set to the same tiny amplitude and unlocked.
    chain.fft->phase_sync_with_transients(&f.frame, true, 1.0f, -1.0f, 0.0f, 0.0f, dev);
    EXPECT_EQ(f.frame.mSyncOffset[18], 5) << "kept with its region";
    chain.fft->phase_sync_with_transients(&f.frame, false, 1.0f, -1.0f, 0.0f, 0.0f, dev);
    for (int j = 16; j < 26; ++j) {
        EXPECT_EQ(f.frame.mAmp[j], 1.1920929e-7f) << j;
        EXPECT_EQ(f.frame.mSyncOffset[j], 0) << j;
    }
}

} // namespace
