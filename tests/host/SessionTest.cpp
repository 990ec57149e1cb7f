// The harness driving the probe module through the host API.

#include "HostFixtures.h"

#include "maxhost/HostError.h"

#include "ext.h"
#include "z_dsp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lo/lo.h>

#include <thread>

using namespace maxhost;
using hosttest::dumped;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// Each test gets a fresh Session with the probe settings. probe() creates a box from its text in
// that session and returns a reference to it.
class ProbeSession : public testing::Test {
protected:
    Box& probe(std::string_view text = "hostprobe~") { return session->create(text); }

    std::unique_ptr<Session> session = std::make_unique<Session>(hosttest::probeSettings());
};

TEST_F(ProbeSession, ModuleEntryPointRunsOnceForManyObjects)
{
    probe();
    auto registered = [&] {
        std::string text = session->consoleText();
        size_t count = 0;
        // Each search starts one past the last match, so every "registered" line is counted once.
        for (size_t at = text.find("hostprobe~ registered"); at != std::string::npos; at = text.find("hostprobe~ registered", at + 1))
            ++count;
        return count;
    };
    // The first creation may show zero or one registration. The check is that a second object adds
    // none.
    size_t once = registered();
    EXPECT_LE(once, 1u);
    probe();
    EXPECT_EQ(registered(), once);
}

// A class named in advance is registered as the session opens, before any
// box asks for it; one that cannot be loaded is reported by create() as usual.
TEST(SessionPreload, ClassesNamedInAdvanceRegisterAsTheSessionOpens)
{
    Settings settings = hosttest::probeSettings();
    // The unloadable name comes first, and the session still opens and registers hostprobe~ after
    // it.
    settings.preloadClasses = {"nosuch~", "hostprobe~"};
    Session session(settings);
    EXPECT_THAT(session.consoleText(), HasSubstr("hostprobe~ registered"));
    EXPECT_NO_THROW(session.create("hostprobe~"));
    try {
        session.create("nosuch~");
        ADD_FAILURE() << "nosuch~ was created";
    } catch (const HostError& e) {
        EXPECT_THAT(e.what(), HasSubstr("no object named \"nosuch~\""));
    }
}

TEST_F(ProbeSession, BadBoxTextsAreClearErrors)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"nosuch~", "no object named \"nosuch~\""},
        {"../probe/hostprobe~", "no object named"},
        {"", "empty box text"},
        {"   ", "empty box text"},
        {"\"hostprobe~", "unterminated quote"},
        {"5 hostprobe~", "must begin with a class name"},
        {"hostprobe~ @label refuse", "could not create"},
    };
    for (const auto& c : cases) {
        try {
            probe(c.text);
            ADD_FAILURE() << c.text << " was created";
        } catch (const HostError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.text;
        }
    }
    // The refusal's own error comes with the harness's.
    EXPECT_THAT(session->consoleText(), HasSubstr("hostprobe~: error: refused"));
}

TEST_F(ProbeSession, MessagesReachTheMethodOfTheirDeclaredTypes)
{
    Box& p = probe();
    // "typed 3.9 2 bar" shows arguments converted to their declared types: 3.9 becomes 3, and 2
    // becomes 2.0. "defaults" without arguments gets 0 and an empty symbol. "1 2" arrives as a
    // list. "typed foo" fails its types and adds no dump, so ten messages give nine dumps after
    // "gainset 3".
    for (const char* message : {"5", "2.5", "typed 3 1.5 foo", "typed 3.9 2 bar", "defaults", "defaults 4 x", "hello 1 two",
                                "1 2", "notify", "typed foo"})
        p.send(message);
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "gotint 5", "gotfloat 2.5", "typed 3 1.5 foo", "typed 3 2.0 bar", "defaults 0 \"\"",
                                       "defaults 4 x", "anything hello 1 two", "anything list 1 2", "anything notify"));
    EXPECT_THAT(session->consoleText(), HasSubstr("hostprobe~: error: bad arguments for message \"typed\""));
    // An unterminated quote and an empty message are rejected by the harness before reaching the
    // object.
    EXPECT_THROW(p.send("\"open"), HostError);
    EXPECT_THROW(p.send(""), HostError);
}

TEST_F(ProbeSession, OutletsAreNumberedFromTheLeftNewestFirst)
{
    Box& p = probe();
    ASSERT_EQ(p.outletCount(), 4);
    EXPECT_EQ(p.outletType(0), "signal");
    EXPECT_EQ(p.outletType(1), "signal");
    EXPECT_EQ(p.outletType(2), "long");
    EXPECT_EQ(p.outletType(3), "");
    p.send("outlets");
    p.send("bang");
    EXPECT_THAT(p.messagesAt(2), ElementsAre("7", "bang"));
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "right"));
    EXPECT_THROW(p.outletType(4), HostError);
}

TEST_F(ProbeSession, AttributesComeFromTheBoxDictionaryThroughClipAndSetter)
{
    // The gain of 20 is clipped to 10 before the setter sees it. The key list also holds label and
    // chans, which were not typed.
    Box& p = probe("hostprobe~ @gain 20 @level 0.25 @perform 0");
    p.send("boxkeys");
    p.send("getgain");
    p.send("getlevel");
    p.send("getchans");
    EXPECT_THAT(dumped(p), ElementsAre("gainset 10", "boxkeys gain level label chans perform", "gain 10", "level 0.25", "chans 2"));
}

TEST_F(ProbeSession, AttributesSetByMessageFollowTheirFlags)
{
    Box& p = probe();
    // A gain of -4 clips to 0 and 7.9 truncates to 7. Label cannot be set by a message. The late
    // setter is deferred, so getlate still reads 0 until the session idles.
    for (const char* message : {"gain -4", "gain 7.9", "label foo", "values 1 2 3", "getvalues", "late 1", "getlate"})
        p.send(message);
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "gainset 0", "gainset 7", "values 1.0 2.0 3.0", "late 0"));
    EXPECT_THAT(session->consoleText(), HasSubstr("attribute \"label\" cannot be set by a message"));
    session->idle(); // the deferred-low setter
    p.send("getlate");
    p.send("attrs");
    EXPECT_THAT(dumped(p), testing::Contains("late 1"));
    EXPECT_EQ(dumped(p).back(), "attrs gain level label mc chans perform values late");
}

TEST_F(ProbeSession, AttributesCarryTheirOwnAttributes)
{
    Box& p = probe();
    // An unknown attribute-of-attribute gives "attrattr" with no value rather than an error.
    for (const char* message : {"attrattr gain label", "attrattr gain order", "attrattr gain default", "attrattr perform style",
                                "attrattr perform enumvals", "attrattr gain nosuch"})
        p.send(message);
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "attrattr \"Gain Of The Probe\"", "attrattr 1", "attrattr 3",
                                       "attrattr enumindex", "attrattr off on qelem", "attrattr"));
}

TEST_F(ProbeSession, ConsoleLinesNameTheirObjectAndKind)
{
    probe().send("console");
    std::vector<ConsoleLine> lines = session->console();
    std::vector<std::string> texts;
    // The registration line is filtered out because it may or may not be present, depending on
    // whether registration happened in this session.
    for (const ConsoleLine& line : lines)
        if (line.line() != "hostprobe~ registered")
            texts.push_back(line.line());
    // Lines posted for the object carry the "hostprobe~: " prefix and their kind, and a plain post
    // has neither; "hello " keeps its trailing space.
    EXPECT_THAT(texts, ElementsAre("plain 1", "error: plain error", "hostprobe~: hello ", "hostprobe~: warning: careful",
                                   "hostprobe~: error: bad thing", "hostprobe~: bug: odd"));
    EXPECT_EQ(lines.back().kind, ConsoleLine::Kind::Bug);
    EXPECT_EQ(lines.back().thread, ThreadRole::Main);
}

TEST_F(ProbeSession, DictionariesKeepInsertionOrderAndReplaceInPlace)
{
    Box& p = probe();
    // Key a is written twice, and the second value replaces the first in place, so the key order
    // stays z a m.
    p.send("dict z 1 a 2 m 3 a 4");
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "keys z a m"));
}

TEST_F(ProbeSession, DeferMediumRunsAtOnceOnTheMainThreadAndDeferLowWaits)
{
    Box& p = probe();
    p.send("defer");
    // The medium deferral runs at once, before "deferdone", because the send is on the main
    // thread; the low one waits for idle().
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "deferred medium 1 42", "deferdone"));
    session->idle();
    EXPECT_EQ(dumped(p).back(), "deferred low 1");
}

TEST_F(ProbeSession, DeferralsFromOtherThreadsAreQueuedForTheMainThread)
{
    Box& p = probe();
    p.send("fromthread");
    std::thread([&] { p.send("defer"); }).join();
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "threaddone", "deferdone"));
    session->idle();
    // Both deferrals made off the main thread are queued, and none runs until idle().
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "threaddone", "deferdone", "deferred medium 1", "deferred defer 1",
                                       "deferred low 1", "deferred medium 1 42"));
}

TEST_F(ProbeSession, QueueElementSetManyTimesRunsOnceOnTheMainThread)
{
    Box& p = probe();
    p.send("qelem 2");
    session->idle();
    std::thread([&] { p.send("qelem 3"); }).join();
    session->idle();
    p.send("qelemunset");
    session->idle();
    // Repeated sets run once per idle, and setting from another thread also runs once. qelemunset
    // cancels the third run, so only two runs appear.
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "qelem 1 1", "qelem 2 1"));
}

TEST_F(ProbeSession, ClocksAndScheduledCallsRunOnTheSchedulerWhenDue)
{
    Box& p = probe();
    p.send("clock 10");
    p.send("schedule 3");
    // After 5 ms the call scheduled at 3 ms has run on the scheduler thread, but the 10 ms clock
    // has not.
    session->runFor(5);
    ASSERT_EQ(dumped(p).size(), 2u);
    EXPECT_THAT(dumped(p)[1], StartsWith("scheduled main "));
    EXPECT_EQ(p.eventsAt(3)[1].thread, ThreadRole::Scheduler);
    session->runFor(6);
    ASSERT_EQ(dumped(p).size(), 3u);
    const OutletEvent clock = p.eventsAt(3)[2];
    EXPECT_EQ(clock.text().substr(0, 6), "clock ");
    EXPECT_GE(atom_getfloat(&clock.atoms[0]), 10.0);
    // The clock fires at block granularity: a 64-sample block at 44100 Hz is about 1.45 ms, so the
    // time falls in [10, 11.45).
    EXPECT_LT(atom_getfloat(&clock.atoms[0]), 10.0 + 64 * 1000.0 / 44100);
    EXPECT_EQ(atom_getlong(&clock.atoms[1]), 1);

    p.send("clock 5");
    // Unsetting the clock cancels the pending 5 ms tick, and nothing is added in the next 10 ms.
    p.send("clockunset");
    session->runFor(10);
    EXPECT_EQ(dumped(p).size(), 3u);
}

TEST_F(ProbeSession, DspCallsDsp64WithConnectionCountsAndRunsThePerformRoutine)
{
    Box& p = probe("hostprobe~ @level 0.25");
    EXPECT_EQ(sys_getdspstate(), 0);
    session->dspOn();
    EXPECT_EQ(sys_getdspstate(), 1);
    EXPECT_EQ(dumped(p).back(), "dsp64 44100.0 64 0 1 1 0");
    session->runBlocks(3);
    // Three 64-sample blocks give 192 samples. Outlet 0 carries the level and outlet 1 twice it.
    ASSERT_EQ(p.signal(0).size(), 192u);
    EXPECT_EQ(p.signal(0)[100], 0.25);
    EXPECT_EQ(p.signal(1)[191], 0.5);

    // Connecting changes the counts dsp64 reports the next time DSP is turned on.
    p.connectInlet(0, 3);
    p.connectOutlet(1, false);
    session->dspOn();
    EXPECT_EQ(dumped(p).back(), "dsp64 44100.0 64 1 1 0 3");
    session->dspOff();
    EXPECT_EQ(sys_getdspstate(), 0);
    // With DSP off, running blocks adds no samples.
    session->runBlocks(2);
    EXPECT_EQ(p.signal(0).size(), 192u);
}

TEST(DspSettings, SampleRateAndVectorSizeReachTheObject)
{
    Settings settings = hosttest::probeSettings();
    settings.sampleRate = 48000;
    settings.vectorSize = 32;
    Session session(settings);
    Box& p = session.create("hostprobe~");
    EXPECT_EQ(sys_getsr(), 48000);
    EXPECT_EQ(sys_getblksize(), 32);
    session.dspOn();
    // One millisecond at 48000 Hz is 48 samples, and blocks are whole. Two 32-sample blocks run,
    // giving 64 frames.
    session.runFor(1);
    EXPECT_EQ(dumped(p).back(), "dsp64 48000.0 32 0 1 1 0");
    EXPECT_EQ(p.signal(0).size(), 64u);
    EXPECT_EQ(session.frames(), 64);
}

// In real time the blocks stop before an error of the signal sink leaves the
// run, as a full disk under maxrun -o makes one: the next run starts where
// they stopped and runs the blocks it asks for.
TEST(RealtimeSession, BlocksStopBeforeAnErrorOfTheSignalSinkLeaves)
{
    Settings settings = hosttest::probeSettings();
    settings.realtime = true;
    Session session(settings);
    session.create("hostprobe~ @level 0.25");
    bool full = true;
    // The sink throws while full is set, so a long run stops with the error. frames() then records
    // where the run stopped.
    session.setSignalSink([&](const Box&, const std::vector<Session::SignalChannel>&, int) {
        if (full)
            throw HostError("the disk is full");
    });
    session.dspOn();
    EXPECT_THROW(session.runBlocks(1000), HostError);
    std::int64_t const stopped = session.frames();
    full = false;
    // Once the sink stops throwing, the run resumes from the stopped frame and delivers exactly
    // the blocks asked for.
    EXPECT_EQ(session.runBlocks(3), 3);
    EXPECT_EQ(session.frames(), stopped + 3 * 64);
}

TEST_F(ProbeSession, MultichannelOutletIsAsWideAsTheObjectSays)
{
    // With mc on, the object reports three outlets, and outlet 0 carries three channels, where
    // channel 2 holds 1.5.
    Box& p = probe("hostprobe~ @mc 1 @chans 3");
    ASSERT_EQ(p.outletCount(), 3);
    EXPECT_EQ(p.outletType(0), "multichannelsignal");
    p.connectInlet(0, 5);
    session->dspOn();
    EXPECT_EQ(dumped(p).back(), "dsp64 44100.0 64 1 1 5");
    session->runBlocks(1);
    ASSERT_EQ(p.signalChannels(0), 3);
    EXPECT_EQ(p.signal(0, 2)[0], 1.5);
    p.send("mc 0");
    EXPECT_THAT(session->consoleText(), HasSubstr("attribute \"mc\" cannot be set by a message"));
}

TEST_F(ProbeSession, ObjectsCreatedWhileDspRunsJoinTheChain)
{
    probe();
    session->dspOn();
    // This box is created after DSP is on, yet it produces a block of its level without dspOn()
    // being called again.
    Box& late = probe("hostprobe~ @level 2");
    session->runBlocks(1);
    EXPECT_EQ(late.signal(0).size(), 64u);
    EXPECT_EQ(late.signal(0)[0], 2.0);
}

TEST_F(ProbeSession, AudioThreadReportsAreRecordedInOrderWithTheirThread)
{
    Box& p = probe("hostprobe~ @perform 1");
    session->dspOn();
    session->runBlocks(2);
    // With perform 1 the perform routine sends a count from the audio thread once per block, and
    // each one arrives in order.
    std::vector<OutletEvent> counts = p.eventsAt(2);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].text(), "1");
    EXPECT_EQ(counts[0].thread, ThreadRole::Audio);
    std::vector<std::string> reports = dumped(p);
    reports.erase(reports.begin(), reports.begin() + 2); // the setter and dsp64
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_THAT(reports[0], StartsWith("scheduled audio "));
    EXPECT_EQ(reports[1], "deferred audio 1 1");
    EXPECT_THAT(reports[2], testing::EndsWith(" 1 2"));
    EXPECT_EQ(reports[3], "deferred audio 1 2");
}

// Offline, the blocks stop after each one that queued work for the main
// thread, except, where the session lets reports wait, work that only sends
// reports: then the element runs once, after the last block.
TEST(OfflineReports, BlocksRunOnPastElementsMarkedAsReportsOnlyWhereTheSessionLetsThemWait)
{
    // Each case gives the tail of qelem runs expected on outlet 3 after three blocks. Only a
    // marked element in a session that lets reports wait collapses to one run.
    const struct {
        bool mayWait;
        bool marked;
        std::vector<std::string> runs;
    } cases[] = {
        {true, true, {"qelem 1 1"}},
        {true, false, {"qelem 1 1", "qelem 2 1", "qelem 3 1"}},
        {false, true, {"qelem 1 1", "qelem 2 1", "qelem 3 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "may wait " << c.mayWait << ", marked " << c.marked);
        Settings settings = hosttest::probeSettings();
        settings.reportsMayWait = c.mayWait;
        Session session(settings);
        Box& p = session.create("hostprobe~ @perform 2");
        if (c.marked)
            p.send("reportsonly");
        session.dspOn();
        dumped(p);
        session.runBlocks(3);
        std::vector<OutletEvent> const runs = p.eventsAt(3);
        std::vector<std::string> texts;
        // Compares only the last runs, the count given by the case, so earlier events do not
        // matter.
        for (size_t i = runs.size() - c.runs.size(); i < runs.size(); ++i)
            texts.push_back(runs[i].text());
        EXPECT_EQ(texts, c.runs);
        // The last run happens at the end of the third block: 3 × 64 samples at 44100 Hz is about
        // 4.354 ms.
        EXPECT_DOUBLE_EQ(runs.back().time, 3 * 64 * 1000.0 / settings.sampleRate);
    }
}

TEST_F(ProbeSession, BufferReferencesFollowTheNamedBufferAndAreNotified)
{
    Box& p = probe();
    p.send("buffer snd");
    // Setting the buffer after the reference exists sends a binding and then a modified
    // notification to the object.
    session->setBuffer("snd", 2, 22050, {1, 2, 3, 4, 5, 6});
    p.send("bufferinfo");
    session->dspOn();
    session->runBlocks(1); // the perform routine locks and unlocks the samples
    // Freeing the buffer sends an unbinding notification, and the reference then reports no
    // buffer.
    session->freeBuffer("snd");
    p.send("bufferinfo");
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "buffer 0", "notify globalsymbol_binding snd", "notify buffer_modified snd",
                                       "bufferinfo 2 3 21.0 22050.0", "dsp64 44100.0 64 0 1 1 0",
                                       "notify globalsymbol_unbinding snd", "bufferinfo none"));
    session->createBuffer("snd", 1, 4, 44100);
    p.send("buffer snd");
    EXPECT_EQ(dumped(p).back(), "buffer 1");
}

TEST_F(ProbeSession, SearchPathFindsFilesInItsFoldersAndTheirSubfolders)
{
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir / "a" / "deeper" / "take.2");
    testing_support::writeFile(dir / "a" / "x.txt", "x");
    testing_support::writeFile(dir / "a" / "deeper" / "take.2" / "song", "RIFF....WAVEfmt ");
    testing_support::writeFile(dir / "b.bin", "b");
    Settings settings = hosttest::probeSettings();
    settings.searchPath = {dir / "a"};
    session->configure(settings);
    Box& p = probe();
    std::string a = (dir / "a").string();
    for (const std::string& name : std::vector<std::string> {"x.txt", "song", "take.2/song", "b.bin", (dir / "b.bin").string(), "missing.txt"})
        p.send("locate \"" + name + "\"");
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "located " + a + "/x.txt TEXT", "located " + a + "/deeper/take.2/song WAVE",
                                       "located " + a + "/deeper/take.2/song WAVE", "notfound b.bin",
                                       "located " + dir.path().string() + "/b.bin ????", "notfound missing.txt"));
}

TEST_F(ProbeSession, DialogsAnswerFromTheScriptAndCancel)
{
    testing_support::TempDir dir;
    testing_support::writeFile(dir / "chosen.wav", "");
    Box& p = probe();
    // Answers are used in order: the first open gets the file, the second the cancel, and the
    // third, with nothing left, is also cancelled.
    session->answerDialog(dir / "chosen.wav");
    session->cancelDialog();
    p.send("opendialog");
    p.send("opendialog");
    p.send("opendialog"); // no answer left
    session->answerDialog(dir / "new" / "preset.txt"); // need not exist
    p.send("savedialog");
    std::string folder = dir.path().string();
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "chosen " + folder + "/chosen.wav", "cancelled", "cancelled",
                                       "saveas " + folder + "/new/preset.txt"));
    std::vector<DialogRecord> shown = session->dialogs();
    // All four dialogs are recorded, including the one that found no answer.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].types, (std::vector<t_fourcc> {0x57415645, 0x41494646})); // WAVE, AIFF
    EXPECT_EQ(shown[0].answer, folder + "/chosen.wav");
    EXPECT_EQ(shown[1].answer, "");
    EXPECT_EQ(shown[3].kind, DialogRecord::Kind::SaveAs);
    EXPECT_EQ(shown[3].suggestedName, "file.txt");
}

TEST_F(ProbeSession, SysfileCallsReadThroughPathIdentifiers)
{
    testing_support::TempDir dir;
    testing_support::writeFile(dir / "f.bin", "abcdXYZ!wxyz");
    Settings settings = hosttest::probeSettings();
    settings.searchPath = {dir.path()};
    session->configure(settings);
    Box& p = probe();
    p.send("readfile f.bin");
    p.send("readfile nothere.bin");
    // 12 is the file's length, and a name missing from the search path gives "readerror".
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "read abcd wxyz 12 1", "readerror"));
}

TEST_F(ProbeSession, SndfileInfoReadsSoxFilesWithTheirMarkers)
{
    testing_support::TempDir dir;
    hosttest::soxSine(dir / "a.aif", 22050, 2);
    hosttest::soxSine(dir / "b.aifc", 48000, 1, "-e signed-integer");
    // Two markers are inserted into the AIFC file, so its count is 2. Frame counts are a tenth of
    // each file's rate. The WAV file gives "sndinfoerror".
    hosttest::insertChunk(dir / "b.aifc", hosttest::markerChunk({{1, 0, "start"}, {2, 2400, "mid"}}));
    hosttest::soxSine(dir / "c.wav", 44100, 1);
    Settings settings = hosttest::probeSettings();
    settings.searchPath = {dir.path()};
    session->configure(settings);
    Box& p = probe();
    for (const char* name : {"sndinfo a.aif", "sndinfo b.aifc", "sndinfo c.wav"})
        p.send(name);
    EXPECT_THAT(dumped(p), ElementsAre("gainset 3", "sndinfo 22050 2 2205 0", "sndinfo 48000 1 4800 2", "sndinfoerror"));
}

TEST_F(ProbeSession, FullPacketRoundTripsThroughTheObject)
{
    Box& p = probe();
    lo_message m = lo_message_new();
    lo_message_add_int32(m, 3);
    lo_message_add_float(m, 0.5f);
    lo_message_add_string(m, "left");
    size_t size = 0;
    void* bytes = lo_message_serialise(m, "/gain", nullptr, &size);
    // The serialised bytes are copied before freeing, so the packet outlives liblo's buffer.
    std::vector<unsigned char> packet(static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + size);
    free(bytes);
    lo_message_free(m);
    p.sendFullPacket(packet);
    EXPECT_EQ(dumped(p).back(), "FullPacket /gain 3 0.5 left");
}

TEST_F(ProbeSession, FreeingAnObjectDropsWhatWasQueuedForIt)
{
    Box& p = probe("hostprobe~ @perform 1");
    session->dspOn();
    session->runBlocks(1);
    std::thread([&] { p.send("defer"); }).join();
    p.send("clock 1");
    p.send("schedule 1");
    // The object is freed while a deferral, a clock and a scheduled call are still pending for it.
    session->free(p);
    session->runFor(5);
    Box& other = probe();
    // A new probe sees only its own creation and dsp64, so none of the dropped work reaches it.
    EXPECT_THAT(dumped(other), ElementsAre("gainset 3", StartsWith("dsp64")));
}

TEST_F(ProbeSession, AssistTextComesFromTheObject)
{
    Box& p = probe();
    EXPECT_EQ(p.assist(2, 3), "outlet 3");
}

} // namespace
