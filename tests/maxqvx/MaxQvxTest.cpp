// The wrapper of quavix.play~: box arguments, attribute setters and getters,
// the "get" answers, the run's creation, re-creation and use count.

#include "PlayFixture.h"

#include "api/PlainEntries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace maxqvxtest {

namespace {

using maxhost::Box;
using testing::ElementsAre;

// Adds nothing to PlayFixture; the TEST_F cases below use its create, info, errors, wrapper,
// rampBuffer, run and session.
class MaxQvxTest : public PlayFixture {};

// One box text, with the answers its four get messages give, the error lines its creation prints,
// and the FFT size the run reports once DSP is on.
struct BoxCase {
    const char* box;
    const char* answers; // getchannels getwindowsize getfftover getoversamp
    std::vector<std::string> errors;
    // Follows the console note FFT size = window size × 2^fftover: 2048 with fftover 1 gives 4096,
    // 64 with fftover 3 gives 512, and 1024 with fftover 0 gives 1024. The last case expects 2048
    // for a 1500 window with fftover 0, not 1500.
    int fftSize;
};

TEST_F(MaxQvxTest, BoxArgumentsAreLimitedWithTheirMessages)
{
    // The first argument is the buffer name. In the second case every limit fires in order:
    // channels 0 rises to 1, window 32 to 64, fftover 5 falls to 3 and oversamp 100 to 64. In the
    // first case the extra sixth argument 99 prints nothing. In the last case "x" leaves channels
    // at 1 and 1500.7 is truncated to 1500.
    const BoxCase cases[] = {
        {"quavix.play~ snd 2 2048 1 8 99", "channels 2|windowsize 2048|fftover 1|oversamp 8.0|", {}, 4096},
        {"quavix.play~ snd 0 32 5 100", "channels 1|windowsize 64|fftover 3|oversamp 64.0|",
         {"argument channels too small (set to 1.000000)", "argument window size too small (set to 64.000000)",
          "argument frequency oversampling too big (set to 3.000000)", "argument oversamp too big (set to 64.000000)"},
         512},
        {"quavix.play~", "channels 1|windowsize 1024|fftover 0|oversamp 4.0|", {}, 1024},
        {"quavix.play~ 3 x 1500.7", "channels 1|windowsize 1500|fftover 0|oversamp 4.0|", {}, 2048},
    };
    // The buffer is made before any dspOn, since a box whose buffer~ is missing reports an error
    // at DSP start.
    rampBuffer(1, 100);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.box);
        Box& box = create(c.box);
        // Only creation's messages are compared here; the bare errors() call after dspOn empties
        // anything DSP start prints, so the next case starts with no lines.
        EXPECT_EQ(errors(), c.errors);
        for (const char* m : {"getchannels", "getwindowsize", "getfftover", "getoversamp"})
            box.send(m);
        std::string answers;
        // Answers are joined with a trailing bar. Only oversamp prints a decimal; the other three
        // print as integers.
        for (const std::string& a : info(box))
            answers += a + "|";
        EXPECT_EQ(answers, c.answers);
        session->dspOn();
        errors();
        // The run's FFT size is checked only after dspOn, where the handle is asserted non-null.
        QVX_handleS* h = wrapper(box)->rt->handle.load();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(qvx_getFFTSize(h, 0), c.fftSize);
        // DSP goes off and the box is freed before the next case creates its own box.
        session->dspOff();
        session->free(box);
    }
}

TEST_F(MaxQvxTest, ANewObjectTransposesByZeroAndPushesOnItsFirstBlock)
{
    Box& box = create("quavix.play~ snd");
    t_maxqvx* w = wrapper(box);
    // Only kTranspose is set at creation, so transposition is on from the start, with a transpose
    // of 0 as "gettranspose" answers below.
    EXPECT_EQ(w->flags, maxqvx::kTranspose);
    box.send("gettranspose");
    box.send("getenvpres");
    box.send("getstretch");
    box.send("getlatency");
    EXPECT_THAT(info(box), ElementsAre("transpose 0.0", "envpres off", "stretch 1.0", "latency 0"));
    rampBuffer(1, 44100);
    run.install();
    session->dspOn();
    box.send("start");
    // "start" sets both changed counters to 1 before any block runs; the one block that follows
    // consumes them, which is the push on the first block.
    EXPECT_EQ(w->rt->transposeChanged.load(), 1);
    EXPECT_EQ(w->rt->stretchChanged.load(), 1);
    session->runBlocks(1);
    EXPECT_EQ(w->rt->transposeChanged.load(), 0);
    EXPECT_EQ(w->rt->stretchChanged.load(), 0);
    box.send("getlatency");
    // Only the prefix is checked, because the latency after a block comes from the run.
    EXPECT_THAT(info(box), ElementsAre(testing::StartsWith("latency ")));
}

// Every case reuses one box, so each expectation depends on what earlier cases left. For example,
// "transpose 300" while transposition is off stores 300 but still answers "off", and
// "enable-transpose 1" then shows 300.0.
TEST_F(MaxQvxTest, SettersLimitSwitchAndRefuse)
{
    Box& box = create("quavix.play~ snd");
    struct Case {
        const char* message;
        const char* query;
        const char* answer;
        const char* error; // "" for none
    };
    // Traces: "speed 0" leaves stretch at 100 with no message, and "speed 4" gives stretch 0.25.
    // "envscale 2 x" takes 2 and keeps the earlier second value 0.5. "set 5" is refused and leaves
    // channels at the 256 set two cases before. A setter with a number (envtrans 200, envscale
    // 0.5, remix, stereopres) stores it but answers "off" until enabled.
    const Case cases[] = {
        {"transpose 6000", "gettranspose", "transpose 4800.0", "argument transpose too big (set to 4800.000000)"},
        {"transpose -9000", "gettranspose", "transpose -4800.0", "argument transpose too small (set to -4800.000000)"},
        {"transpose off", "gettranspose", "transpose off", ""},
        {"transpose", "gettranspose", "transpose off", "missing argument for transposition"},
        {"transpose maybe", "gettranspose", "transpose off", "invalid argument for transpose"},
        {"transpose 300", "gettranspose", "transpose off", ""},
        {"enable-transpose 1", "gettranspose", "transpose 300.0", ""},
        {"transmode freq", "gettransmode", "transmode freq", ""},
        {"transmode sideways", "gettransmode", "transmode freq", "invalid argument 'sideways' for transmode"},
        {"mintrans -6000", "getmintrans", "mintrans -4800.0", "argument mintrans too small (set to -4800.000000)"},
        {"maxtrans -5", "getmaxtrans", "maxtrans 0.0", "argument maxtrans too small (set to 0.000000)"},
        {"envpres yes", "getenvpres", "envpres on", ""},
        {"envpres perhaps", "getenvpres", "envpres on", "missing or invalid argument for envpres"},
        {"envtrans 200", "getenvtrans", "envtrans off", ""},
        {"envtrans on", "getenvtrans", "envtrans 200.0", ""},
        {"envscale 0.5", "getenvscale", "envscale off", ""},
        {"envscale enable", "getenvscale", "envscale 0.5 0.5", ""},
        {"envscale 2 x", "getenvscale", "envscale 2.0 0.5", ""},
        {"envscale x", "getenvscale", "envscale 2.0 0.5", "invalid argument for envscale"},
        {"envmode lpc", "getenvmode", "envmode lpc", ""},
        {"envmode cepstrum", "getenvmode", "envmode lpc", "invalid argument for envmode"},
        {"maxfreq 3.7", "getmaxfreq", "maxfreq 10.0", "argument maxfreq too small (set to 10.000000)"},
        {"lpcorder 5000", "getlpcorder", "lpcorder 1024", "argument lpcorder too big (set to 1024.000000)"},
        {"remix 0.5 0.25", "getremix", "remix off", ""},
        {"remix on", "getremix", "remix 0.5 0.25 1.0 0.0 0.1", ""},
        {"sinmode additive", "getsinmode", "sinmode additive", ""},
        {"sinmode granular", "getsinmode", "sinmode additive", "invalid argument 'granular' for sinusoids remix mode"},
        {"stretch 1000", "getstretch", "stretch 100.0", "argument stretch too big (set to 100.000000)"},
        {"speed 0", "getstretch", "stretch 100.0", ""},
        {"speed 4", "getstretch", "stretch 0.25", ""},
        {"stretch", "getstretch", "stretch 0.25", "missing or invalid argument for stretch"},
        {"channels 300", "getchannels", "channels 256", "argument channels too big (set to 256.000000)"},
        {"windowsize 10", "getwindowsize", "windowsize 64", "argument window size too small (set to 64.000000)"},
        {"oversamp 2", "getoversamp", "oversamp 3.0", "argument oversamp too small (set to 3.000000)"},
        {"transients 1", "gettransients", "transients on", ""},
        {"shapeinv true", "getshapeinv", "shapeinv on", ""},
        {"stereopres 0.4", "getstereopres", "stereopres off", ""},
        {"set 5", "getchannels", "channels 256", "missing or invalid argument for set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        box.send(c.message);
        box.send(c.query);
        EXPECT_THAT(info(box), ElementsAre(c.answer));
        std::vector<std::string> e = errors();
        // An empty error string means no lines are expected. gtest streams e.front() only when the
        // check fails, which happens only when e has at least one line.
        if (*c.error == '\0') {
            EXPECT_TRUE(e.empty()) << e.front();
        } else {
            EXPECT_THAT(e, ElementsAre(c.error));
        }
    }
}

TEST_F(MaxQvxTest, FftOverFirstExplainsTheNewMeaning)
{
    Box& box = create("quavix.play~ snd");
    // Drains what creation printed, so only the lines caused by "fftover 128" are counted.
    session->takeConsole();
    box.send("fftover 128");
    std::vector<maxhost::ConsoleLine> lines = session->takeConsole();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "note that the FFT size argument has been changed to a frequency oversampling factor = "
                             "log2(FFTsize/windowsize)");
    EXPECT_EQ(lines[1].text, "argument frequency oversampling too big (set to 3.000000)");
    box.send("getfftover");
    // 128 is cut to the same limit of 3 as the box argument, and the note comes before that limit
    // message.
    EXPECT_THAT(info(box), ElementsAre("fftover 3"));
}

TEST_F(MaxQvxTest, BoxAttributesSwitchTheirProcessingOn)
{
    Box& box = create("quavix.play~ snd 1 @transpose 300 @envscale 0.5 @remix 0.9 @envtrans 100");
    t_maxqvx* w = wrapper(box);
    // All four flags are on after the four box attributes. A number given to @envscale, @remix or
    // @envtrans counts as switching that processing on.
    EXPECT_EQ(w->flags & (maxqvx::kTranspose | maxqvx::kEnvScale | maxqvx::kRemix | maxqvx::kEnvPres),
              maxqvx::kTranspose | maxqvx::kEnvScale | maxqvx::kRemix | maxqvx::kEnvPres);
    Box& later = create("quavix.play~ snd 1 @enable-transpose 0");
    later.send("envscale 0.5");
    // "@enable-transpose 0" clears kTranspose. A later "envscale 0.5" message only stores the
    // value, so flags stay 0, unlike the @envscale attribute above.
    EXPECT_EQ(wrapper(later)->flags, 0);
}

TEST_F(MaxQvxTest, EnvelopeWarpListsAreCheckedAndCompletedAtHalfTheRate)
{
    rampBuffer(1, 100);
    Box& box = create("quavix.play~ snd");
    // Reads the envwarp attribute as doubles and frees the atom array that object_attr_getvalueof
    // allocated.
    auto points = [&] {
        long argc = 0;
        t_atom* argv = nullptr;
        object_attr_getvalueof(box.object(), gensym("envwarp"), &argc, &argv);
        std::vector<double> v;
        for (long i = 0; i < argc; ++i)
            v.push_back(atom_getfloat(argv + i));
        sysmem_freeptr(argv);
        return v;
    };
    box.send("envwarp 1000 1200");
    // With no sample rate yet, the list gets only the leading 0 0 pair and no closing half-rate
    // point.
    EXPECT_THAT(points(), ElementsAre(0, 0, 1000, 1200)); // no rate yet
    session->dspOn();
    box.send("envwarp 1000 1200 500 600");
    EXPECT_THAT(errors(), ElementsAre("envwarp argument list must have increasing source frequencies"));
    box.send("envwarp 1000 1200 500");
    EXPECT_THAT(errors(), ElementsAre("envwarp argument list must have even number of points"));
    box.send("envwarp 1000 -3");
    EXPECT_THAT(errors(), ElementsAre("envwarp argument list must be positive numbers"));
    EXPECT_THAT(points(), ElementsAre(0, 0, 1000, 1200));
    box.send("envwarp 1000 1200");
    // With DSP on, the half-rate pair (22050, 22050) is appended after the user's points.
    EXPECT_THAT(points(), ElementsAre(0, 0, 1000, 1200, 22050, 22050));
    EXPECT_TRUE(errors().empty());
    // Past half the rate a frequency is limited to it, with the message.
    box.send("envwarp 0 0 1000 30000");
    // 30000 is limited to 22050. The closing pair is still appended, because the last target is no
    // longer below half the rate.
    EXPECT_THAT(points(), ElementsAre(0, 0, 1000, 22050, 22050, 22050));
    EXPECT_THAT(errors(), ElementsAre("argument envwarp too big (set to 22050.000000)"));
}

TEST(WarpPointSet, TheHalfRatePointNeverMakesTheTargetsFall)
{
    struct Case {
        double src, dst;
        bool appended;
    };
    // In these five cases the half-rate point is added exactly when the last target is below
    // 22050, whatever the source: targets 1200, 1000 and 100 get it, and targets 30000 and 22050
    // do not.
    const Case cases[] = {
        {1000, 1200, true},   {30000, 1000, true}, // a falling source is allowed
        {1000, 30000, false}, {22050, 22050, false}, {22050, 100, true},
    };
    for (const Case& c : cases) {
        maxqvx::WarpPointSet s;
        s.count = 1;
        // The arrays hold two entries, so an appended point fits after the one given.
        s.src = std::make_unique<double[]>(2);
        s.dst = std::make_unique<double[]>(2);
        s.src[0] = c.src;
        s.dst[0] = c.dst;
        s.completeAxis(44100);
        EXPECT_EQ(s.count, c.appended ? 2 : 1) << c.src << " " << c.dst;
        if (s.count == 2) {
            EXPECT_EQ(s.src[1], 22050);
        }
    }
}

TEST_F(MaxQvxTest, ABoxEnvelopeWarpGetsTheRunsHalfRateWhenPushed)
{
    Box& box = create("quavix.play~ snd 1 @envwarp 1000 1200");
    t_maxqvx* w = wrapper(box);
    EXPECT_NE(w->flags & maxqvx::kEnvScale, 0);
    rampBuffer(1, 44100);
    // Sets a rate of 48000 before dspOn, so the closing point differs from the 22050 of a 44100
    // rate.
    session->configure([] {
        maxhost::Settings s;
        s.moduleFolders = {};
        s.sampleRate = 48000;
        return s;
    }());
    session->dspOn();
    maxqvx::WarpPointSet* pushed = nullptr;
    ASSERT_TRUE(w->rt->envwarp.changed());
    pushed = w->rt->envwarp.take();
    ASSERT_NE(pushed, nullptr);
    // Completing at the run's 48000 rate gives three points, (0,0), (1000,1200) and a half-rate
    // one with source 24000; the set then goes back through giveBack.
    pushed->completeAxis(w->rt->settings.rate);
    ASSERT_EQ(pushed->count, 3);
    EXPECT_EQ(pushed->src[2], 24000);
    w->rt->envwarp.giveBack(pushed);
}

TEST_F(MaxQvxTest, ResetActsOnTheNextBlock)
{
    Box& box = create("quavix.play~ snd");
    rampBuffer(1, 44100);
    run.install();
    session->dspOn();
    box.send("start");
    session->runBlocks(1);
    box.send("reset");
    // "reset" only raises the request; the next processed block clears it back to 0.
    EXPECT_EQ(wrapper(box)->rt->resetRequested.load(), 1);
    session->runBlocks(1);
    EXPECT_EQ(wrapper(box)->rt->resetRequested.load(), 0);
}

// A run that failed while processing is made again by the next "play",
// "start" or DSP start (or a structural change), with the attributes it had;
// until then the object is silent, and the failure names the call that
// failed when the library gave no text.
TEST_F(MaxQvxTest, AFailedRunIsMadeAgainByPlayStartOrDspStart)
{
    struct Case {
        const char* recovery; // a message, or "dsp" for DSP off and on
        bool reinitialized;
    } const cases[] = {{"play", true}, {"start", true}, {"dsp", false}, {"oversamp 8", true}};
    rampBuffer(1, 44100 * 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recovery);
        Box& box = create("quavix.play~ snd @transpose 300 @windowsize 512");
        run.install();
        session->dspOn();
        box.send("play");
        session->runBlocks(2);
        // FakeRun::current() is the run installed above. Setting fail makes the next blocks fail,
        // and since no text is given the message names qvx_getOBufSize.
        FakeRun::current().fail = true;
        session->runBlocks(2);
        EXPECT_THAT(errors(), ElementsAre("perform: qvx_getOBufSize failed without a message"));
        EXPECT_EQ(wrapper(box)->rt->state.load(), maxqvx::kFailed);
        FakeRun::current().fail = false;
        // Clearing fail alone does not bring the object back: its state stays kFailed and these
        // blocks output only zeros.
        session->runBlocks(2);
        for (double v : box.signal(0))
            EXPECT_EQ(v, 0.0);
        if (std::string(c.recovery) == "dsp") {
            session->dspOff();
            session->dspOn();
        } else {
            box.send(c.recovery);
        }
        session->runBlocks(2);
        EXPECT_EQ(wrapper(box)->rt->state.load(), maxqvx::kReady);
        EXPECT_EQ(info(box), c.reinitialized ? std::vector<std::string> {"reinitialized"} : std::vector<std::string> {});
        // The window size 512 and transpose 300 from the box attributes carry over into the remade
        // run.
        EXPECT_EQ(qvx_getWindowSize(wrapper(box)->rt->handle.load(), 0), 512);
        EXPECT_EQ(wrapper(box)->rt->transpose.load(), 300);
        box.send("gettranspose");
        EXPECT_THAT(info(box), ElementsAre("transpose 300.0"));
        session->runBlocks(40);
        // After 40 more blocks the last output sample is non-zero, so playback has resumed.
        EXPECT_NE(box.signal(0).back(), 0.0);
        EXPECT_TRUE(errors().empty());
        session->dspOff();
        session->free(box);
    }
}

// A run that takes the most input a block can need without giving a block
// of output has stopped: the block fails, naming what the run gave.
TEST_F(MaxQvxTest, ARunThatStopsGivingOutputFailsTheBlockWithWhatItGave)
{
    rampBuffer(1, 44100 * 10);
    Box& box = create("quavix.play~ snd");
    // The installed run takes input but gives no output, so the first block fails.
    run.stalled = true;
    run.install();
    session->dspOn();
    box.send("play");
    session->runBlocks(1);
    session->idle();
    std::vector<std::string> const lines = errors();
    ASSERT_EQ(lines.size(), 1u);
    // 64 frames is one block; ChannelsSetLaterNeverReachTheRunOrTheOutlets counts 40 blocks as 40
    // × 64 samples.
    EXPECT_THAT(lines[0], testing::MatchesRegex("perform: the run gave 0 of 64 frames after [0-9]+ frames of input"));
    EXPECT_EQ(wrapper(box)->rt->state.load(), maxqvx::kFailed);
}

TEST_F(MaxQvxTest, ARemakeWaitsWhileTheAudioThreadHoldsTheRun)
{
    Box& box = create("quavix.play~ snd");
    session->dspOn();
    t_maxqvx* w = wrapper(box);
    // Holding the handle stands for the audio thread using the run.
    QVX_handleS* held = maxqvx_dsp_get_handle(w);
    ASSERT_NE(held, nullptr);
    box.send("windowsize 512");
    // Once a remake is due, no handle is handed out, though the old one stays held.
    EXPECT_EQ(maxqvx_dsp_get_handle(w), nullptr); // no run while one is due
    session->idle();
    // While the handle is held, idle neither remakes the run nor replaces the stored handle.
    EXPECT_TRUE(info(box).empty());
    EXPECT_EQ(w->rt->handle.load(), held);
    maxqvx_dsp_release_handle(w);
    session->idle();
    // Once the handle is released, the next idle makes the run with window 512 and prints
    // "reinitialized".
    EXPECT_THAT(info(box), ElementsAre("reinitialized"));
    EXPECT_EQ(qvx_getWindowSize(w->rt->handle.load(), 0), 512);
}

TEST_F(MaxQvxTest, ADspStartKeepsAStructuralChangeThatIsStillDue)
{
    Box& box = create("quavix.play~ snd");
    session->dspOn();
    box.send("windowsize 2048");
    session->dspOn(); // same rate and vector size
    // A second dspOn with the same rate and vector size keeps the due remake, and idle then
    // performs it.
    EXPECT_EQ(wrapper(box)->rt->state.load(), maxqvx::kNeedsRecreation);
    session->idle();
    EXPECT_THAT(info(box), ElementsAre("reinitialized"));
    EXPECT_EQ(qvx_getWindowSize(wrapper(box)->rt->handle.load(), 0), 2048);
    session->dspOn();
    // Once the remake is done, another dspOn leaves the state at kReady and idle prints nothing.
    EXPECT_EQ(wrapper(box)->rt->state.load(), maxqvx::kReady);
    session->idle();
    EXPECT_TRUE(info(box).empty());
}

TEST_F(MaxQvxTest, ChannelsSetLaterNeverReachTheRunOrTheOutlets)
{
    Box& box = create("quavix.play~ snd 2");
    // The channel count from the box argument, 2, fixes the outlets at three.
    EXPECT_EQ(box.outletCount(), 3);
    rampBuffer(2, 44100);
    box.send("channels 6");
    box.send("windowsize 512");
    run.channels = 2;
    run.install();
    session->dspOn();
    box.send("start");
    session->runBlocks(40);
    box.send("getchannels");
    EXPECT_THAT(info(box), ElementsAre("channels 6"));
    // "channels 6" is answered back, but the run remade by "windowsize 512" still has the 2
    // channels given at creation.
    EXPECT_EQ(wrapper(box)->run_channels, 2);
    EXPECT_EQ(box.signal(1).size(), 40u * 64u);
    EXPECT_EQ(box.signal(1)[1024 + 5], value(5, 1));
}

TEST_F(MaxQvxTest, AMissingBufferIsReportedAtDspStart)
{
    create("quavix.play~");
    create("quavix.play~ nothing");
    session->dspOn();
    // Both boxes report at dspOn, in creation order: a box with no name prints "no buffer~", and
    // an unknown name is quoted.
    EXPECT_THAT(errors(), ElementsAre("no buffer~", "cannot find buffer~ named \"nothing\""));
}

} // namespace

} // namespace maxqvxtest
