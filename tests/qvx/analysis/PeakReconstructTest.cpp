/*
 * Runs PeakProcessor::reconstructAPF on frames built by PeakFrameRig and checks the amplitudes,
 * phases and frequencies it derives from the complex spectrum, along with the phase memory and
 * per-bin phase change it keeps between calls. The last argument picks the scalar or the vector
 * path. Both paths run on the same input, and one test compares them bin by bin. A bin's frequency
 * follows its phase advance against the memory over the rig's hop of L / 4 samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PeakFrameRig.h"

namespace {

using qvx_test::PeakFrameRig;

TEST(PeakReconstructTest, PolarFormAndFrequenciesFollowTheNewSpectrum)
{
    for (bool vector : {false, true}) {
        PeakFrameRig r(256, 256);
        r.analyse([](int n) { return std::cos(0.5 * n) + 0.3 * std::cos(1.7 * n); }, [](int) { return true; });
        std::vector<float> freq = qvx_test::copyOf(r.frame.mFreq);
        // mem starts empty and this first call fills it, so the second call measures phase against
        // it. change has one entry per bin, 129 for N = 256.
        grelm::Container::GrelmVector<float> mem, change(129, 0.0f);
        // Unchanged phases: every frequency below the last bin stays.
        r.proc.reconstructAPF(&r.frame, mem, change, true, vector);
        for (int k = 1; k < 128; ++k)
            ASSERT_NEAR(r.frame.mFreq[k], freq[k], 0.05) << k << (vector ? " vector" : " scalar");
        EXPECT_EQ(r.frame.mInfoCount, 1);
        // A spectrum turned by 0.3 rad at bin 40 moves that bin's frequency by
        // 0.3 sr / (2 pi hop).
        for (int k = 0; k < 129; ++k)
            change[k] = 0.0f;
        auto& c = r.frame.mCplx[40];
        float const re = c.re, im = c.im;
        c = {re * std::cos(0.3f) - im * std::sin(0.3f), re * std::sin(0.3f) + im * std::cos(0.3f)};
        r.proc.reconstructAPF(&r.frame, mem, change, true, vector);
        // The hop is 256 / 4 = 64 samples, so a 0.3 rad turn moves bin 40 by 0.3 * 44100 / (2 pi *
        // 64), about 32.9 Hz.
        EXPECT_NEAR(r.frame.mFreq[40] - freq[40], 0.3 * 44100 / (2 * M_PI * 64), 0.1);
        EXPECT_NEAR(change[40], 0.3f, 1e-4);
    }
    // Reassigned frequencies restart the tracking.
    PeakFrameRig r(256, 256);
    r.analyse([](int n) { return std::cos(0.5 * n); }, [](int) { return true; });
    r.frame.mNoUnwrap = true;
    std::vector<float> freq = qvx_test::copyOf(r.frame.mFreq);
    // change starts at 1 so the test can tell the bin's entry was cleared rather than left at
    // zero.
    grelm::Container::GrelmVector<float> mem, change(129, 1.0f);
    // Bin 7 gets a new value with phase pi/2. Under mNoUnwrap it keeps its frequency while its
    // memory and change are reset.
    r.frame.mCplx[7] = {0.0f, 3.0f};
    r.proc.reconstructAPF(&r.frame, mem, change, true, true);
    EXPECT_EQ(r.frame.mFreq[7], freq[7]);
    EXPECT_FLOAT_EQ(mem[7], r.frame.mPha[7]);
    EXPECT_EQ(change[7], 0.0f);
}

TEST(PeakReconstructTest, NyquistFrequencyFollowsItsPhaseChange)
{
    struct Case {
        float freq;
        float turn;  // of the Nyquist value's sign: 0 keeps it, pi flips it
        float expected;
    } const cases[] = {{22050.0f, 0.0f, 22049.9f}, {22000.0f, 0.0f, 22050.0f}, {22000.0f, 3.14159265f, 22000.0f}};
    for (Case const& c : cases) {
        PeakFrameRig r(256, 256);
        r.analyse([](int n) { return std::cos(0.5 * n) + 0.1 * std::cos(M_PI * n); }, [](int) { return true; });
        r.frame.mFreq[128] = c.freq;
        // The analysed Nyquist phase as the polar form gives it (0 or pi).
        r.frame.mPha[128] = r.frame.mCplx[0].im >= 0 ? 0.0f : 3.14159265f;
        // The rig stores the real Nyquist value in mCplx[0].im, so flipping its sign turns that
        // bin by pi against the phase set above.
        if (c.turn != 0.0f)
            r.frame.mCplx[0].im = -r.frame.mCplx[0].im;
        grelm::Container::GrelmVector<float> mem, change(129, 0.0f);
        r.proc.reconstructAPF(&r.frame, mem, change, true, false);
        EXPECT_NEAR(r.frame.mFreq[128], c.expected, 1e-3) << c.freq << " " << c.turn;
    }
}

// The four-bin form gives the portable form's amplitudes, phases, memories
// and frequencies over a spectrum turned by random phase offsets.
TEST(PeakReconstructTest, FourBinFormMatchesThePortableForm)
{
    std::vector<float> results[2][4];
    for (bool vector : {false, true}) {
        PeakFrameRig r(1024, 1024);
        r.analyse([](int n) { return std::cos(0.21 * n) + 0.4 * std::cos(0.9 * n + 1) + 0.01 * std::sin(n * n * 0.37); },
                  [](int) { return true; });
        // A fixed-seed linear congruential generator, restarted for each path, gives both paths
        // the same turns. Its top 24 bits, scaled by 2^-24, map to [-3, 3) rad.
        unsigned state = 99;
        for (int k = 1; k < 512; ++k) {
            state = state * 1664525u + 1013904223u;
            float const turn = static_cast<float>((state >> 8) / double(1 << 24) * 6.0 - 3.0);
            auto& c = r.frame.mCplx[k];
            float const re = c.re, im = c.im;
            c = {re * std::cos(turn) - im * std::sin(turn), re * std::sin(turn) + im * std::cos(turn)};
        }
        grelm::Container::GrelmVector<float> mem, change(513, 0.25f);
        r.proc.reconstructAPF(&r.frame, mem, change, true, vector);
        results[vector][0] = qvx_test::copyOf(r.frame.mAmp);
        results[vector][1] = qvx_test::copyOf(r.frame.mFreq);
        results[vector][2] = qvx_test::copyOf(mem);
        results[vector][3] = qvx_test::copyOf(change);
    }
    char const* names[] = {"amplitude", "frequency", "phase memory", "phase change"};
    // Amplitudes are compared relative to the portable value plus one, the other quantities
    // absolutely. Bin 0 is not compared.
    double const tolerance[] = {1e-3, 0.05, 1e-5, 1e-5};
    for (int v = 0; v < 4; ++v)
        for (std::size_t k = 1; k < results[0][v].size(); ++k)
            ASSERT_NEAR(results[1][v][k], results[0][v][k], tolerance[v] * (v == 0 ? results[0][0][k] + 1 : 1))
                << names[v] << " " << k;
}

} // namespace
