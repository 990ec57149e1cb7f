/*
 * Runs Module_Synthese frame by frame through qvx_test::SynthStream and reads back its output
 * samples, emitted block sizes and factor counts per block. With a stretch of one, the output must
 * give back the input from the first frame's centre at an SNR above 100 dB. The other tests check
 * several rules. Blocks wait until no later frame can still reach them. The end of the stream is
 * flushed and then reported. The ramp fades. Non-overlapping windows and empty time maps are
 * refused. A one-point time map makes one segment. A block holds at most three factors.
 * Steady-state steps allocate nothing.
 */
#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "SynthStream.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::SynthStream;

// Deterministic noise from a linear congruential generator seeded at 12345. The top 24 bits of
// each state, divided by 2^24, give values in [-0.5, 0.5).
std::vector<double> noise(int n)
{
    std::vector<double> x(n);
    unsigned state = 12345;
    for (double& v : x) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) / double(1 << 24) - 0.5;
    }
    return x;
}

// Two sinusoids of amplitude 0.5 and 0.25, a smooth signal whose peak stays below 0.75.
std::vector<double> tones(int n)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = 0.5 * std::sin(0.05 * i) + 0.25 * std::sin(0.31 * i + 1.0);
    return x;
}

// SNR in dB of the output against the signal from the first frame's centre
// on, over the samples that a full set of windows covers.
double snr(SynthStream const& s, int frames)
{
    // One window length is skipped at each end, where fewer windows overlap.
    int const first = s.L;
    int const last = (frames - 1) * s.hop - s.L;
    // The first frame's centre, 127 for L = 255, so output[i] is compared with x[i+127].
    int const shift = (s.L - 1) / 2;
    double signal = 0, error = 0;
    for (int i = first; i < last && i < static_cast<int>(s.output.size()); ++i) {
        double const want = s.x[i + shift];
        signal += want * want;
        error += (s.output[i] - want) * (s.output[i] - want);
    }
    // A bit-exact match makes error zero and the ratio infinite, which still passes the 100 dB
    // check.
    return 10 * std::log10(signal / error);
}

} // namespace

TEST(Module_SyntheseRunTest, StretchOneGivesTheInputBackFromTheFirstFrameCentre)
{
    struct Case {
        int L, N, hop;
        std::int64_t offset;
        bool smooth;
    } const cases[] = {
        {255, 256, 64, 0, false},
        {255, 512, 32, 0, false},
        // Even windows centre between samples; the output starts half a sample before.
        {256, 256, 64, 0, true},
        // Past 2^24 samples a block end rounded in single precision falls beside the emission limit.
        {255, 256, 64, (std::int64_t(1) << 25) + 1, false},
    };
    for (Case const& c : cases) {
        int const frames = 60;
        // frames*hop + L samples cover the window of every frame.
        SynthStream s(c.L, c.N, c.hop, c.smooth ? tones(frames * c.hop + c.L) : noise(frames * c.hop + c.L));
        s.globals.inputPosition = c.offset;
        s.module->reset();
        // -1 is what run returns once the stream has ended, as EndOfStream shows.
        EXPECT_EQ(s.runFrames(frames), -1);
        EXPECT_EQ(s.blocks[0], 0) << "the first call primes the queue";
        EXPECT_GT(snr(s, frames), 100.0) << c.L << " " << c.N << " " << c.offset;
        // outPos counts from the input offset, so it ends at the offset plus the samples emitted.
        EXPECT_EQ(s.module->decodeContext().outPos, c.offset + static_cast<std::int64_t>(s.output.size()));
        EXPECT_TRUE(s.module->mOutput->mEndOfData);
    }
}

TEST(Module_SyntheseRunTest, BlocksWaitForTheFramesThatStillReachThem)
{
    SynthStream s(255, 256, 32, noise(40 * 32 + 255));
    for (int j = 0; j < 40; ++j) {
        s.makeFrame(j);
        s.step(true);
        // Nothing emitted lies within reach of the newest frame's window.
        SynthFrame const* newest = s.module->newestFrame();
        ASSERT_NE(newest, nullptr);
        // Early frames can start before sample 0, so their start is clamped at 0 for the
        // comparison.
        EXPECT_LE(s.module->decodeContext().outPos, std::max<long long>(newest->mStartPos, 0));
    }
    // Block 0 is skipped because the first call only primes the queue and emits nothing.
    for (std::size_t b = 1; b < s.blocks.size(); ++b)
        EXPECT_LE(s.blocks[b], 128) << "at most half the largest window per block";
}

TEST(Module_SyntheseRunTest, EndOfStream)
{
    SynthStream first(255, 256, 64, noise(2000));
    first.makeFrame(0);
    first.input->mEndOfData = true;
    // End of data set before any frame is consumed: one run finishes the stream, flags the end and
    // leaves the buffer empty.
    EXPECT_EQ(first.module->run(true), -1) << "an input that ends before its first frame";
    EXPECT_TRUE(first.module->mOutput->mEndOfData);
    EXPECT_EQ(first.module->mOutput->mBD.size(), 0);

    SynthStream s(255, 256, 16, noise(40 * 16 + 255));
    for (int j = 0; j < 40; ++j) {
        s.makeFrame(j);
        s.step(true);
    }
    s.input->mEndOfData = true;
    std::vector<int> results;
    int r = s.module->run(true);
    results.push_back(r);
    // Only the first call passes true; calls continue while run returns 2.
    while (r == 2) {
        r = s.module->run(false);
        results.push_back(r);
    }
    ASSERT_GE(results.size(), 2u) << "the remaining segments come out without waiting";
    r = s.module->run(false);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(s.module->mOutput->mEndOfData);
    EXPECT_EQ(s.module->mOutput->mBD.size(), 0);
    // Calls after the end keep returning -1.
    EXPECT_EQ(s.module->run(false), -1);
}

TEST(Module_SyntheseRunTest, RampFadesInFromZeroAndOutAtTheEnd)
{
    std::vector<double> ones(60 * 64 + 255, 1.0);
    SynthStream s(255, 256, 64, ones, [](Globals& g) { g.parametres.ramp = true; });
    s.runFrames(60);
    ASSERT_GT(s.output.size(), 600u);
    // The ramp climbs 2/255 a sample, over half the 255-sample window, so output[10] is about
    // 0.078.
    float const step = 2.0f / 255;
    EXPECT_NEAR(s.output[0], 0.f, 1e-6);
    EXPECT_NEAR(s.output[10], 10 * step, 1e-4);
    EXPECT_NEAR(s.output[300], 1.f, 1e-4);
    EXPECT_LT(std::fabs(s.output.back()), 0.05f);
}

TEST(Module_SyntheseRunTest, WindowsThatDoNotOverlapAreRefused)
{
    struct Case {
        bool locked;
        int hop;
        char const* text;
    } const cases[] = {
        // A step of the window length: caught at intake.
        {false, 255, "frame distance 255.000000 samples, window 255 samples\n"},
        {true, 255, "(reduce the step set with -Z)"},
    };
    for (Case const& c : cases) {
        auto const lockedStep = [](Globals& g) { g.canal[0].defaultShift = false; };
        auto const unlockedStep = [](Globals& g) { g.canal[0].defaultShift = true; };
        // Unary + turns each captureless lambda into a function pointer, so both arms of ?: have
        // one type.
        SynthStream s(255, 256, c.hop, noise(10 * 255 + 255), c.locked ? +lockedStep : +unlockedStep);
        std::string text;
        try {
            for (int j = 0; j < 10; ++j) {
                s.makeFrame(j);
                s.step(true);
            }
        } catch (qvx_2_99_94::QVXError const& e) {
            text = e.what();
            EXPECT_EQ(dynamic_cast<qvx_2_99_94::ParameterError const*>(&e) != nullptr, c.locked) << text;
        }
        // If nothing throws, text stays empty and find fails the test.
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}

TEST(Module_SyntheseRunTest, EmptyTimeMapIsRefusedAtEveryIntake)
{
    for (int frame : {0, 1}) {
        SynthStream s(255, 256, 64, noise(2000));
        if (frame == 1) {
            s.makeFrame(0);
            s.step(true);
        }
        s.makeFrame(frame);
        s.input->mMapTimes.clear();
        // Clearing mMapTimes after makeFrame must make the intake throw, both for the first frame
        // and for a later one.
        std::string const text = qvx_test::thrownText<qvx_2_99_94::InternalError>([&] { s.step(true); });
        EXPECT_NE(text.find("Empty time vector"), std::string::npos) << text;
    }
}

TEST(Module_SyntheseRunTest, OnePointTimeMapMakesOneUnscaledSegment)
{
    SynthStream s(255, 256, 64, noise(2000));
    s.makeFrame(0);
    s.step(true);
    s.makeFrame(1);
    // One time point and one transposition point; the segment gets factor 1 and spans one hop of
    // 64.
    s.input->mMapTimes.resize(1);
    s.input->mTranspMap.resize(1);
    s.step(true);
    SegInfo const* seg = s.module->newestSegment();
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->mFactor, 1.0);
    EXPECT_DOUBLE_EQ(seg->mEnd - seg->mStart, 64.0);
    EXPECT_EQ(seg->mHeader.mHop, 64.0);
}

TEST(Module_SyntheseRunTest, ABlockJoinsAtMostThreeFactors)
{
    // Small hops put several segments in a block; their factors change every frame.
    SynthStream s(255, 256, 16, noise(80 * 16 + 255));
    double time = 0;
    for (int j = 0; j < 80; ++j) {
        s.makeFrame(j);
        // The running time moves by hop/sr times 1, 1.01, 1.02 or 1.03 in turn, so the factor
        // changes every frame.
        time += 16 / s.sr * (1 + 0.01 * (j % 4));
        s.input->mRunningTime = time;
        s.step(true);
    }
    s.input->mEndOfData = true;
    // A last step after end of data emits the remaining blocks, so their factor counts are
    // recorded too.
    s.step(true);
    int most = 0;
    for (int n : s.factorCounts)
        most = std::max(most, n);
    EXPECT_EQ(most, 3);
}

TEST(Module_SyntheseRunTest, NoAllocationPerFrameAfterWarmUp)
{
    SynthStream s(255, 256, 64, noise(80 * 64 + 255));
    // Reserving the collecting vectors keeps their growth out of the count.
    s.output.reserve(100000);
    s.blocks.reserve(1000);
    s.factorCounts.reserve(1000);
    // Twenty frames of warm-up let every buffer reach its working size.
    for (int j = 0; j < 20; ++j) {
        s.makeFrame(j);
        s.step(true);
    }
    long allocations = 0;
    for (int j = 20; j < 80; ++j) {
        s.makeFrame(j);
        // The counter lives only for this iteration, so it counts the allocations made during step
        // alone.
        testing_support::AllocationCounter counter;
        s.step(true);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
}
