// quavix.play~ with DSP running in real time while the main and scheduler
// threads send it messages: run under ThreadSanitizer and AddressSanitizer,
// these show that the transport, the segment queue, the warp points and the
// run's re-creation are shared safely.

#include "PlayFixture.h"

#include "AllocationCounter.h"
#include "RunCalls.h"
#include "WaitCounter.h"

#include "grelm/DeferredWarnings.h"
#include "grelm/LangMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace maxqvxtest {

namespace {

using maxhost::Box;

// The library's calls of the perform routine, each wrapped in counters of
// the heap allocations and mutex locks of the thread that makes it: the
// audio thread. The fixture puts the plain calls back when the test ends.
// fromSecondBlock leaves out the calls up to the first block's output.
struct CountedRun {
    static inline maxqvx::RunCalls library;
    static inline std::atomic<long> allocations {0};
    static inline std::atomic<long> locks {0};
    static inline std::atomic<bool> fromSecondBlock {false};
    static inline std::atomic<bool> counting {true};

    template <class Call, class... Args>
    static int counted(Call call, Args... args)
    {
        testing_support::AllocationCounter allocated;
        testing_support::WaitCounter waited;
        int const result = call(args...);
        if (counting) {
            allocations += allocated.count();
            locks += waited.locks();
        }
        return result;
    }

    static void install(bool afterFirstBlock = false)
    {
        library = maxqvx::runCalls;
        allocations = 0;
        locks = 0;
        fromSecondBlock = afterFirstBlock;
        counting = !afterFirstBlock;
        maxqvx::RunCalls& calls = maxqvx::runCalls;
        calls.getOBufSize = [](QVX_handleS* h) { return counted(library.getOBufSize, h); };
        calls.process = [](QVX_handleS* h, const float* in, int n) { return counted(library.process, h, in, n); };
        calls.getOutput = [](QVX_handleS* h, float* out, int n) {
            int const result = counted(library.getOutput, h, out, n);
            counting = true;
            return result;
        };
        calls.getRequiredSampleFrames = [](QVX_handleS* h, int c) {
            return counted(library.getRequiredSampleFrames, h, c);
        };
        calls.getWindowSize = [](QVX_handleS* h, int c) { return counted(library.getWindowSize, h, c); };
        calls.getDelay = [](QVX_handleS* h) { return counted(library.getDelay, h); };
    }
};

class QuavixPlayThreadTest : public PlayFixture {
protected:
    // withLibrary: the library's own run instead of the stand-in.
    Box& realtimePlayer(const char* boxText, bool withLibrary = false)
    {
        maxhost::Settings s = session->settings();
        s.realtime = true;
        session->configure(s);
        rampBuffer(1, 44100);
        Box& box = create(boxText);
        if (withLibrary)
            CountedRun::install();
        else
            run.install();
        session->dspOn();
        return box;
    }
};

class QuavixPlayThreadRuns : public QuavixPlayThreadTest, public testing::WithParamInterface<bool> {};

TEST_P(QuavixPlayThreadRuns, MessagesFromTwoThreadsWhileDspRuns)
{
    Box& box = realtimePlayer("quavix.play~ snd 1 512 @enable-envscale 1", GetParam());
    box.send("play 0 200 1 1");
    for (int round = 0; round < 12; ++round) {
        std::string const r = std::to_string(round);
        box.send("transpose " + std::to_string(round * 100 - 600));
        box.send("stretch " + std::to_string(0.5 + round * 0.1));
        session->sendFromScheduler(box, "append " + r + "0 " + r + "40 2");
        session->sendFromScheduler(box, "next");
        box.send("append 5 25");
        box.send(round % 3 == 0 ? "stop" : "start");
        session->sendFromScheduler(box, "forget");
        box.send("envwarp 0 0 " + std::to_string(500 + round * 100) + " 800");
        session->sendFromScheduler(box, "getposition");
        if (round % 4 == 1)
            box.send(round % 8 == 1 ? "windowsize 1024" : "windowsize 512");
        box.send("play 0 30 1 1");
        session->runFor(15);
    }
    session->runFor(30);
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(info(box).empty());
    if (GetParam()) {
        EXPECT_EQ(CountedRun::locks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(StandInAndLibrary, QuavixPlayThreadRuns, testing::Bool());

// The run is sized when it is made for the lowest ends of the object's ranges,
// "mintrans" below -"maxtrans" and the smallest stretch, and for both at once:
// reaching them while playing takes nothing from the heap, from the first
// block on.
TEST_F(QuavixPlayThreadTest, TheLowestTranspositionAndStretchAllocateNothingWhilePlaying)
{
    Box& box = realtimePlayer("quavix.play~ snd 1 512 @mintrans -2400 @maxtrans 600", true);
    box.send("play 0 1000 1 1");
    session->runFor(60);
    box.send("transpose -2400");
    session->runFor(60);
    box.send("stretch 0.01");
    session->runFor(120);
    box.send("transpose 600");
    session->runFor(60);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(CountedRun::allocations, 0);
}

// Settings that take their own paths through the run, and the changes a
// user makes while it plays: each frame's buffers are made when the run is,
// so the audio thread allocates and locks nothing from its very first block.
struct FirstBlocks {
    const char* name;
    const char* boxText;
    std::vector<std::string> messages; // 40 ms apart, the first starts playing
};

void PrintTo(FirstBlocks const& c, std::ostream* os) { *os << c.boxText; }

class QuavixPlayFirstBlocks : public QuavixPlayThreadTest, public testing::WithParamInterface<FirstBlocks> {};

TEST_P(QuavixPlayFirstBlocks, AllocateAndLockNothingOnTheAudioThread)
{
    Box& box = realtimePlayer(GetParam().boxText, true);
    for (std::string const& message : GetParam().messages) {
        box.send(message);
        session->runFor(40);
    }
    session->runFor(40);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(CountedRun::allocations, 0);
    EXPECT_EQ(CountedRun::locks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QuavixPlayFirstBlocks,
    testing::Values(FirstBlocks {"Defaults", "quavix.play~ snd 1", {"play 0 1000"}},
                    FirstBlocks {"Transients", "quavix.play~ snd 1 @transients 1", {"play 0 1000"}},
                    FirstBlocks {"ShapeInvariance", "quavix.play~ snd 1 @shapeinv 1", {"play 0 1000"}},
                    FirstBlocks {"LpcEnvelope", "quavix.play~ snd 1 @envpres 1 @envmode lpc @transpose 500",
                                 {"play 0 1000"}},
                    FirstBlocks {"TrueEnvelope", "quavix.play~ snd 1 @envpres 1 @transpose 500", {"play 0 1000"}},
                    FirstBlocks {"Remix", "quavix.play~ snd 1 @remix 1 1 1 0 0.1",
                                 {"play 0 1000", "remix 1 0.5 1 0 0.1", "remix 0.5 1 0.2 1 0"}},
                    FirstBlocks {"RemixWithTransients", "quavix.play~ snd 1 @transients 1 @remix 1 1 1 0 0.1",
                                 {"play 0 1000", "remix 1 0.5 1 0 0.1"}},
                    FirstBlocks {"TranspositionWhilePlaying", "quavix.play~ snd 1 @transients 1",
                                 {"play 0 1000", "transpose -1200", "transpose 1200"}},
                    FirstBlocks {"TranspositionAndStretchWhilePlaying", "quavix.play~ snd 1",
                                 {"play 0 1000", "transpose -1200", "stretch 0.3", "transpose 1200", "stretch 4"}},
                    FirstBlocks {"Speed100", "quavix.play~ snd 1", {"play 0 1000 100"}}),
    [](testing::TestParamInfo<FirstBlocks> const& info) { return std::string(info.param.name); });

// The whole range the object offers, whatever its run was sized for when
// made: the slowest and fastest speeds, the highest and lowest
// transpositions, every switch alone and together, and changes of each
// while playing. The room a wider value needs is made on the message's own
// thread before the audio thread sees the value, so that from the second
// block on the audio thread allocates and locks nothing.
struct RangeCase {
    const char* name;
    long channels;
    const char* attributes;
    std::vector<std::string> messages; // 100 ms apart, the first starts playing
    int vectorSize = 64;
};

void PrintTo(RangeCase const& c, std::ostream* os)
{
    *os << c.channels << " " << c.attributes << " vector " << c.vectorSize;
}

class QuavixPlayWholeRange : public QuavixPlayThreadTest, public testing::WithParamInterface<RangeCase> {
protected:
    // Three seconds of a 130 Hz sawtooth, a fifth lower on the second channel.
    void sawBuffer(long channels)
    {
        long const frames = 3 * 44100;
        std::vector<float> samples(static_cast<size_t>(channels * frames));
        for (long i = 0; i < frames; ++i)
            for (long c = 0; c < channels; ++c) {
                double const cycles = i * 130.0 / (c == 0 ? 1.0 : 1.5) / 44100;
                samples[static_cast<size_t>(i * channels + c)] = static_cast<float>(0.8 * (cycles - std::floor(cycles)) - 0.4);
            }
        session->setBuffer("snd", channels, 44100, std::move(samples));
    }
};

TEST_P(QuavixPlayWholeRange, AllocatesAndLocksNothingAfterTheFirstBlock)
{
    RangeCase const& c = GetParam();
    maxhost::Settings s = session->settings();
    s.realtime = true;
    s.vectorSize = c.vectorSize;
    session->configure(s);
    sawBuffer(c.channels);
    Box& box = create("quavix.play~ snd " + std::to_string(c.channels) + " " + c.attributes);
    CountedRun::install(true);
    session->dspOn();
    for (std::string const& message : c.messages) {
        box.send(message);
        session->runFor(100);
    }
    session->runFor(200);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(CountedRun::allocations, 0);
    EXPECT_EQ(CountedRun::locks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SpeedsTranspositionsAndSwitches, QuavixPlayWholeRange,
    testing::Values(
        RangeCase {"ShapeInvarianceSlowest", 1, "@shapeinv 1", {"play 0 3000 0.01"}},
        RangeCase {"ShapeInvarianceSlowestHigh", 1, "@shapeinv 1 @transpose 2400", {"play 0 3000 0.01"}},
        RangeCase {"ShapeInvarianceSlow", 1, "@shapeinv 1", {"play 0 3000 0.1"}},
        RangeCase {"TransientsSlowest", 1, "@transients 1", {"play 0 3000 0.01"}},
        RangeCase {"TransientsSlowestHigh", 1, "@transients 1 @transpose 2400", {"play 0 3000 0.01"}},
        RangeCase {"TransientsHalfSpeedHigh", 1, "@transients 1 @transpose 2400", {"play 0 3000 0.5"}},
        RangeCase {"FastestLow", 1, "@transpose -2400", {"play 0 3000 100"}},
        RangeCase {"FastestLowShapeInvariance", 1, "@transpose -2400 @shapeinv 1", {"play 0 3000 100"}},
        RangeCase {"FastestLowEnvelope", 1, "@transpose -2400 @envpres 1", {"play 0 3000 100"}},
        RangeCase {"StereoTransientsSlow", 2, "@transients 1", {"play 0 8000 0.125"}},
        RangeCase {"StereoPreservationSlowest", 2, "@stereopres 1 @transients 1", {"play 0 8000 0.02"}},
        RangeCase {"EnvelopeScaling", 1, "@enable-envscale 1", {"play 0 100000 1 1", "envscale 1.5 0.8"}},
        RangeCase {"EnvelopeWarp", 1, "@enable-envscale 1", {"play 0 100000 1 1", "envwarp 0 0 500 800"}},
        RangeCase {"LpcEnvelopeSlowestHigh", 1, "@envpres 1 @envmode lpc @transpose 2400", {"play 0 3000 0.01"}},
        RangeCase {"TrueEnvelopeSlowestLowest", 1, "@envpres 1 @transpose -4800", {"play 0 3000 0.01"}},
        RangeCase {"FrequencyTranspositionSlowestHighest", 1, "@transmode freq @transpose 4800", {"play 0 3000 0.01"}},
        RangeCase {"AutoTranspositionFastestLowest", 1, "@transmode auto @transpose -4800", {"play 0 3000 100"}},
        RangeCase {"RemixVocoderSlowest", 1, "@transients 1 @remix 1 0.5 1 0 0.1", {"play 0 3000 0.01"}},
        RangeCase {"RemixAdditiveSlowestHigh", 1, "@transients 1 @remix 1 0.5 1 0 0.1 @sinmode additive @transpose 2400",
                   {"play 0 3000 0.01"}},
        RangeCase {"EverySwitchTogether", 2,
                   "@transients 1 @shapeinv 1 @stereopres 1 @envpres 1 @remix 1 1 1 0 0.1 @transpose 2400",
                   {"play 0 8000 0.01", "transpose -4800", "play 0 8000 100"}},
        // Each message reaches beyond what the run was made for while it plays.
        RangeCase {"SpeedStretchAndTranspositionWhilePlaying", 1, "@transients 1 @shapeinv 1",
                   {"play 0 3000 1", "transpose 4800", "stretch 100", "transpose -4800", "speed 100", "play 0 3000 0.01",
                    "transpose 4800", "stretch 0.02", "transpose 0"}},
        // A host block of one frame: the output's room is made in blocks of its own.
        RangeCase {"VectorOfOneFrameSlowestHighest", 1, "@transpose 4800", {"play 0 3000 0.01"}, 1},
        RangeCase {"SwitchesWhilePlaying", 2, "",
                   {"play 0 8000 1", "transients 1", "transpose 2400", "stretch 50", "shapeinv 1", "stereopres 1",
                    "envpres 1", "transmode freq", "transpose -4800", "remix 1 0.5 1 0 0.1", "sinmode additive",
                    "speed 100", "transmode time", "speed 0.01"}}),
    [](testing::TestParamInfo<RangeCase> const& info) { return std::string(info.param.name); });

// The library's two warnings of the playing side, raised on the audio thread
// inside the object's perform routine by the call the library makes. No
// setting the object offers reaches either for real: its oversampling of 3
// or more keeps the summed windows within a few times of each other, and it
// never asks for a randomisation amount above 1.
struct WarningRun {
    static inline maxqvx::RunCalls library;
    static inline std::atomic<int> calls {0};

    static void install()
    {
        library = maxqvx::runCalls;
        calls = 0;
        maxqvx::runCalls.process = [](QVX_handleS* h, const float* in, int n) {
            using namespace qvx_internal;
            if (++calls == 20) {
                warnWhilePlaying(WarningSink::report, "\n*** WARNING: %s\n",
                                 LookupMessage("synthese:weaksynwinoverlap"));
                warnWhilePlaying(WarningSink::standardError, "ampcompensation overflow alpha = %f alind %d \n", 1.5,
                                 150);
            }
            return library.process(h, in, n);
        };
    }
};

TEST_F(QuavixPlayThreadTest, PlayingWarningsReachTheConsoleOnceFromTheMainThread)
{
    Box& box = realtimePlayer("quavix.play~ snd 1", true);
    WarningRun::install();
    box.send("play 0 1000 1 1");
    session->runFor(300);
    session->dspOff();
    ASSERT_GE(WarningRun::calls, 20);
    std::vector<std::string> warnings;
    for (maxhost::ConsoleLine const& line : session->console())
        if (line.kind != maxhost::ConsoleLine::Kind::Post) {
            warnings.push_back(line.line());
            EXPECT_EQ(line.thread, maxhost::ThreadRole::Main) << line.line();
        }
    EXPECT_EQ(warnings, (std::vector<std::string> {
                            "quavix.play~: warning: *** WARNING: the synthesis windows overlap weakly: the output level "
                            "may vary along the windows",
                            "quavix.play~: warning: ampcompensation overflow alpha = 1.500000 alind 150",
                        }));
}

TEST_F(QuavixPlayThreadTest, FreeingTheObjectWithMarkersPending)
{
    for (int i = 0; i < 5; ++i) {
        Box& box = realtimePlayer("quavix.play~ snd");
        box.send("play 0 5 1 1");
        box.send("append 0 5");
        session->runFor(10 + i * 3);
        session->free(box);
        session->runFor(30);
    }
    EXPECT_TRUE(errors().empty());
}

} // namespace

} // namespace maxqvxtest
