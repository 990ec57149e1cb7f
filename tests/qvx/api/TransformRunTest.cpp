#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QvxRunDriver.h"
#include "api/ArgVector.h"
#include "api/QVXConfigInfo.h"
#include "api/TransformBuilder.h"

// Whole transformation runs through the plain entries, as the player object
// drives them: a sine in blocks, the output taken after each block, the rest
// drained with qvx_finish.

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.141592653589793;
constexpr int kBlock = 64;

std::vector<float> sine(double frequency, double seconds, float amplitude = 0.5f)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2 * kPi * frequency * static_cast<double>(i) / kRate));
    return x;
}

using qvx_test::runThrough;
using Handle = qvx_test::TransformHandle;

std::string storedText() { return qvx_test::storedErrorText(); }

// The frequency of the rising zero crossings in [from, to), crossings placed by linear interpolation.
double zeroCrossingFrequency(std::vector<float> const& y, std::size_t from, std::size_t to)
{
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (y[i - 1] < 0 && y[i] >= 0) {
            double const t = static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]);
            if (first < 0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * kRate / (last - first) : 0.0;
}

double cents(double frequency, double reference) { return 1200 * std::log2(frequency / reference); }

double rms(std::vector<float> const& y, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(y[i]) * y[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Pitch by zero crossings over the middle second, length after draining, level.
// Transposed in the spectrum (mode 2) a peak moves by its estimated
// frequency, whose bias without zero padding (about 0.015 bin for a hanning
// window) grows with the distance of the factor from 1: an octave down is
// checked with the FFT twice the window.
TEST(TransformRunTest, TranspositionAndStretch)
{
    struct Case {
        double cents;
        double stretch;
        int mode;
        int fftOver;
        double expected;
        double toleranceCents;
    };
    double const minorThird = 440 * std::exp2(3.0 / 12);
    for (Case const& c : {Case{0, 1, 0, 0, 440, 1}, Case{300, 1, 0, 0, minorThird, 1}, Case{300, 1, 2, 0, minorThird, 2},
                          Case{-1200, 1, 0, 0, 220, 1}, Case{-1200, 1, 2, 1, 220, 2}, Case{0, 2, 0, 0, 440, 1},
                          Case{0, 1.5, 0, 0, 440, 1}, Case{0, 0.5, 0, 0, 440, 1}}) {
        SCOPED_TRACE(testing::Message() << c.cents << " cents, stretch " << c.stretch << ", mode " << c.mode
                                        << ", fftover " << c.fftOver);
        Handle run(0x2, c.mode, 1024, c.fftOver);
        ASSERT_NE(run.h, nullptr) << storedText();
        qvx_set_transpose(run.h, c.cents);
        qvx_set_stretch(run.h, c.stretch);
        std::vector<float> const in = sine(440, 3);
        std::vector<float> const out = runThrough(run.h, in);
        // Drained, the output is as long as the whole blocks fed times the stretch.
        double const fed = static_cast<double>(in.size() / kBlock * kBlock);
        EXPECT_NEAR(static_cast<double>(out.size()), fed * c.stretch, kBlock);
        ASSERT_GT(out.size(), 44100u);
        std::size_t const mid = out.size() / 2;
        double const f = zeroCrossingFrequency(out, mid - 22050, mid + 22050);
        EXPECT_NEAR(cents(f, c.expected), 0.0, c.toleranceCents) << f << " Hz";
        EXPECT_NEAR(20 * std::log10(rms(out, mid - 22050, mid + 22050) / rms(in, 44100, 88200)), 0.0, 1.0);
    }
}

// The room a run makes for its slowest stretch and highest transposition is
// counted in frames: a caller's block of one frame takes no more pieces of
// memory for it than a block of 64 frames, where it took one a frame.
TEST(TransformRunTest, TheRoomForARangeDoesNotGrowWithTheCallersBlock)
{
    int const blocks[2] = {1, 64};
    long made[2] = {};
    for (int i = 0; i < 2; ++i) {
        Handle run(0x2, 0, 1024, 0, 4, blocks[i]);
        ASSERT_NE(run.h, nullptr) << storedText();
        testing_support::AllocationCounter counted;
        ASSERT_EQ(qvx_reserve_range(run.h, 0, 4800, 1, 100), 1) << storedText();
        made[i] = counted.count();
    }
    EXPECT_LE(made[0], 2 * made[1]) << "block 1: " << made[0] << ", block 64: " << made[1];
}

// At a stretch of 100 a window of 64 samples moves its analysis by less
// than a frame per step, and most steps need no new frames: the frames fed
// with them are kept for the steps after, so the output is still 100 times
// as long as the input, at its pitch.
TEST(TransformRunTest, StepsThatNeedNoNewFramesLoseNoInput)
{
    for (int window : {64, 256}) {
        SCOPED_TRACE(window);
        Handle run(0x2, 0, window);
        ASSERT_NE(run.h, nullptr) << storedText();
        qvx_set_stretch(run.h, 100.0);
        std::vector<float> const in = sine(440, 0.05);
        std::vector<float> const out = runThrough(run.h, in);
        double const fed = static_cast<double>(in.size() / kBlock * kBlock);
        EXPECT_NEAR(static_cast<double>(out.size()), fed * 100, 100 * kBlock);
        ASSERT_GT(out.size(), 88200u);
        EXPECT_NEAR(cents(zeroCrossingFrequency(out, 44100, 88200), 440), 0.0, 5);
    }
}

// Without transposition or stretch the output, from its first sample on,
// is the input: no sample is lost or repeated where the resampling blocks
// meet, and the level is kept.
TEST(TransformRunTest, APlainRunGivesTheInputBack)
{
    Handle run(0x2, 0);
    ASSERT_NE(run.h, nullptr) << storedText();
    std::vector<float> const in = sine(440, 3);
    std::vector<float> const out = runThrough(run.h, in);
    ASSERT_GE(out.size(), in.size() - 1024);
    std::size_t const from = 1024, to = in.size() - 2048;
    double signal = 0, noise = 0;
    for (std::size_t i = from; i < to; ++i) {
        signal += static_cast<double>(in[i]) * in[i];
        noise += (static_cast<double>(out[i]) - in[i]) * (static_cast<double>(out[i]) - in[i]);
    }
    EXPECT_GE(10 * std::log10(signal / noise), 40.0);
    EXPECT_EQ(qvx_getDelay(run.h), 0);
}

// With shape invariance and transients the voiced/unvoiced stage waited for
// frames beyond the end of the data, which never came: qvx_finish never
// returned. Drained, the output holds the whole input, transposed.
TEST(TransformRunTest, ShapeInvarianceWithTransientsDrainsToTheEnd)
{
    for (int flags : {0x44, 0x46}) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
        Handle run(flags, 0);
        ASSERT_NE(run.h, nullptr) << storedText();
        qvx_set_transpose(run.h, 300);
        std::vector<float> in = sine(440, 1);
        for (int k = 0; k < 40; ++k)
            in[30000 + k] += 0.5f * std::exp(-k / 8.0f);
        std::vector<float> const out = runThrough(run.h, in);
        EXPECT_GE(out.size() + kBlock, in.size() / kBlock * kBlock);
        ASSERT_GT(out.size(), 22050u);
        double const expected = (flags & 0x2) ? 440 * std::exp2(3.0 / 12) : 440;
        EXPECT_NEAR(cents(zeroCrossingFrequency(out, 4410, 22050), expected), 0.0, 2.0);
    }
}

// After the first second the steady state of a run allocates nothing: not
// the processing, not the output, not the setters of the real-time slots.
// The first second runs untransposed, so the first rise of the
// transposition up to the run's highest (a shorter analysis step, which with
// transient detection lengthens the frame queue and the detection history,
// and gives out more per call) happens while allocations are counted: every
// container it reaches was sized for that transposition when the run was
// made. The counted part then falls to the lowest transposition the player
// allows (an octave down: longer synthesis segments, and more of them in a
// block). Rows: plain transposition, with transient detection, and with the
// envelope too.
TEST(TransformRunTest, NoAllocationInTheSteadyState)
{
    for (int flags : {0x2, 0x6, 0x86}) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
        Handle run(flags, 0);
        ASSERT_NE(run.h, nullptr) << storedText();
        std::vector<float> const in = sine(440, 2);
        std::vector<float> out(4096);
        auto block = [&](std::size_t i, double cents) {
            qvx_set_transpose(run.h, cents);
            qvx_set_stretch(run.h, 1.0);
            qvx_set_env_rescale(run.h, 1.0, 1.0);
            qvx_set_f0max(run.h, 800.0);
            qvx_set_lpcorder(run.h, 40);
            qvx_setSNReMixVal(run.h, 1.0, 1.0, 0.5);
            qvx_setTrReMixVal(run.h, 1.0, 1.0, 1.0);
            EXPECT_GE(qvx_process_f(run.h, in.data() + i, kBlock), 0) << storedText();
            qvx_getOutput_f(run.h, out.data(), static_cast<int>(out.size()));
        };
        std::size_t const second = in.size() / 2;
        for (std::size_t i = 0; i + kBlock <= second; i += kBlock)
            block(i, 0.0);
        testing_support::AllocationCounter counter;
        std::size_t const rise = second + (in.size() - second) / 2;
        for (std::size_t i = second; i + kBlock <= rise; i += kBlock)
            block(i, 600.0 * static_cast<double>(i / kBlock % 3));
        for (std::size_t i = rise; i + kBlock <= in.size(); i += kBlock)
            block(i, -600.0 * static_cast<double>(i / kBlock % 3));
        EXPECT_EQ(counter.count(), 0);
    }
}

// A caller may pass any double. The run takes a transposition, a stretch or a
// real-time value only when it can compute its steps from it, holds them to
// the ranges it plays (four octaves either way, stretches from 0.01 to 100),
// and takes warp points only when they are frequencies: the rest leaves the
// run as it was, and it plays on with a finite output.
TEST(TransformRunTest, ValuesTheRunCannotTakeLeaveItPlaying)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const points[] = {0, 1000, 22050};
    double const bad[] = {0, nan, 22050};
    double const endless[] = {0, inf, 22050};
    int const envelope = 0x286; // transients, envelope preservation and scaling
    int const lpc = 0x882;
    struct Case {
        char const* name;
        int flags;
        std::function<void(QVX_handleS*)> set;
        double length = 1; // of the output, against the input's
    };
    Case const cases[] = {
        {"transpose nan", envelope, [&](QVX_handleS* h) { qvx_set_transpose(h, nan); }},
        {"transpose inf", envelope, [&](QVX_handleS* h) { qvx_set_transpose(h, inf); }},
        {"transpose 1e9", envelope, [&](QVX_handleS* h) { qvx_set_transpose(h, 1e9); }},
        {"transpose -1e9", envelope, [&](QVX_handleS* h) { qvx_set_transpose(h, -1e9); }},
        {"transpose 24000", envelope, [&](QVX_handleS* h) { qvx_set_transpose(h, 24000); }},
        {"keepenv -inf", envelope, [&](QVX_handleS* h) { qvx_set_transpose_keepenv(h, -inf); }},
        {"keepenv 1e9", envelope, [&](QVX_handleS* h) { qvx_set_transpose_keepenv(h, 1e9); }},
        {"stretch nan", envelope, [&](QVX_handleS* h) { qvx_set_stretch(h, nan); }},
        {"stretch inf", envelope, [&](QVX_handleS* h) { qvx_set_stretch(h, inf); }},
        {"stretch 0", envelope, [&](QVX_handleS* h) { qvx_set_stretch(h, 0); }},
        {"stretch -1", envelope, [&](QVX_handleS* h) { qvx_set_stretch(h, -1); }},
        {"stretch 1e-9", envelope, [&](QVX_handleS* h) { qvx_set_stretch(h, 1e-9); }, 0.01},
        {"env rescale nan", envelope, [&](QVX_handleS* h) { qvx_set_env_rescale(h, nan, inf); }},
        {"f0max inf", envelope, [&](QVX_handleS* h) { qvx_set_f0max(h, inf); }},
        {"f0max 1e9", envelope, [&](QVX_handleS* h) { qvx_set_f0max(h, 1e9); }},
        {"warp", envelope, [&](QVX_handleS* h) {
             EXPECT_EQ(qvx_set_env_warp_array(h, 3, bad, points), -1);
             EXPECT_EQ(qvx_set_env_warp_array(h, 3, points, endless), -1);
         }},
        {"lpc order", lpc, [&](QVX_handleS* h) { qvx_set_lpcorder(h, std::numeric_limits<int>::max()); }},
        {"lpc order -1", lpc, [&](QVX_handleS* h) { qvx_set_lpcorder(h, -1); }},
    };
    std::vector<float> const in = sine(440, 1);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Handle run(c.flags, 0);
        ASSERT_NE(run.h, nullptr) << storedText();
        qvx_set_f0max(run.h, 500);
        qvx_set_lpcorder(run.h, 12);
        qvx_set_env_rescale(run.h, 1, 1);
        c.set(run.h);
        std::vector<float> const out = runThrough(run.h, in);
        EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(in.size()) * c.length, 2048) << storedText();
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
    }
}

} // namespace

// The sinusoid and noise gains reach a remixing run with or without
// transient detection: the identity leaves a sine's level, a sinusoid gain
// of 0 takes most of it away. Without detection no stage but the analysis
// names the remix slots, and their values must still be in the run's frames.
TEST(TransformRunTest, RemixGainsReachTheRunWithAndWithoutTransients)
{
    std::vector<float> const in = sine(440, 2);
    Handle plain(0x2, 0);
    ASSERT_NE(plain.h, nullptr) << storedText();
    std::vector<float> const reference = runThrough(plain.h, in);
    for (int flags : {0x12, 0x1e}) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
        for (double sinusoids : {1.0, 0.0}) {
            Handle run(flags, 0);
            ASSERT_NE(run.h, nullptr) << storedText();
            qvx_setSNReMixVal(run.h, sinusoids, 1.0, 0.1);
            qvx_setTrReMixVal(run.h, 1.0, 0.0, 1.0);
            std::vector<float> const out = runThrough(run.h, in);
            ASSERT_GE(out.size(), 66150u);
            double const level = 20 * std::log10(rms(out, 22050, 66150) / rms(reference, 22050, 66150));
            if (sinusoids == 1.0)
                EXPECT_NEAR(level, 0.0, 0.1);
            else
                EXPECT_LT(level, -10.0);
        }
    }
}

// A run reset after playing something else plays its input as a fresh run
// does: what the first input left in the peak and envelope processors of a
// synthesis that moves the peaks itself ("-syntr") is gone, the
// transposition it was played at included. Left behind, the first frame
// after the reset glides from the old factor and the phases of everything
// after it differ from a fresh run's. Equal up to the float rounding of
// vector operations, whose path may depend on where reused frames lie.
TEST(TransformRunTest, AResetRunPlaysWhatAFreshRunPlays)
{
    using qvx_2_99_94::QVXConfigInfo;
    struct Case {
        char const* mode;
        char const* transients;
        std::vector<char const*> envelope;
    } const cases[] = {{"2", "-P0", {}},
                       {"2", "-P1", {}},
                       {"1", "-P0", {}},
                       {"0", "-P1", {}},
                       // The envelope's phase and its scaling, which the synthesis applies.
                       {"2", "-P0", {"-Afft", "1t", "-envf0max", "500", "-envp", "1", "-envscal-pw", "1.5,1"}}};
    std::vector<float> const before = sine(310, 0.5, 0.3f);
    std::vector<float> in = sine(440, 0.6);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] += 0.2f * static_cast<float>(std::sin(2 * kPi * 1230 * static_cast<double>(i) / kRate));
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "-transmo " << c.mode << " " << c.transients << " envelope "
                                        << c.envelope.size());
        auto make = [&] {
            auto argv = std::make_unique<qvx_2_99_94::ArgVector>(40);
            for (char const* a : {"qvx", "-quiet", "-nmt", "-numC", "1", "-M1024", "-N1024", "-R44100", "-Imem", "-A",
                                  "-Z", "-oversamp", "4/4,,10", "-D1", "-synsub", "4", "-trans", "0", "-transmo",
                                  c.mode, "-syntr", c.transients})
                argv->add(a);
            for (char const* a : c.envelope)
                argv->add(a);
            argv->add("--");
            return qvx_2_99_94::makeHandle(std::move(argv), kBlock, 0, QVXConfigInfo::kSound);
        };
        QVXConfigInfo* fresh = make();
        ASSERT_NE(fresh, nullptr) << storedText();
        qvx_set_transpose(fresh->handle(), 300);
        std::vector<float> const want = runThrough(fresh->handle(), in);
        qvx_deinit(fresh->handle());

        QVXConfigInfo* reused = make();
        ASSERT_NE(reused, nullptr) << storedText();
        QVX_handleS* h = reused->handle();
        qvx_set_transpose(h, 700);
        std::vector<float> chunk(4096);
        for (std::size_t i = 0; i + kBlock <= before.size(); i += kBlock) {
            int const level = qvx_process_f(h, before.data() + i, kBlock);
            ASSERT_GE(level, 0) << storedText();
            ASSERT_EQ(qvx_getOutput_f(h, chunk.data(), level), level);
        }
        qvx_reset(h);
        qvx_set_transpose(h, 300);
        std::vector<float> const got = runThrough(h, in);
        qvx_deinit(h);

        ASSERT_EQ(got.size(), want.size());
        std::size_t worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (std::fabs(got[i] - want[i]) > std::fabs(got[worst] - want[worst]))
                worst = i;
        EXPECT_NEAR(got[worst], want[worst], 1e-6) << "at sample " << worst;
    }
}
