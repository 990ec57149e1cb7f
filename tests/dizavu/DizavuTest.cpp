// The player object in the host: its box, its outlets, its own messages, the
// routing of everything else, and its reports.

#include "DizavuFixture.h"

#include "maxhost/HostError.h"

#include "ext.h"
#include "ext_obex.h"

#include <gmock/gmock.h>

#include <lo/lo.h>
#include <sndfile.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace dizavutest {

namespace {

// Adds helpers that read a signal outlet as floats and build OSC bundles with liblo for
// sendFullPacket.
class Dizavu : public DizavuFixture {
protected:
    // The samples a signal outlet's channel sent, as floats.
    static std::vector<float> played(maxhost::Box& box, int outlet, int channel = 0)
    {
        // A reference into the box's recorded samples; the copy below narrows each double to float
        // for exact comparison with the file's samples.
        std::vector<double> const& signal = box.signal(outlet, channel);
        return std::vector<float>(signal.begin(), signal.end());
    }

    static std::vector<unsigned char> packetOf(lo_bundle bundle)
    {
        size_t size = 0;
        // With a null buffer liblo allocates the serialised bundle itself and writes its length to
        // size; the bytes are copied out before that buffer is freed.
        void* data = lo_bundle_serialise(bundle, nullptr, &size);
        std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        free(data);
        return bytes;
    }

    static std::vector<unsigned char> bundleOfOne(char const* address, int value)
    {
        // An immediate timetag, so the bundle's message is meant to run on receipt rather than at
        // a scheduled time.
        lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
        lo_message message = lo_message_new();
        lo_message_add_int32(message, value);
        lo_bundle_add_message(bundle, address, message);
        std::vector<unsigned char> bytes = packetOf(bundle);
        // Frees the bundle together with the message added to it.
        lo_bundle_free_recursive(bundle);
        return bytes;
    }
};

TEST_F(Dizavu, BoxGivesOneOutletPerChannelThenPositionThenDump)
{
    struct Case {
        char const* box;
        int outlets;
    };
    // A bare numeric argument and @channels 0 both still give one output channel: one signal
    // outlet, the position outlet and the dump outlet make 3; @channels 4 gives 4 + 2 = 6.
    for (Case c : {Case{"kelt5.dizavu~", 3}, Case{"kelt5.dizavu~ 4", 3}, Case{"kelt5.dizavu~ @channels 0", 3},
                   Case{"kelt5.dizavu~ @channels 4", 6}}) {
        maxhost::Box& box = dizavu(c.box);
        EXPECT_EQ(box.outletCount(), c.outlets) << c.box;
        // Every outlet but the last, the position outlet included, is a signal outlet.
        for (int i = 0; i < c.outlets - 1; ++i)
            EXPECT_EQ(box.outletType(i), "signal") << c.box;
        // The dump outlet is a message outlet, whose type reads as an empty string.
        EXPECT_EQ(box.outletType(c.outlets - 1), "") << c.box;
    }
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(Dizavu, MultichannelBoxHasOneOutletForAllChannels)
{
    // With @mc 1 all four channels share one multichannel outlet, so the count is 3 rather than 6.
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 4 @mc 1");
    ASSERT_EQ(box.outletCount(), 3);
    EXPECT_EQ(box.outletType(0), "multichannelsignal");
    EXPECT_EQ(box.outletType(1), "signal");
    // In the Max SDK, 2 asks for an outlet's assistance and 1 for an inlet's.
    EXPECT_EQ(box.assist(2, 0), "output (4 channels)");
    EXPECT_EQ(box.assist(2, 1), "playback position");
    EXPECT_EQ(box.assist(2, 2), "dumpout");
    session->dspOn();
    session->runBlocks(1);
    // One block runs first; after it the multichannel outlet must carry 4 channels and the
    // position outlet 1.
    EXPECT_EQ(box.signalChannels(0), 4);
    EXPECT_EQ(box.signalChannels(1), 1);
}

TEST_F(Dizavu, AssistanceNamesEachOutlet)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
    EXPECT_EQ(box.assist(2, 0), "output #1");
    EXPECT_EQ(box.assist(2, 1), "output #2");
    EXPECT_EQ(box.assist(2, 2), "playback position");
    EXPECT_EQ(box.assist(2, 3), "dumpout");
    EXPECT_EQ(box.assist(1, 0), "");
}

TEST_F(Dizavu, BoxesThatCannotBeMadeMakeNoObject)
{
    // Refused before the player exists, then by the player's ring, whose
    // 8191 channels of 192000 frames pass the library's allocation bound.
    EXPECT_THROW(dizavu("kelt5.dizavu~ @channels 8192"), maxhost::HostError);
    // The first box fails on its channel count, the second only when the player's ring is
    // allocated; each must throw and post one line.
    EXPECT_THROW(dizavu("kelt5.dizavu~ @channels 8191 @buffersize 100"), maxhost::HostError);
    std::vector<std::string> const lines = console();
    ASSERT_EQ(lines.size(), 2u);
    // The message counts outputs as channels plus the position outlet: 8192 channels give 8193.
    EXPECT_EQ(lines[0], "kelt5.dizavu~: error: too many output channels : 8193 ");
    EXPECT_THAT(lines[1], StartsWith("kelt5.dizavu~: error: Overly large buffer allocation (8191 x 192000)"));
    // After the failed boxes, a new box is made and answers normally.
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
    box.send("/dump/dsp/latency");
    EXPECT_THAT(dumped(box, 3), ElementsAre("/dsp/latency 0"));
}

TEST_F(Dizavu, SizeAttributesAreFixedOnceThePlayerExists)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
    // Sending the values already in force is accepted silently; only different values are refused.
    box.send("channels 2");
    box.send("buffersize 480000");
    session->idle();
    EXPECT_THAT(console(), IsEmpty());
    box.send("channels 3");
    box.send("buffersize 200000");
    session->idle();
    EXPECT_THAT(console(), ElementsAre("kelt5.dizavu~: error: the @channels attribute cannot be dynamically changed ",
                                       "kelt5.dizavu~: error: the @buffersize attribute cannot be dynamically changed "));
    // The refused change leaves @channels at 2.
    EXPECT_EQ(object_attr_getlong(box.object(), gensym("channels")), 2);
}

TEST_F(Dizavu, PlaysTheFileSampleExactAndReportsOnTheDumpOutlet)
{
    auto const file = writeTone("tone.wav", 2, 0.05);
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
    box.send("/open tone.wav");
    // With two channels the dump outlet is index 3; opening a file sends its metadata there as one
    // FullPacket.
    std::vector<std::string> const opened = dumped(box, 3);
    EXPECT_THAT(opened, Contains(StartsWith("FullPacket")));
    box.send("/start");
    session->dspOn();
    // 100 ms outlasts the 0.05 s tone (2205 frames at 44100 Hz), so the output has a tail that
    // must be silent.
    session->runFor(100);

    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float> const expected = channelOf(file, channel);
        std::vector<float> const output = played(box, channel);
        ASSERT_GT(output.size(), expected.size());
        EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + static_cast<long>(expected.size())), expected);
        EXPECT_EQ(std::vector<float>(output.begin() + static_cast<long>(expected.size()), output.end()),
                  std::vector<float>(output.size() - expected.size(), 0.0f));
    }
    std::vector<std::string> const reports = dumped(box, 3);
    EXPECT_THAT(reports, Contains("/dsp/latency 0"));
    EXPECT_THAT(reports, Contains(StartsWith("/progress")));
    EXPECT_THAT(reports, Contains(StartsWith("/buffering")));
    EXPECT_THAT(reports, Contains("/progress 100.0"));
    // The end of the file is announced by exactly one bang.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "bang"), 1);
    // Reports of the audio and buffering threads reach the outlet on the main thread.
    for (maxhost::OutletEvent const& e : box.eventsAt(3))
        EXPECT_EQ(e.thread, maxhost::ThreadRole::Main) << e.text();
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(Dizavu, IntStartsAndStopsLoadAndFileOpen)
{
    auto const file = writeTone("tone.wav", 1, 0.5);
    std::vector<float> const expected = channelOf(file, 0);
    // The three messages all open the file; /open is stopped with /stop, /load and /file with int
    // 0, per the check on open[1].
    for (char const* open : {"/open tone.wav", "/load tone.wav", "/file tone.wav"}) {
        maxhost::Box& box = dizavu("kelt5.dizavu~");
        box.send(open);
        // A nonzero int starts playback.
        box.send("5");
        session->dspOn();
        session->runBlocks(4);
        box.send(open[1] == 'o' ? "/stop" : "0");
        session->runBlocks(4);
        session->dspOff();
        std::vector<float> const output = played(box, 0);
        // 4 + 4 blocks of 64 frames give 512 samples: the first 256 follow the file, and the stop
        // makes the last 256 silent.
        ASSERT_EQ(output.size(), 8u * 64u) << open;
        EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 256), std::vector<float>(expected.begin(), expected.begin() + 256))
            << open;
        EXPECT_EQ(std::vector<float>(output.begin() + 256, output.end()), std::vector<float>(256, 0.0f)) << open;
        session->free(box);
    }
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(Dizavu, InfoPostsThePlayersLines)
{
    auto const file = writeTone("tone.wav", 1, 0.05);
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/info");
    // Without a file, /info posts a single line saying so.
    EXPECT_THAT(console(), ElementsAre(HasSubstr("no audio file")));
    box.send("/open tone.wav");
    box.send("/info");
    // After opening, the posted lines include the file's full path.
    EXPECT_THAT(console(), Contains(HasSubstr(file.string())));
}

// Samples between whole bytes are stored left-justified in the next whole
// byte size, 64-bit ones are integers like the others: each file plays its
// samples for its real length.
TEST_F(Dizavu, PlaysTwelveAndSixtyFourBitIntegersForTheirLength)
{
    long const frames = 1000;
    for (int const bits : {12, 64}) {
        // Bits are rounded up to whole bytes: 12 bits take 1 + 1 = 2 bytes, 64 bits take 8.
        int const bytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
        std::string data;
        std::vector<float> expected;
        for (long i = 0; i < frames; ++i) {
            // (i * 37) % 4096 lies in 0..4095, so the sample lies in -2048..2047, a full 12-bit
            // range.
            int64_t const sample = (i * 37) % 4096 - 2048; // 12 significant bits
            // The shift left-justifies the 12 bits in the stored width: by 4 for 2 bytes, by 52
            // for 8; a sample of 1 is stored as 16 in the 12-bit file.
            auto const stored = static_cast<uint64_t>(sample) << (8 * bytes - 12);
            for (int byte = 0; byte < bytes; ++byte)
                data += static_cast<char>((stored >> (8 * byte)) & 0xFF);
            // Dividing by 2048 maps the 12-bit range to [-1, 1), the value the player must output
            // whatever the stored width.
            expected.push_back(static_cast<float>(sample) / 2048.0f);
        }
        // Writes the low count bytes of value, least significant first, as WAV headers need.
        auto le = [](uint64_t value, int count) {
            std::string text;
            for (int byte = 0; byte < count; ++byte)
                text += static_cast<char>((value >> (8 * byte)) & 0xFF);
            return text;
        };
        // The PCM fmt body: format 1, one channel, 44100 Hz, byte rate 44100 × bytes, block align
        // bytes, then the bits per sample.
        std::string const fmt = le(1, 2) + le(1, 2) + le(44100, 4) + le(44100u * bytes, 4) + le(bytes, 2) + le(bits, 2);
        std::string const chunks = "fmt " + le(16, 4) + fmt + "data" + le(data.size(), 4) + data;
        std::string const name = "w" + std::to_string(bits) + ".wav";
        // The RIFF size counts the four bytes of "WAVE" plus every chunk after it.
        testing_support::writeFile(dir / name, "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks);

        maxhost::Box& box = dizavu("kelt5.dizavu~");
        box.send("/open " + name);
        box.send("/info");
        // /info must report the 1000 frames written, whatever the sample width.
        EXPECT_THAT(console(), Contains(HasSubstr("1000 samples"))) << bits;
        box.send("/start");
        session->dspOn();
        session->runFor(100);
        session->dspOff();
        std::vector<float> const output = played(box, 0);
        ASSERT_GT(output.size(), expected.size());
        EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + frames), expected) << bits;
        // Past the 1000 frames only silence may follow, so no padding is read as sound.
        EXPECT_EQ(std::vector<float>(output.begin() + frames, output.end()), std::vector<float>(output.size() - frames, 0.0f));
        session->free(box);
    }
}

// Marker identifiers are 16 bits wide: a larger one names no marker, and is
// never taken for the marker its low bits name.
TEST_F(Dizavu, MarkerIdentifiersBeyondTheirRangeAreRefused)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open((dir / "marked.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    // Two cue points, with IDs 1 and 2 at frames 0 and 22050.
    SF_CUES cues{};
    cues.cue_count = 2;
    for (uint32_t i = 0; i < 2; ++i) {
        cues.cue_points[i].indx = static_cast<int32_t>(i + 1);
        cues.cue_points[i].position = 22050 * i;
        cues.cue_points[i].sample_offset = 22050 * i;
        std::memcpy(&cues.cue_points[i].fcc_chunk, "data", 4);
    }
    // SFC_SET_CUE must be issued before any audio is written, and the call must report success.
    EXPECT_EQ(sf_command(sound, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    std::vector<short> const silence(44100, 0);
    sf_writef_short(sound, silence.data(), 44100);
    sf_close(sound);

    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/open marked.wav");
    // ID 2 exists and seeks silently; 4294967297 is 2^32 + 1, whose low 16 bits are 1, a marker
    // that exists, yet it must be refused.
    box.send("/seek/marker/byid 2");
    box.send("/seek/marker/byid 4294967297");
    EXPECT_THAT(console(), ElementsAre("kelt5.dizavu~: error: error occurred when processing \"/seek/marker/byid 4294967297\". "
                                       "Reason: no marker with ID \"4294967297\": marker IDs go from 0 to 65535 "));
}

TEST_F(Dizavu, OpenWithoutNameAsksForAFile)
{
    writeTone("tone.wav", 1, 0.05);
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    // The next dialog is set to be cancelled, so the bare /open opens nothing and the dump outlet
    // (index 2 with one channel) stays empty.
    session->cancelDialog();
    box.send("/open");
    EXPECT_THAT(dumped(box, 2), IsEmpty());
    // The next dialog now answers with the tone's path, so the second bare /open opens it; two
    // dialogs have been shown in all.
    session->answerDialog(dir / "tone.wav");
    box.send("/open");
    EXPECT_EQ(session->dialogs().size(), 2u);
    EXPECT_THAT(dumped(box, 2), Contains(StartsWith("FullPacket")));
    box.send("/open tone.wav");
    EXPECT_EQ(session->dialogs().size(), 2u) << "a name never asks";
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(Dizavu, FailuresArePostedAndTheObjectGoesOn)
{
    writeTone("tone.wav", 1, 0.05);
    // Without a display the windows cannot open.
    testing_support::ScopedEnv const noDisplay("DISPLAY", std::nullopt);
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    // /start with no file open is refused with "No open file".
    box.send("/start");
    box.send("/open nothere.wav");
    box.send("/nonsense 1");
    // bang is not an OSC address, so it is refused for its missing leading slash.
    box.send("bang");
    box.send("/status/open");
    box.send("/statusbar 1");
    std::vector<std::string> const lines = console();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "kelt5.dizavu~: error: No open file ");
    EXPECT_THAT(lines[1], AllOf(StartsWith("kelt5.dizavu~: error: "), HasSubstr("nothere.wav")));
    EXPECT_EQ(lines[2], "kelt5.dizavu~: error: error occurred when processing \"/nonsense 1\". Reason: unsupported message ? ");
    EXPECT_THAT(lines[3], StartsWith("kelt5.dizavu~: error: malformed OSC address (missing initial '/') for message \"bang"));
    EXPECT_EQ(lines[4], "kelt5.dizavu~: error: error occurred when processing \"/status/open\". Reason: cannot open the "
                        "windows: no display ");
    EXPECT_EQ(lines[5], "kelt5.dizavu~: error: error occurred when processing \"/statusbar 1\". Reason: unsupported message ? ");

    // After all the failures, /filename followed by /start works and posts nothing.
    box.send("/filename tone.wav");
    box.send("/start");
    EXPECT_THAT(console(), IsEmpty());
}

// The audio thread's failures and the posts it hands to the main thread
// read on the console as they do without DSP, in the same order.
TEST_F(Dizavu, ConsoleLinesWhileDspRunsReadAsWithout)
{
    // An unsupported message, a wrong argument type, a snapshot that does not exist, /dsp/post and
    // a second unsupported message together post more lines than there are messages.
    std::vector<std::string> const messages = {"/nonsense 1 \"two\" 3.5", "/verbose \"loud\"", "/snapshot/4/recall",
                                               "/dsp/post", "/nonsense 2"};
    std::vector<std::string> lines[2];
    for (bool const dsp : {false, true}) {
        maxhost::Box& box = dizavu("kelt5.dizavu~");
        if (dsp)
            session->dspOn();
        for (std::string const& message : messages)
            box.send(message);
        // Three blocks let the messages queued while DSP runs reach the audio thread; without DSP
        // they have already run.
        session->runBlocks(3);
        lines[dsp ? 1 : 0] = console();
        session->dspOff();
        session->free(box);
    }
    // More lines than messages, so the comparison covers messages that post more than one line.
    ASSERT_GT(lines[0].size(), messages.size());
    EXPECT_EQ(lines[1], lines[0]);
}

TEST_F(Dizavu, MessagesRunAtOnceWithoutDspAndAtTheNextBlockWithIt)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    // Without DSP the mute applies at once and reports the latency.
    box.send("/dsp/mute 1");
    EXPECT_THAT(dumped(box, 2), ElementsAre("/dsp/latency 0"));
    session->dspOn();
    // Turning DSP on reports the latency once more.
    EXPECT_THAT(dumped(box, 2), ElementsAre("/dsp/latency 0"));
    box.send("/dsp/mute 0");
    // With DSP on, the message waits in the queue: nothing leaves until the next block.
    EXPECT_THAT(dumped(box, 2), IsEmpty());
    session->runBlocks(1);
    EXPECT_THAT(dumped(box, 2), ElementsAre("/dsp/latency 0"));
    // A full packet is queued the same way and answers only after the block.
    box.sendFullPacket(bundleOfOne("/dsp/mute", 1));
    EXPECT_THAT(dumped(box, 2), IsEmpty());
    session->runBlocks(1);
    EXPECT_THAT(dumped(box, 2), ElementsAre("/dsp/latency 0"));
    session->dspOff();
    // With DSP off again, an unsupported message inside a packet is refused at once on the
    // console.
    box.sendFullPacket(bundleOfOne("/nothing", 1));
    EXPECT_THAT(console(), ElementsAre(HasSubstr("\"/nothing 1\". Reason: unsupported message ?")));
}

// While DSP runs, a file is never opened by the audio thread: "/filename"
// opens on the main thread at once, as "/open" does, and a snapshot's state
// hands its file to the player's buffering thread.
TEST_F(Dizavu, FilesOpenOffTheAudioThreadWhileDspRuns)
{
    auto const first = writeTone("first.wav", 1, 0.1);
    auto const second = writeTone("second.wav", 1, 0.1);
    // The session runs in real-time mode for this test.
    maxhost::Settings realtime = session->settings();
    realtime.realtime = true;
    session->configure(realtime);
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    session->dspOn();
    // Drains the opening dump so only the reply to /filename is read next.
    dumped(box, 2);
    box.send("/filename first.wav");
    // The metadata dump of the file opened, at once.
    EXPECT_THAT(dumped(box, 2), Contains(HasSubstr("/filename " + first.string() + ";")));
    // The snapshot holds first.wav; second.wav is opened after it, so the recall must bring
    // first.wav back.
    box.send("/snapshot/add");
    box.send("/filename second.wav");
    dumped(box, 2);
    box.send("/snapshot/1/recall");
    std::vector<std::string> reopened;
    // Runs one block at a time, up to 2000 blocks, until the buffering thread's reopening reaches
    // the dump outlet.
    for (int block = 0; block < 2000 && reopened.empty(); ++block) {
        session->runBlocks(1);
        for (std::string const& line : dumped(box, 2))
            if (line.find("/filename ") != std::string::npos)
                reopened.push_back(line);
    }
    // Exactly one /filename line is expected, naming first.wav.
    EXPECT_THAT(reopened, ElementsAre(HasSubstr("/filename " + first.string() + ";")));
    EXPECT_THAT(console(), IsEmpty());
}

// Offline, the player's reports may wait until the blocks stop for anything
// else, as the runner lets them: every report still leaves, in the same
// order, and what is played does not change. Eight laps of a short loop
// report more than half of what the lock-free room holds, so the object
// asks for the main thread at once on its way.
TEST_F(Dizavu, ReportsThatWaitForTheBlocksToStopAllLeaveInOrder)
{
    writeTone("tone.wav", 2, 0.3);
    // Plays the same looped tone with reports either sent each block or allowed to wait, and
    // returns the reports and channel 0's samples.
    auto play = [&](bool mayWait) {
        maxhost::Settings settings = session->settings();
        settings.reportsMayWait = mayWait;
        session->configure(settings);
        maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
        box.send("/open tone.wav");
        box.send("/loop 1");
        box.send("/start");
        session->dspOn();
        // 2500 ms of a 0.3 s loop is eight whole laps and part of a ninth.
        session->runFor(2500);
        session->dspOff();
        // The buffering thread also reads on a timer of its own, whose
        // fill reports fall wherever the clock has them.
        std::vector<std::string> reports = dumped(box, 3);
        std::erase_if(reports, [](std::string const& r) { return r.starts_with("/buffering"); });
        auto played = std::make_pair(reports, Dizavu::played(box, 0));
        session->free(box);
        return played;
    };
    auto const eachBlock = play(false);
    auto const waiting = play(true);
    // More than two /progress 0.0 lines show that the loop restarted; more than 600 reports make
    // the run exceed half of what the lock-free store holds.
    EXPECT_GT(std::count(eachBlock.first.begin(), eachBlock.first.end(), "/progress 0.0"), 2);
    EXPECT_GT(eachBlock.first.size(), 600u);
    // Waiting changes neither the order of the reports nor the samples played.
    EXPECT_EQ(waiting.first, eachBlock.first);
    EXPECT_EQ(waiting.second, eachBlock.second);
    EXPECT_THAT(console(), IsEmpty());
}

// A named pipe with no writer would hold whichever thread opened it: the
// open is refused at once, with what the path is, and the object goes on.
TEST_F(Dizavu, APipeIsRefusedAtOnceAndTheObjectGoesOn)
{
    auto const tone = writeTone("tone.wav", 1, 0.05);
    // A named pipe with permissions 0600 and no writer.
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    session->dspOn();
    box.send("/open pipe.wav");
    // Four blocks let the queued open run and be refused.
    session->runBlocks(4);
    EXPECT_THAT(console(), ElementsAre(HasSubstr("(it is a named pipe, not a file)")));
    box.send("/open tone.wav");
    box.send("/start");
    session->runFor(200);
    // The tone plays whole once the queued messages have run.
    std::vector<float> const expected = channelOf(tone, 0);
    std::vector<float> const output = played(box, 0);
    // The start is taken as the first nonzero sample, because the queued messages delay playback
    // by some blocks.
    auto const start = std::find_if(output.begin(), output.end(), [](float v) { return v != 0.0f; });
    ASSERT_GE(output.end() - start, static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<float>(start, start + static_cast<long>(expected.size())), expected);
    EXPECT_THAT(console(), IsEmpty());
}

// A file whose header announces more frames than it holds plays what it
// holds, says so once, and ends where its data ends.
TEST_F(Dizavu, ACutFilePlaysWhatItHoldsWarnsOnceAndEndsThere)
{
    auto const file = writeTone("cut.wav", 1, 0.1);
    std::vector<float> const whole = channelOf(file, 0);
    // 0.1 s at 44100 Hz is 4410 frames.
    ASSERT_EQ(whole.size(), 4410u);
    // 2000 frames and half of one more go: 2409 whole frames stay.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 4001);
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/open cut.wav");
    EXPECT_THAT(console(), ElementsAre(AllOf(StartsWith("kelt5.dizavu~: warning: "),
                                             HasSubstr("holds 2409 of the 4410 frames announced"))));
    box.send("/start");
    session->dspOn();
    session->runFor(200);

    std::vector<float> const output = played(box, 0);
    ASSERT_GT(output.size(), whole.size());
    // The 2409 whole frames play unchanged and everything after them is silent.
    EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 2409), std::vector<float>(whole.begin(), whole.begin() + 2409));
    EXPECT_EQ(std::vector<float>(output.begin() + 2409, output.end()), std::vector<float>(output.size() - 2409, 0.0f));
    // The end is reported once, one block after the last frame.
    std::vector<double> ends;
    for (maxhost::OutletEvent const& e : box.eventsAt(2))
        if (e.text() == "bang")
            ends.push_back(e.time);
    ASSERT_EQ(ends.size(), 1u);
    // (2409 + 3 × 64) × 1000 / 44100 ≈ 59 ms: the single bang must come before that time, soon
    // after the last frame.
    EXPECT_LT(ends[0], (2409 + 3 * 64) * 1000.0 / 44100);
    EXPECT_THAT(console(), IsEmpty());
}

// Replies of the audio thread's queue ("/report", the metadata dump) leave
// the dump outlet on the main thread as the same messages sent without DSP.
TEST_F(Dizavu, RepliesFromTheAudioThreadMatchThoseWithoutDsp)
{
    writeTone("tone.wav", 2, 0.05);
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 2");
    box.send("/open tone.wav");
    // Drains the open's output so each reply is compared on its own.
    dumped(box, 3);
    for (char const* reply : {"/report", "/getmetadata", "/dump/metadata"}) {
        SCOPED_TRACE(reply);
        box.send(reply);
        std::vector<std::string> const withoutDsp = dumped(box, 3);
        ASSERT_FALSE(withoutDsp.empty());
        session->dspOn();
        dumped(box, 3);
        box.send(reply);
        // One block lets the queued reply run on the audio thread.
        session->runBlocks(1);
        std::vector<std::string> withDsp;
        for (std::string const& line : dumped(box, 3))
            if (!line.starts_with("/buffering") && !line.starts_with("/progress"))
                withDsp.push_back(line);
        EXPECT_EQ(withDsp, withoutDsp);
        for (maxhost::OutletEvent const& e : box.eventsAt(3))
            EXPECT_EQ(e.thread, maxhost::ThreadRole::Main) << e.text();
        session->dspOff();
    }
    EXPECT_THAT(console(), IsEmpty());
}

// The host owns the sample rate: a stored state brings its own back without
// applying it, a message sent by the host applies it, alone or in a packet.
TEST_F(Dizavu, OnlyPresetsAndSnapshotsRestoreAStateWhateverRoadTheyTake)
{
    std::filesystem::path const preset = dir.path() / "rate.txt";
    // The preset stores a rate of 22050, which loading must not apply.
    testing_support::writeFile(preset, "/dsp/samplerate 22050.\n");
    // Builds the rate message alone, or followed by /loop 1 in the same bundle.
    auto const packet = [](bool withSecondMessage) {
        lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
        lo_message rate = lo_message_new();
        lo_message_add_float(rate, 22050.0f);
        lo_bundle_add_message(bundle, "/dsp/samplerate", rate);
        if (withSecondMessage) {
            lo_message loop = lo_message_new();
            lo_message_add_int32(loop, 1);
            lo_bundle_add_message(bundle, "/loop", loop);
        }
        std::vector<unsigned char> bytes = packetOf(bundle);
        lo_bundle_free_recursive(bundle);
        return bytes;
    };
    struct Road {
        char const* name;
        std::function<void(maxhost::Box&)> send;
        char const* rateAfter;
    };
    // Plain messages and packets apply 22050; the preset and the snapshot must leave the host's
    // 44100.
    Road const roads[] = {
        {"plain", [](maxhost::Box& box) { box.send("/dsp/samplerate 22050."); }, "/dsp/samplerate 22050.0"},
        {"packet of one", [&](maxhost::Box& box) { box.sendFullPacket(packet(false)); }, "/dsp/samplerate 22050.0"},
        {"packet of two", [&](maxhost::Box& box) { box.sendFullPacket(packet(true)); }, "/dsp/samplerate 22050.0"},
        {"preset", [&](maxhost::Box& box) { box.send("/preset/load \"" + preset.string() + "\""); },
         "/dsp/samplerate 44100.0"},
        {"snapshot",
         [](maxhost::Box& box) {
             box.send("/dsp/samplerate 22050.");
             box.send("/snapshot/add");
             box.send("/dsp/samplerate 44100.");
             // The snapshot was taken at 22050; the rate is set back to 44100 before recalling it,
             // so 44100 shows the stored rate was not applied.
             box.send("/snapshot/1/recall");
         },
         "/dsp/samplerate 44100.0"},
    };
    for (bool const dsp : {false, true}) {
        for (Road const& road : roads) {
            SCOPED_TRACE(std::string(road.name) + (dsp ? " while DSP runs" : ""));
            maxhost::Box& box = dizavu("kelt5.dizavu~");
            if (dsp)
                session->dspOn();
            road.send(box);
            // A snapshot added while DSP runs holds the queue until the main
            // thread has stored it: the rest runs at the next block.
            session->runBlocks(2);
            // Drains the dump outlet so only the reply to the /dump below is read.
            dumped(box, 2);
            box.send("/dump /dsp/samplerate");
            EXPECT_THAT(dumped(box, 2), ElementsAre(road.rateAfter));
            // The preset road posts "file loaded"; every other line is unexpected, and the other
            // roads must post none.
            EXPECT_THAT(console(), testing::Each(HasSubstr("file loaded")));
            session->dspOff();
            session->free(box);
        }
    }
}

TEST_F(Dizavu, DumpSendsTheStateOrItsPrefixes)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    // The whole state leaves as one FullPacket line, with booleans written as false.
    box.send("/dump");
    std::vector<std::string> const whole = dumped(box, 2);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_THAT(whole[0], AllOf(StartsWith("FullPacket"), HasSubstr("/dsp/mute false"), HasSubstr("/loop false")));
    box.send("/dump /dsp/mute");
    // A prefix that names one address answers with a single line, the boolean written as 0.
    EXPECT_THAT(dumped(box, 2), ElementsAre("/dsp/mute 0"));
    box.send("/dump /nothing");
    // A prefix that matches nothing still answers with a FullPacket.
    EXPECT_THAT(dumped(box, 2), ElementsAre(StartsWith("FullPacket")));
    box.send("/dump /dsp 3");
    box.send("/dump dsp");
    // An extra argument and a prefix without a leading slash are refused, and nothing leaves the
    // dump outlet.
    EXPECT_THAT(dumped(box, 2), IsEmpty());
    EXPECT_THAT(console(), ElementsAre("kelt5.dizavu~: error: invalid message: /dump /dsp 3 ",
                                       "kelt5.dizavu~: error: prefix must start with '/' :\"dsp\" "));
    // The prefix may also be part of the address itself.
    box.send("/dump/dsp/latency");
    EXPECT_THAT(dumped(box, 2), ElementsAre("/dsp/latency 0"));
}

TEST_F(Dizavu, StateSurvivesGetvalueofAndSetvalueof)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/loop 1");
    long ac = 0;
    t_atom* av = nullptr;
    // object_method returns a pointer-sized value, read back as the error code; getvalueof must
    // hand over one atom that holds an object.
    ASSERT_EQ(reinterpret_cast<t_ptr_int>(object_method(box.object(), gensym("getvalueof"), &ac, &av)), MAX_ERR_NONE);
    ASSERT_EQ(ac, 1);
    ASSERT_EQ(av[0].a_type, A_OBJ);
    box.send("/dump /loop");
    std::vector<std::string> const saved = dumped(box, 2);

    box.send("/loop 0");
    // The atom count is passed through the method's untyped first argument.
    object_method(box.object(), gensym("setvalueof"), reinterpret_cast<void*>(ac), av);
    box.send("/dump /loop");
    std::vector<std::string> restored = dumped(box, 2);
    // Restoring the mute and bypass flags reports the latency on the way.
    std::erase(restored, "/dsp/latency 0");
    EXPECT_EQ(restored, saved);
    // The test frees both the object inside the atom and the atom array it was given.
    object_free(atom_getobj(av));
    sysmem_freeptr(av);
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(Dizavu, InitwithRunsItsMessagesInOrder)
{
    auto const file = writeTone("tone.wav", 1, 0.05);
    // The empty message between the commas is skipped; the others run in order: open, loop, then
    // start.
    maxhost::Box& box = dizavu("kelt5.dizavu~ @initwith \"/open tone.wav, , /loop 1, /start\"");
    session->dspOn();
    session->runFor(120);
    std::vector<float> const expected = channelOf(file, 0);
    std::vector<float> const output = played(box, 0);
    // More than two lengths of the file must have played, so the second copy can be checked as a
    // full loop.
    ASSERT_GT(output.size(), 2 * expected.size());
    EXPECT_EQ(std::vector<float>(output.begin() + static_cast<long>(expected.size()), output.begin() + 2 * static_cast<long>(expected.size())),
              expected)
        << "looped";
    EXPECT_THAT(console(), IsEmpty());
}

} // namespace

} // namespace dizavutest
