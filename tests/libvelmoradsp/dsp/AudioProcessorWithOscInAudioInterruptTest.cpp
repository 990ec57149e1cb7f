/*
 * Tests AudioProcessorWithOscInAudioInterrupt, which takes OSC messages from the host either at
 * once or queued for the audio thread. It routes its /dsp and /verbose messages after the
 * subclass's own. ProcessOsc with its last argument true queues a message or bundle and returns
 * true. The next Perform runs the queue in order before deciding whether to process, so queued
 * changes already affect that block. A message run at once first runs whatever the queue still
 * holds. State bundles, documentation and status list the subclass's part first, and a restored
 * state is applied differently from the same bundle received as plain messages.
 */
#include "AllocationCounter.h"
#include "OscTestProcessor.h"
#include "OscTestSupport.h"
#include "ThrownMessage.h"
#include "LogCapture.h"

#include "dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include <gtest/gtest.h>

using dsp_testing::Console;
using dsp_testing::HostBlock;
using kvx::MessageFlag;
using kvx::OscBundle;
using kvx::OscMessage;
using Processor = dsp_testing::OscTestProcessor;
using Lines = std::vector<std::string>;
using Seconds = kvx::AudioProcessorWithAutoMute::Seconds;

namespace {

// Builds a message from an address and appends each argument in order with a fold expression, so
// the C++ type of each argument picks its OSC type.
template <typename... Arguments>
OscMessage message(char const* address, Arguments... arguments)
{
    OscMessage m{kvx::OscAddressPattern(address)};
    (m.Add(arguments), ...);
    return m;
}

// Runs one 16-frame block with no inputs, which is when the queue is drained.
void performBlock(Processor& p)
{
    HostBlock out(p.GetNumOutputs(), 16, true);
    p.Perform(out.data(), p.GetNumOutputs(), nullptr, 0, 16);
}

// Each message's text form and its type tags, which the text alone does not show.
Lines lines(OscBundle const& bundle)
{
    Lines result;
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        OscMessage const& m = *bundle[i].GetMessage();
        // The text, then " ," and one type tag character per argument, e.g. "/log 7 ,h".
        std::string text = m.ToString().ToStdString() + " ,";
        for (unsigned long a = 0; a < m.GetNumArguments(); ++a)
            text += m[a].GetType();
        result.push_back(text);
    }
    return result;
}

class CountingListener : public kvx::AudioProcessorBase::LatencyListener {
public:
    void LatencyChanged(kvx::AudioProcessorBase const&) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(AudioProcessorWithOscInAudioInterrupt, QueuedMessagesRunAtTheNextBlockInOrder)
{
    Processor p(0, 3);
    OscBundle bundle;
    bundle.Add(message("/log", 2));
    bundle.Add(message("/log", 3));
    EXPECT_TRUE(p.ProcessOsc(message("/log", 1), MessageFlag::normal, true));
    // Queued results are not reported back: the caller has its true already.
    EXPECT_TRUE(p.ProcessOsc(message("/nothing"), MessageFlag::normal, true));
    EXPECT_TRUE(p.ProcessOsc(bundle, MessageFlag::normal, true));
    EXPECT_TRUE(p.log.empty());

    Console console(p);
    performBlock(p);
    EXPECT_EQ(p.log, (std::vector<int>{1, 2, 3}));
    // /nothing failed inside the block, so its reason goes to the console rather than back to the
    // caller.
    EXPECT_EQ(console.texts(), (Lines{"when processing \"/nothing\". Reason: unsupported message ?"}));
    // The queue was emptied, so a second block replays nothing.
    performBlock(p);
    EXPECT_EQ(p.log.size(), 3u);
}

TEST(AudioProcessorWithOscInAudioInterrupt, QueuedUnmuteTakesEffectInTheBlockThatRunsIt)
{
    Processor p(0, 3);
    // Mute is applied at once, before any block.
    p.ProcessOsc(message("/dsp/mute", 1), MessageFlag::normal, false);
    p.ProcessOsc(message("/log", 1), MessageFlag::normal, true);
    performBlock(p);
    // Muted: no processing, but the queue still ran.
    EXPECT_EQ(p.numProcessed, 0);
    EXPECT_EQ(p.log, (std::vector<int>{1}));
    p.ProcessOsc(message("/dsp/mute", 0), MessageFlag::normal, true);
    performBlock(p);
    EXPECT_EQ(p.numProcessed, 1);
}

TEST(AudioProcessorWithOscInAudioInterrupt, StableBlocksWithAnEmptyQueueAllocateNothing)
{
    Processor p(1, 3);
    p.SetAutoMuteThreshold(Seconds(1.0));
    HostBlock in(1, 64, true, 0.0);
    HostBlock out(3, 64, false);
    p.Perform(out.data(), 3, in.constData(), 1, 64);
    testing_support::AllocationCounter allocations;
    // 2000 × 64 = 128000 frames pass the 44100-frame attack, so the switch to inactive also
    // happens inside the counted loop.
    for (int block = 0; block < 2000; ++block)
        p.Perform(out.data(), 3, in.constData(), 1, 64);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_FALSE(p.isInletActive(0));
}

TEST(AudioProcessorWithOscInAudioInterrupt, AMessageRunAtOnceFollowsWhatWasQueuedBefore)
{
    Processor p(0, 3);
    p.ProcessOsc(message("/log", 1), MessageFlag::normal, true);
    p.ProcessOsc(OscBundle(message("/log", 2)), MessageFlag::normal, true);
    // DSP stopped before a block took them: they run first, then the new one.
    EXPECT_TRUE(p.ProcessOsc(message("/log", 3), MessageFlag::normal, false));
    p.ProcessOsc(message("/log", 4), MessageFlag::normal, true);
    // A bundle run at once also runs the queued /log 4 first.
    EXPECT_TRUE(p.ProcessOsc(OscBundle(message("/log", 5)), MessageFlag::normal, false));
    EXPECT_EQ(p.log, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(AudioProcessorWithOscInAudioInterrupt, AQueuedBlockSizeChangeLeavesTheRunningBlockItsLength)
{
    Processor p(0, 3);
    p.ProcessOsc(message("/dsp/buffersize", 4096), MessageFlag::normal, true);
    // The queue runs before processing, so the new maximum is in place for this block, yet Process
    // still receives the host's 16 frames.
    performBlock(p);
    EXPECT_EQ(p.GetMaxBlockSize(), 4096u);
    EXPECT_EQ(p.lastBlockLength, 16u);
}

TEST(AudioProcessorWithOscInAudioInterrupt, FailuresInTheQueueAreReportedAndTheBlockGoesOn)
{
    LogCapture log;
    Processor p(0, 3);
    Console console(p);
    // The failing message's reason is posted, and the next queued message still runs in that
    // block.
    p.ProcessOsc(message("/verbose", "loud"), MessageFlag::normal, true);
    p.ProcessOsc(message("/log", 1), MessageFlag::normal, true);
    performBlock(p);
    // /throw fails without a readable reason, so only a generic error is posted, at error level.
    p.ProcessOsc(message("/throw"), MessageFlag::normal, true);
    p.ProcessOsc(message("/log", 2), MessageFlag::normal, true);
    performBlock(p);
    EXPECT_EQ(console.texts(), (Lines{"when processing \"/verbose \"loud\"\". Reason: invalid verbosity type : \"loud\"",
                                      "unknown error occurred"}));
    EXPECT_EQ(console.posts[1].first, kvx::HostNotifier::Notification::error);
    // What followed the exception in the same block was lost with it.
    EXPECT_EQ(p.log, (std::vector<int>{1}));
    EXPECT_EQ(p.numProcessed, 2);
}

TEST(AudioProcessorWithOscInAudioInterrupt, MuteBypassAndVerbosityTakeTruthValues)
{
    Processor p(0, 3);
    CountingListener listener;
    p.AddLatencyListener(&listener);
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/mute", 1)));
    EXPECT_TRUE(p.IsMuted());
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/mute", 0.5f)));
    EXPECT_FALSE(p.IsMuted());
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/bypass", true)));
    EXPECT_TRUE(p.IsBypassed());
    // Each of the three switch changes notified the latency listener.
    EXPECT_EQ(listener.calls, 3);
    // A string value or a second argument is refused and leaves mute as it was.
    EXPECT_FALSE(osc_test::routedByLevel(p, 1, message("/dsp/mute", "yes")));
    EXPECT_FALSE(osc_test::routedByLevel(p, 1, message("/dsp/mute", 1, 1)));
    EXPECT_FALSE(p.IsMuted());

    // Each rule is tried on its own, so a pattern reaching both switches sets both.
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/{mute,bypass}", 0)));
    EXPECT_FALSE(p.IsBypassed());

    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/verbose", "detailed")));
    EXPECT_EQ(p.GetVerbosity(), kvx::Verbosity::detailed);
    // Numbers map to levels as well: 1 is normal and 0 is silent.
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/verbose", 1)));
    EXPECT_EQ(p.GetVerbosity(), kvx::Verbosity::normal);
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/verbose", 0)));
    EXPECT_EQ(p.GetVerbosity(), kvx::Verbosity::silent);
    LogCapture log;
    EXPECT_EQ(testing_support::thrownMessage([&] { osc_test::routedByLevel(p, 1, message("/verbose", "loud")); }),
              "invalid verbosity type : \"loud\"");
    // The refused value left the previous verbosity in place.
    EXPECT_EQ(p.GetVerbosity(), kvx::Verbosity::silent);
}

TEST(AudioProcessorWithOscInAudioInterrupt, BlockSizeAndSampleRateMessages)
{
    struct Case {
        OscMessage sent;
        bool handled;
        double rate;
        unsigned int blockSize;
    };
    // Block sizes are clamped to 1..81920 and must be whole and non-negative, whatever their
    // numeric type. /dsp/latency accepts 0 but refuses -1. /dsp/clear and /dsp/post refuse an
    // argument, and a bare /dsp matches nothing.
    Case const cases[] = {
        {message("/dsp/buffersize", 0), true, 44100, 1},
        {message("/dsp/buffersize", 100000), true, 44100, 81920},
        {message("/dsp/buffersize", 256.0f), true, 44100, 256},
        {message("/dsp/buffersize", 1024ll), true, 44100, 1024},
        {message("/dsp/buffersize", 256.5f), false, 44100, 512},
        {message("/dsp/buffersize", -1), false, 44100, 512},
        {message("/dsp/samplerate", 1000), true, 8000, 512},
        {message("/samplerate", 48000), true, 48000, 512},
        {message("/samplerate", "fast"), false, 44100, 512},
        {message("/dsp/latency", 0), true, 44100, 512},
        {message("/dsp/latency", -1), false, 44100, 512},
        {message("/dsp/clear", 1), false, 44100, 512},
        {message("/dsp/post", 1), false, 44100, 512},
        {message("/dsp"), false, 44100, 512},
    };
    for (auto const& c : cases) {
        Processor p(0, 3);
        EXPECT_EQ(osc_test::routedByLevel(p, 1, c.sent), c.handled) << c.sent.ToString();
        EXPECT_EQ(p.GetSamplerate(), c.rate) << c.sent.ToString();
        EXPECT_EQ(p.GetMaxBlockSize(), c.blockSize) << c.sent.ToString();
    }
    Processor p(0, 3);
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/clear")));
    // Without an argument, /dsp/clear runs the clearState hook once.
    EXPECT_EQ(p.hooks, (std::vector<std::string>{"clearState"}));
}

TEST(AudioProcessorWithOscInAudioInterrupt, AutoMuteMessages)
{
    Processor p(1, 1);
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/automute/attack", 5)));
    EXPECT_TRUE(p.IsAutoMuteEnabled());
    EXPECT_EQ(p.GetAutoMuteThreshold().count(), 5.0);
    // An attack of 0 turns auto-mute off, but the stored 5 s remains, as /dsp/automute/active then
    // shows.
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/automute/attack", 0)));
    EXPECT_FALSE(p.IsAutoMuteEnabled());
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/automute/active", 1)));
    EXPECT_TRUE(p.IsAutoMuteEnabled());
    EXPECT_EQ(p.GetAutoMuteThreshold().count(), 5.0);
    // Sent one by one, the attack switches auto-mute on by its sign.
    EXPECT_TRUE(p.ProcessOsc(message("/dsp/automute", false), MessageFlag::normal, false));
    EXPECT_TRUE(p.ProcessOsc(message("/dsp/automute/attack", 20), MessageFlag::normal, false));
    EXPECT_TRUE(p.IsAutoMuteEnabled());
}

TEST(AudioProcessorWithOscInAudioInterrupt, PostPrintsTheStatus)
{
    Processor p(0, 3);
    Console console(p);
    EXPECT_TRUE(osc_test::routedByLevel(p, 1, message("/dsp/post")));
    EXPECT_EQ(console.texts(), (Lines{"samplerate : 44.1 kHz", "buffersize : 512", "number of inlets : 0",
                                      "number of outlets : 3", "number of connected inlets : 0",
                                      "number of connected outlets : 3", "number of active inlets : 0",
                                      "latency : 0"}));
    p.latency = 512;
    // 512 / 44100 Hz is about 11.6 ms, shown as 11.
    EXPECT_EQ(p.getDspStatus()[7], kvx::String("latency : 11 ms = 512 samples"));
    osc_test::routedByLevel(p, 1, message("/dsp/bypass", 1));
    EXPECT_EQ(p.getDspStatus()[7], kvx::String("latency : 0"));
}

TEST(AudioProcessorWithOscInAudioInterrupt, StateIsTheSubclassStateThenTheDspState)
{
    Processor p(0, 3);
    // The tags give the types: mute and bypass as false booleans (F), rate and attack as floats,
    // block size and latency as ints, verbosity as a string.
    EXPECT_EQ(lines(p.GetStateAsOscBundle()),
              (Lines{"/log 7 ,h", "/dsp/mute 0 ,F", "/dsp/bypass 0 ,F", "/dsp/samplerate 44100 ,f",
                     "/dsp/buffersize 512 ,i", "/dsp/automute 0 ,F", "/dsp/automute/attack 20 ,f", "/dsp/latency 0 ,i",
                     "/verbose \"normal\" ,s"}));
    p.dspMessages = false;
    EXPECT_EQ(lines(p.GetStateAsOscBundle()), (Lines{"/log 7 ,h"}));
}

TEST(AudioProcessorWithOscInAudioInterrupt, OnlyARestoredStateKeepsTheHostSettingsAndItsAutoMuteSwitch)
{
    Processor saved(0, 3);
    saved.Configure(96000, 1024, true);
    osc_test::routedByLevel(saved, 1, message("/dsp/bypass", 1));
    osc_test::routedByLevel(saved, 1, message("/verbose", "minimal"));
    OscBundle const state = saved.GetDspStateAsOscBundle();

    // Every road by which the same bundle arrives: only a preset load and a
    // snapshot recall say they restore a state; a bundle sent by the host,
    // at once or through the queue, acts as its messages sent one by one.
    auto const viaPreset = [&](Processor& p) { return p.LoadPresetFrom(state, MessageFlag::normal); };
    auto const viaBundle = [&](Processor& p) { return p.ProcessOsc(state, MessageFlag::normal, false); };
    auto const viaQueue = [&](Processor& p) {
        p.ProcessOsc(state, MessageFlag::normal, true);
        performBlock(p);
        return true;
    };
    auto const viaSnapshot = [&](Processor& p) {
        p.GetSnapshotManager().AddNewSnapshot(false);
        // The const_cast overwrites the new snapshot's stored content with the saved bundle, so
        // the recall replays it.
        const_cast<OscBundle&>(p.GetSnapshotManager().GetSnapshotContent(0)) = state;
        p.GetSnapshotManager().RecallSnaphot(0);
        return true;
    };
    struct Road {
        char const* name;
        std::function<bool(Processor&)> send;
        bool restores;
    };
    Road const roads[] = {
        {"preset", viaPreset, true},
        {"bundle", viaBundle, false},
        {"queued bundle", viaQueue, false},
        {"snapshot", viaSnapshot, true},
    };
    for (Road const& road : roads) {
        SCOPED_TRACE(road.name);
        Processor p(0, 3);
        Console console(p);
        p.Configure(48000, 256, true);
        EXPECT_TRUE(road.send(p));
        // No road posts anything, so every message in the bundle was accepted.
        EXPECT_TRUE(console.posts.empty());
        EXPECT_EQ(p.GetSamplerate(), road.restores ? 48000 : 96000);
        EXPECT_EQ(p.GetMaxBlockSize(), road.restores ? 256u : 1024u);
        // Sent plainly, the attack time switches auto-mute on; restored, the
        // switch stored beside it decides.
        EXPECT_EQ(p.IsAutoMuteEnabled(), !road.restores);
        EXPECT_TRUE(p.IsBypassed());
        EXPECT_EQ(p.GetVerbosity(), kvx::Verbosity::minimal);
    }

    // A positive attack turns the saved processor's auto-mute on, so its state now stores the
    // switch as on.
    osc_test::routedByLevel(saved, 1, message("/dsp/automute/attack", 7));
    Processor p(0, 3);
    p.LoadPresetFrom(saved.GetDspStateAsOscBundle(), MessageFlag::normal);
    EXPECT_TRUE(p.IsAutoMuteEnabled());
    EXPECT_EQ(p.GetAutoMuteThreshold().count(), 7.0);

    // After a restore, single messages act as before, queued or not.
    EXPECT_TRUE(p.ProcessOsc(message("/dsp/samplerate", 22050), MessageFlag::normal, false));
    EXPECT_EQ(p.GetSamplerate(), 22050);
    p.ProcessOsc(message("/dsp/buffersize", 128), MessageFlag::normal, true);
    p.ProcessOsc(message("/dsp/automute", false), MessageFlag::normal, true);
    // Queued, the attack sent after the switch turns auto-mute back on, as when the two are sent
    // one by one.
    p.ProcessOsc(message("/dsp/automute/attack", 3), MessageFlag::normal, true);
    performBlock(p);
    EXPECT_EQ(p.GetMaxBlockSize(), 128u);
    EXPECT_TRUE(p.IsAutoMuteEnabled());
}

TEST(AudioProcessorWithOscInAudioInterrupt, DocumentationListsOwnThenProcessorThenCommonMessages)
{
    Processor p(0, 3);
    kvx::OscDocumentation const own = p.GetOscDocumentation(false);
    ASSERT_EQ(own.GetNumEntries(), 1u);
    EXPECT_EQ(own.GetEntry(0).GetPattenAsString(), kvx::String("/log"));

    kvx::OscDocumentation const all = p.GetOscDocumentation(true);
    // Calling the OscInterface version by name gives only the common entries, without the
    // processor's own.
    kvx::OscDocumentation const common = static_cast<kvx::OscInterface const&>(p).OscInterface::GetOscDocumentation(true);
    ASSERT_EQ(all.GetNumEntries(), 1 + 8 + common.GetNumEntries());
    struct Expected {
        char const* pattern;
        char const* types;
        char const* digest;
    };
    Expected const dsp[] = {
        {"/dsp/mute", "[boolean]", "mute DSP"},
        {"/dsp/bypass", "[boolean]", "bypass DSP"},
        {"/dsp/automute", "[boolean]", "enable auto-mute"},
        {"/dsp/automute/attack", "[number]", "auto-mute attack time"},
        {"/dsp/post", "", "post information"},
        {"/dsp/clear", "", "clear the internal state"},
        {"/dump/dsp/latency", "", "dump latency"},
        {"/verbose", "[string]", "set verbosity"},
    };
    for (unsigned long i = 0; i < 8; ++i) {
        auto const& entry = all.GetEntry(1 + i);
        EXPECT_EQ(entry.GetPattenAsString(), kvx::String(dsp[i].pattern));
        EXPECT_EQ(entry.types, kvx::String(dsp[i].types)) << dsp[i].pattern;
        EXPECT_EQ(entry.digest, kvx::String(dsp[i].digest)) << dsp[i].pattern;
    }
    EXPECT_EQ(all.GetEntry(1).description,
              kvx::String("mute the DSP rendering. CPU resources are not used when the DSP is muted. Note that this is "
                          "applied whitout ramping/crossfade, so this might generate clicks"));
    EXPECT_EQ(all.GetEntry(8).description,
              kvx::String("set verbosity i.e. change the way information is posted to the Max console. Possible values: "
                          "silent, minimal, normal, detailed"));
    // The first common entry comes right after the eight DSP entries.
    EXPECT_EQ(all.GetEntry(9), common.GetEntry(0));

    p.dspMessages = false;
    // With dspMessages off, the eight DSP entries drop out and only the subclass's and the common
    // ones remain.
    EXPECT_EQ(p.GetOscDocumentation(true).GetNumEntries(), 1 + common.GetNumEntries());
}

// The audio thread stops its queue at a message for the main thread. If DSP
// stops before the main thread ran it, the next message sent at once runs
// it, and what followed it, first; the main thread's late call then finds
// nothing to run.
TEST(AudioProcessorWithOscInAudioInterrupt, WhatAHoldLeftRunsFirstOnceDspHasStopped)
{
    // CallSoon only counts requests, so held work runs only when the test sends a message at once
    // or calls RunHeldMessage.
    struct Calls : kvx::OscInterface::MainThreadCaller {
        void CallSoon() noexcept override { ++calls; }
        int calls = 0;
    } mainThread;
    Processor p(0, 3);
    p.SetMainThreadCaller(&mainThread);
    Console console(p);
    p.ProcessOsc(message("/log", 1), MessageFlag::normal, true);
    p.ProcessOsc(message("/dsp/post"), MessageFlag::normal, true);
    p.ProcessOsc(message("/log", 2), MessageFlag::normal, true);
    performBlock(p);
    performBlock(p);
    // The second block neither asked the main thread again nor passed the held /dsp/post, so /log
    // 2 still waits.
    EXPECT_EQ(mainThread.calls, 1);
    EXPECT_EQ(p.log, (std::vector<int>{1}));
    EXPECT_TRUE(console.texts().empty());

    p.ProcessOsc(message("/log", 3), MessageFlag::normal, false);
    EXPECT_EQ(p.log, (std::vector<int>{1, 2, 3}));
    ASSERT_FALSE(console.texts().empty());
    // The held /dsp/post ran during this call and posted the status.
    EXPECT_EQ(console.texts()[0], "samplerate : 44.1 kHz");
    std::size_t const posted = console.texts().size();
    p.RunHeldMessage();
    performBlock(p);
    EXPECT_EQ(console.texts().size(), posted);
    EXPECT_EQ(p.log, (std::vector<int>{1, 2, 3}));
    p.SetMainThreadCaller(nullptr);
}
