/*
 * Tests Module_Resampler through ResamplerStream, which connects one module for an input rate and
 * either an output rate or a transposition in cents, with a stop-band attenuation A in dB. The
 * stream then feeds it 256-sample frames with a per-position dilation function and collects the
 * output. fitTone measures the tone left in the output and the level of everything else. The tests
 * cover the filter design, rate conversion and transposition against aliasing, and the position
 * law under a dilation ramp. They also cover pass-through, priming and draining, kernel sharing
 * between modules and threads, and allocation after warm-up.
 */
#include "analysis/Module_Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "ResamplerStream.h"
#include "ToneFit.h"

namespace {

using qvx_test::fitTone;
using qvx_test::ResamplerStream;
using qvx_test::ToneFit;
constexpr double kPi = 3.141592653589793;

// n samples of amplitude·sin(2πf·i/rate), starting at phase 0.
std::vector<double> tone(int n, double freq, double rate, double amplitude = 0.5)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2 * kPi * freq * i / rate);
    return x;
}

// A dilation of 1 at every position, which leaves the read speed unchanged.
double flat(double) { return 1.0; }

} // namespace

// A sets the oversampling F and half length h: 70 dB gives F = 29 and h = 44, and 50 dB gives 9
// and 30. Halving the output rate to 22050 raises h to 59 at the same F. The window holds F·(2h+1)
// samples, for example 29·89 = 2581.
TEST(Module_ResamplerTest, ConnectDesignsTheFilterAndTheFrames)
{
    struct Case {
        double outRate;
        float A;
        int F, h, windowLength;
    } const cases[] = {
        {44100, 70, 29, 44, 2581},
        {44100, 50, 9, 30, 549},
        {22050, 50, 9, 59, 9 * 119},
    };
    for (Case const& c : cases) {
        ResamplerStream s(44100, c.outRate, false, 0, c.A);
        Module_Resampler& m = *s.module;
        EXPECT_EQ(m.mFilterOver, c.F);
        EXPECT_EQ(m.mHalfLength, c.h);
        EXPECT_EQ(m.filterHalfLength(), c.h);
        EXPECT_EQ(m.mKind, MODULE_BI);
        EXPECT_EQ(m.mType, 0x500);
        EXPECT_DOUBLE_EQ(m.mOutput->mSampleRate, c.outRate);
        // Twice the half length plus the output samples of two 256-sample frames: for 44100 to
        // 44100 at 70 dB, 2·(44 + 512) = 1112.
        EXPECT_EQ(m.mConnectionSize, 2 * (c.h + static_cast<int>(std::ceil(2.0 * 256 * c.outRate / 44100))));
        // The window is designed, or its design came from the store with its type only.
        EXPECT_STREQ(m.mWindow.name(), "kaiser");
        // Only a window designed by this module has samples; one taken from the store leaves it
        // empty, as ModulesWithTheSameDesignShareKernels shows.
        if (!m.mWindow.window().empty()) {
            EXPECT_EQ(m.mWindow.window().size(), c.windowLength);
        }
        EXPECT_EQ(m.matchesType(Module_Resampler::mResamplerID), &m);
        ModuleID const other;
        EXPECT_EQ(m.matchesType(other), nullptr);
    }
}

// A 1 kHz tone and one at 0.8 of the lower Nyquist must keep their level within 0.1 dB, with
// everything else below −(A−3) dB. The output count must match 40·256·out/in within 2 samples,
// about 11145.6 for 44100 to 48000.
TEST(Module_ResamplerTest, RateConversionKeepsTonesAndStopsAliases)
{
    struct Case {
        double in, out;
        float A;
    } const cases[] = {
        {44100, 48000, 50}, {44100, 48000, 70}, {48000, 44100, 50}, {48000, 44100, 70},
    };
    for (Case const& c : cases) {
        double const nyquist = std::min(c.in, c.out) / 2;
        for (double f : {1000.0, 0.8 * nyquist}) {
            ResamplerStream s(c.in, c.out, false, 0, c.A);
            s.process(tone(40 * 256, f, c.in), flat);
            EXPECT_NEAR(s.output.size(), 40 * 256 * c.out / c.in, 2);
            ToneFit const fit = fitTone(s.output, 1000, static_cast<int>(s.output.size()) - 1000, f, c.out);
            EXPECT_NEAR(20 * std::log10(fit.amplitude / 0.5), 0.0, 0.1) << c.in << ">" << c.out << " " << f;
            EXPECT_LT(fit.restDb, -(c.A - 3)) << c.in << ">" << c.out << " " << f;
        }
        if (c.out < c.in) {
            // Between the output and the input Nyquist: nothing of it may come through.
            double const f = (c.out / 2 + c.in / 2) / 2;
            ResamplerStream s(c.in, c.out, false, 0, c.A);
            s.process(tone(40 * 256, f, c.in, 1.0), flat);
            ToneFit const alias = fitTone(s.output, 1000, static_cast<int>(s.output.size()) - 1000, c.out - f, c.out);
            EXPECT_LT(20 * std::log10(alias.amplitude), -c.A) << c.in << ">" << c.out;
        }
    }
}

TEST(Module_ResamplerTest, TranspositionReadsTheInputFasterOrSlower)
{
    double const sr = 44100;
    for (float A : {50.f, 70.f}) {
        for (double cents : {700.0, -700.0, 1200.0}) {
            // The dilation is d = 2^(cents/1200), about 1.498 for 700 cents. Reading the input d
            // times faster turns an input tone of fOut/d into fOut, and leaves 60·256/d output
            // samples.
            double const d = std::pow(2.0, cents / 1200);
            for (double fOut : {500.0, 0.8 * std::min(sr / 2, d * sr / 2)}) {
                ResamplerStream s(sr, 0, true, cents, A);
                s.process(tone(60 * 256, fOut / d, sr), [d](double) { return d; });
                EXPECT_NEAR(s.output.size(), 60 * 256 / d, 2);
                ToneFit const fit = fitTone(s.output, 1000, static_cast<int>(s.output.size()) - 1000, fOut, sr);
                EXPECT_NEAR(20 * std::log10(fit.amplitude / 0.5), 0.0, 0.1) << cents << " " << fOut;
                EXPECT_LT(fit.restDb, -(A - 3)) << cents << " " << fOut;
            }
            if (d > 1) {
                // Pushed past the output Nyquist: its mirror image must not appear.
                double const f = (sr / (2 * d) + sr / 2) / 2;
                ResamplerStream s(sr, 0, true, cents, A);
                s.process(tone(60 * 256, f, sr, 1.0), [d](double) { return d; });
                ToneFit const alias = fitTone(s.output, 1000, static_cast<int>(s.output.size()) - 1000, sr - f * d, sr);
                EXPECT_LT(20 * std::log10(alias.amplitude), -A) << cents;
            }
        }
    }
}

// The dilation ramps from 1 to 2 over n = 80·256 input samples. Within frame j the step grows
// linearly from b to e, so a segment of D = 256 inputs gives L = 2D/(b+e) outputs. Output m of the
// segment reads at segStart + b·m + A·m² with A = (e²−b²)/(4D), which reaches D at m = L. total
// counts the outputs of earlier frames, so only whole output indices are kept. 200 outputs at each
// end are left out of the error check.
TEST(Module_ResamplerTest, ADilationRampFollowsTheQuadraticPositionLaw)
{
    double const sr = 44100, f = 441;
    int const n = 80 * 256;
    auto ramp = [n](double at) { return 1.0 + at / n; };
    ResamplerStream s(sr, 0, true, 1200, 70);
    std::vector<double> const x = tone(n, f, sr, 1.0);
    s.process(x, ramp);
    // Each frame is a segment: the step grows linearly from its first dilation to its last.
    std::vector<double> expected;
    for (int j = 0; j < n / 256; ++j) {
        double const b = ramp(j * 256.0), e = ramp((j + 1) * 256.0), D = 256;
        double const L = 2 * D / (b + e), A = (e * e - b * b) / (4 * D);
        double const segStart = j * 256.0;
        double total = 0;
        for (int k = 0; k < j; ++k) {
            double const bk = ramp(k * 256.0), ek = ramp((k + 1) * 256.0);
            total += 2 * D / (bk + ek);
        }
        for (double m = std::ceil(total - 1e-9); m < total + L - 1e-9; m += 1) {
            double const local = m - total;
            expected.push_back(segStart + b * local + A * local * local);
        }
    }
    ASSERT_GE(s.output.size(), expected.size() - 1);
    double worst = 0;
    for (std::size_t m = 200; m + 200 < expected.size(); ++m) {
        double const want = std::sin(2 * kPi * f * expected[m] / sr);
        worst = std::max(worst, std::fabs(s.output[m] - want));
    }
    EXPECT_LT(worst, 1e-3);
}

// With no output rate and no transposition the new rate equals the input rate. Every input sample
// comes out with the fractional position left at 0, matching within 5e-4 away from the ends.
TEST(Module_ResamplerTest, WithoutTranspositionOrRequestedRateEverySampleComesThrough)
{
    ResamplerStream s(44100, 0, false, 0, 70);
    EXPECT_DOUBLE_EQ(s.module->mNewRate, 44100);
    std::vector<double> const x = tone(20 * 256, 3000, 44100);
    s.process(x, flat);
    ASSERT_EQ(s.output.size(), x.size());
    EXPECT_EQ(s.module->mFracPos, 0.0);
    for (std::size_t i = 200; i + 200 < x.size(); ++i)
        ASSERT_NEAR(s.output[i], x[i], 5e-4) << i;
}

// Neither an empty frame nor one with stored samples but mWindowLen 0 starts the stream: run
// returns 1 and mFirstFrame stays set. After four real frames and end of data, run is repeated
// until it returns −1, at most ten times, to drain what the filter holds. mOutPos must then be
// 4·256 = 1024.
TEST(Module_ResamplerTest, EndOfStreamAndPriming)
{
    ResamplerStream s(44100, 0, false, 0, 50);
    std::vector<double> const x = tone(4 * 256, 1000, 44100);
    // A frame without samples does not prime the buffer.
    s.input->resize(0, false);
    s.input->mMapTimes.clear();
    s.input->mEndOfData = false;
    EXPECT_EQ(s.module->run(true), 1);
    EXPECT_TRUE(s.module->mFirstFrame);
    // Nor does one that counts no samples but keeps its storage filled, as
    // the input channel's first chunk: its samples are not input.
    s.input->resize(256, false);
    std::fill(s.input->mBD.begin(), s.input->mBD.end(), 0.5f);
    s.input->mWindowLen = 0;
    EXPECT_EQ(s.module->run(true), 1);
    EXPECT_TRUE(s.module->mFirstFrame);
    s.feed(x, 0, 256, flat);
    EXPECT_FALSE(s.module->mFirstFrame);
    for (int j = 1; j < 4; ++j)
        s.feed(x, j * 256, 256, flat);
    s.input->resize(0, false);
    s.input->mWindowLen = 0;
    s.input->mEndOfData = true;
    int r = 0;
    for (int guard = 0; guard < 10 && r != -1; ++guard)
        r = s.module->run(true);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(s.module->mOutput->mEndOfData);
    EXPECT_TRUE(s.module->mEndExtended);
    EXPECT_EQ(s.module->mOutPos, 4 * 256);
}

TEST(Module_ResamplerTest, ModulesWithTheSameDesignShareKernels)
{
    // An attenuation no other test uses gives a design of its own.
    ResamplerStream quiet(44100, 0, true, 300, 61.5f, false);
    ResamplerStream first(44100, 0, true, 300, 61.5f);
    EXPECT_FALSE(first.module->mWindow.window().empty()) << "a module that does not publish leaves the store";
    ResamplerStream later(44100, 0, true, 300, 61.5f, false);
    EXPECT_TRUE(later.module->mWindow.window().empty()) << "copied from the store, not designed";
    // T is kKernelSets·F·(2h+3). Every 97th entry below it in later's first kernel set must equal
    // first's, which shows the kernels came from the same design.
    int const T = Module_Resampler::kKernelSets * later.module->mFilterOver * (2 * later.module->mHalfLength + 3);
    for (int k = 0; k < T; k += 97)
        ASSERT_EQ(later.module->mKernels[0][k], first.module->mKernels[0][k]) << k;
}

TEST(Module_ResamplerTest, TwoResamplersOnTwoThreads)
{
    // Both threads build the same 57 dB, 500-cent design at the same time and must deliver the
    // same number of samples.
    auto work = [](float A, double cents) {
        ResamplerStream s(44100, 0, true, cents, A);
        double const d = std::pow(2.0, cents / 1200);
        s.process(tone(30 * 256, 1000, 44100), [d](double) { return d; });
        return s.output.size();
    };
    std::size_t sizes[2] = {};
    std::thread a([&] { sizes[0] = work(57.f, 500); });
    std::thread b([&] { sizes[1] = work(57.f, 500); });
    a.join();
    b.join();
    EXPECT_EQ(sizes[0], sizes[1]);
}

TEST(Module_ResamplerTest, NoAllocationPerFrameAfterWarmUp)
{
    ResamplerStream s(44100, 48000, false, 0, 70);
    std::vector<double> const x = tone(80 * 256, 1000, 44100);
    // Reserved beforehand so the growth of the output vector is not counted. Twenty frames warm
    // up, then sixty frames must allocate nothing.
    s.output.reserve(100000);
    for (int j = 0; j < 20; ++j)
        s.feed(x, j * 256, 256, flat);
    testing_support::AllocationCounter counter;
    for (int j = 20; j < 80; ++j)
        s.feed(x, j * 256, 256, flat);
    EXPECT_EQ(counter.count(), 0);
}
