/*
 * Checks the harmonic estimator on hand-built frames. getHarmonics samples a spectrum at the
 * harmonics of f0 and counts the reliable run from harmonic 1. detectSpectralPeaks picks peaks
 * from amplitude and phase slices, and seeve matches picked peaks to harmonics. Frame holds the
 * amplitude, phase and class arrays that each test shapes. The estimator's public vectors
 * (mHarmPeak, mPeakFreqs, mPeakAmps, mPeakPhases) are read to check a step, or filled directly to
 * drive one.
 */
#include "transform/EstimHarmonicsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using qvx_internal::EstimHarmonicsData;

// A hand-made frame: 33 bins (N 64) at 1 kHz, so harmonic i of f0 62.5 Hz
// lies on bin 4i; a floor of 0.01 with triangular peaks at chosen bins.
struct Frame {
    std::vector<float> amp = std::vector<float>(33, 0.01f);
    std::vector<float> phase = std::vector<float>(33, 0.0f);
    // Every bin starts in class 0, the class the cases below use for noise.
    grelm::Container::GrelmVectorDC<signed char> classes{33, 0};

    // Writes a three-bin triangle (height at bin, height / 2 on each side) with phase 0.1 · bin,
    // so harmonic i at bin 4i carries phase 0.4i; cls is written to the same three bins.
    void peak(int bin, float height, signed char cls = 1)
    {
        amp[bin] = height;
        amp[bin - 1] = amp[bin + 1] = height / 2;
        for (int b = bin - 1; b <= bin + 1; ++b) {
            phase[b] = 0.1f * bin;
            classes[b] = cls;
        }
    }
    // Slices are (pointer, count, stride 1) over all 33 bins.
    EstimHarmonicsData::Slice ampSlice() { return {amp.data(), 33, 1}; }
    EstimHarmonicsData::Slice phaseSlice() { return {phase.data(), 33, 1}; }
};

constexpr float kRate = 1000.0f;
constexpr float kF0 = 62.5f;

TEST(EstimHarmonicsData, HarmonicSpectrumAndReliableRun)
{
    struct Case {
        char const* name;
        std::vector<int> peakHarmonics;
        int noiseHarmonic;  // 0: none
        // The count of consecutive harmonics from 1 that carry a class-1 peak: a noise peak at 6
        // stops the run at 5, a gap at 3 stops it at 2, and a missing harmonic 1 gives 0.
        int expectedK;
    } const cases[] = {
        {"one clean peak at 3 f0", {3}, 0, 0},
        {"harmonics 1 to 5, 6 noise", {1, 2, 3, 4, 5}, 6, 5},
        {"gap at 3", {1, 2, 4, 5}, 0, 2},
        {"first is noise", {}, 1, 0},
    };
    for (auto const& c : cases) {
        Frame f;
        for (int h : c.peakHarmonics)
            f.peak(4 * h, 1.0f);
        if (c.noiseHarmonic)
            f.peak(4 * c.noiseHarmonic, 1.0f, 0);
        EstimHarmonicsData est;
        int k = -1;
        grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>> H;
        est.getHarmonics(f.ampSlice(), f.phaseSlice(), f.classes, kRate, kF0, k, H);
        EXPECT_EQ(k, c.expectedK) << c.name;
        // 8 × 62.5 Hz = 500 Hz is the Nyquist frequency at bin 32, so harmonics 0 .. 8 give 9
        // entries.
        ASSERT_EQ(H.size(), 9) << c.name;  // harmonics 0 .. 8
        for (int i = 0; i <= 8; ++i) {
            // A noise-class peak is still assigned to its harmonic; only the reliable count k
            // leaves it out.
            bool const hasPeak = std::count(c.peakHarmonics.begin(), c.peakHarmonics.end(), i) > 0 ||
                                 (c.noiseHarmonic == i && i > 0);
            EXPECT_EQ(est.mHarmPeak[i] >= 0, hasPeak) << c.name << " harmonic " << i;
            float const mag = std::hypot(H[i].re, H[i].im);
            if (hasPeak) {
                EXPECT_NEAR(mag, 1.0f, 0.1f) << c.name << " harmonic " << i;
                EXPECT_NEAR(std::atan2(H[i].im, H[i].re), 0.4f * i, 1e-5) << c.name << " harmonic " << i;
            } else {
                // The nearest bin.
                int const b = std::min(4 * i, 32);
                // Without a peak the magnitude is that of bin 4i, limited to bin 32; for harmonic
                // 0 that is bin 0 at the floor 0.01.
                EXPECT_FLOAT_EQ(mag, f.amp[b]) << c.name << " harmonic " << i;
            }
        }
    }
}

TEST(EstimHarmonicsData, PeakPicking)
{
    struct Case {
        char const* name;
        std::vector<std::pair<int, float>> values;  // bin, amplitude over the floor
        // Only peaks below bin 14 (14 × 1000 / 64 = 218.75 Hz) are counted, so a rise going on
        // past bin 14, or the second peak at 20, is not.
        int peaks;  // below bin 14
    } const cases[] = {
        {"plateau then fall", {{10, 0.5f}, {11, 1.0f}, {12, 1.0f}, {13, 0.5f}}, 1},
        {"plateau then rise", {{10, 0.5f}, {11, 1.0f}, {12, 1.0f}, {13, 2.0f}, {14, 3.0f}, {15, 4.0f}}, 0},
        {"one peak", {{8, 1.0f}, {20, 1.0f}}, 1},
    };
    // A two-bin plateau counts as one peak when it falls afterwards and as none when it rises into
    // larger values.
    for (auto const& c : cases) {
        Frame f;
        for (auto [bin, a] : c.values)
            f.amp[static_cast<std::size_t>(bin)] = a;
        EstimHarmonicsData est;
        int const all = est.detectSpectralPeaks(f.ampSlice(), f.phaseSlice(), f.classes, kRate, 64, 0.0f);
        // The return value is the number of picked peaks, and one phase is kept per peak;
        // frequencies are in Hz, which the bin limit below is converted to.
        EXPECT_EQ(est.mPeakPhases.size(), all);
        int below = 0;
        for (int p = 0; p < all; ++p)
            below += est.mPeakFreqs[p] < 14 * kRate / 64 ? 1 : 0;
        EXPECT_EQ(below, c.peaks) << c.name;
    }
}

TEST(EstimHarmonicsData, AssignmentOfPeaksToHarmonics)
{
    struct Case {
        char const* name;
        std::vector<float> freqs, amps;
        int harmonic, expected;  // the peak index harmonic gets, -1 for none
    } const cases[] = {
        {"louder of two", {95.0f, 105.0f}, {0.5f, 0.8f}, 1, 1},
        {"lower of two equal", {95.0f, 105.0f}, {0.8f, 0.8f}, 1, 0},
        {"halfway belongs to the next, out of tolerance", {150.0f}, {1.0f}, 2, -1},
        {"halfway is not the lower one's", {150.0f}, {1.0f}, 1, -1},
        {"a later harmonic's peak waits", {210.0f, 295.0f}, {1.0f, 1.0f}, 3, 1},
    };
    for (auto const& c : cases) {
        EstimHarmonicsData est;
        for (std::size_t i = 0; i < c.freqs.size(); ++i) {
            est.mPeakFreqs.push_back(c.freqs[i]);
            est.mPeakAmps.push_back(c.amps[i]);
        }
        // Matches peaks to 5 harmonics (0 .. 4) of f0 100 Hz, and harmonic 0 never gets one. Of
        // two peaks near 100 Hz the louder wins, and on a tie the lower index does. 150 Hz,
        // halfway between harmonics 1 and 2, goes to neither. 295 Hz still reaches harmonic 3
        // although 210 Hz comes first.
        est.seeve(100.0f, 50.0f, kRate, 5);
        ASSERT_EQ(est.mHarmPeak.size(), 5) << c.name;
        EXPECT_EQ(est.mHarmPeak[0], -1) << c.name;
        EXPECT_EQ(est.mHarmPeak[c.harmonic], c.expected) << c.name;
    }
}

} // namespace
