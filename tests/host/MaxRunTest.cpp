// maxrun as a person runs it: a separate process with its output and exit status.

#include "HostFixtures.h"

#include "maxhost/SoundFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

using namespace maxhost;
using testing::HasSubstr;

namespace {

struct Outcome {
    // Stays -1 unless commandOutput stores the exit status.
    int status = -1;
    std::string out;
    std::string err;
};

class MaxRun : public testing::Test {
protected:
    // The command changes into the temporary directory, so relative file names in the arguments
    // resolve there. Standard error goes to a file that is read back after the run. Arguments are
    // spliced in unquoted, so callers quote box texts themselves.
    Outcome run(const std::string& arguments)
    {
        std::string command = std::string("cd '") + dir.path().string() + "' && '" + MAXRUN_PATH + "' -M '" + MAXHOST_PROBE_DIR +
                              "' " + arguments + " 2>'" + (dir / "stderr").string() + "'";
        Outcome r;
        r.out = testing_support::commandOutput(command, &r.status);
        r.err = testing_support::readFile(dir / "stderr");
        return r;
    }

    std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> found;
        std::istringstream in(text);
        // getline drops each newline, and a final newline adds no empty line.
        for (std::string line; std::getline(in, line);)
            found.push_back(line);
        return found;
    }

    testing_support::TempDir dir;
};

TEST_F(MaxRun, HelpDocumentsTheUsage)
{
    Outcome r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("Usage: maxrun [options] 'CLASS"));
    for (const char* option : {"--message", "--script", "--duration", "--out", "--buffer NAME=FILE", "--modules", "--path",
                               "--samplerate", "--vectorsize", "--dialog", "--cancel-dialog", "--realtime", "--max-version",
                               "--ableton-live"})
        EXPECT_THAT(r.out, HasSubstr(option));
}

TEST_F(MaxRun, BadInputEndsWithAClearMessageAndAnExitStatus)
{
    testing_support::writeFile(dir / "bad.txt", "0 outlets\nsoon bang\n");
    // Without a writer, a named pipe would hold the run at its first read.
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    // Each case pairs arguments with the expected exit status and a piece of standard error. The
    // cases expect 2 for bad times, options, durations, rates, missing or extra box text and
    // script errors, and 1 for objects that cannot be created and sound files that cannot be read.
    const struct {
        const char* arguments;
        int status;
        const char* error;
    } cases[] = {
        {"nosuch~", 1, "maxrun: no object named \"nosuch~\""},
        {"'hostprobe~ @label refuse'", 1, "could not create \"hostprobe~ @label refuse\""},
        {"'\"hostprobe~'", 1, "malformed box text"},
        {"''", 1, "empty box text"},
        {"-m 'soon bang' hostprobe~", 2, "bad time \"soon\""},
        {"-m '-5 bang' hostprobe~", 2, "bad time \"-5\""},
        {"-m '5' hostprobe~", 2, "no message after the time 5"},
        {"-s bad.txt hostprobe~", 2, "bad.txt:2: bad time \"soon\""},
        {"-s missing.txt hostprobe~", 2, "cannot read script"},
        {"-b snd=missing.wav hostprobe~", 1, "cannot read sound file"},
        {"-b snd=pipe.wav hostprobe~", 1, "cannot read sound file pipe.wav: it is a named pipe, not a file"},
        {"-b snd hostprobe~", 2, "bad --buffer"},
        {"-d soon hostprobe~", 2, "bad duration"},
        {"-r 0 hostprobe~", 2, "bad sample rate"},
        {"--bogus hostprobe~", 2, "unknown or incomplete option"},
        {"", 2, "no box text given"},
        {"hostprobe~ extra", 2, "give the box text as one argument"},
    };
    for (const auto& c : cases) {
        // Every case is its own process in the same directory, so bad.txt and pipe.wav serve all
        // of them.
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_THAT(r.err, HasSubstr(c.error)) << c.arguments;
    }
}

TEST_F(MaxRun, PrintsEveryMessageAfterItsOutletAndTheConsoleOnStandardError)
{
    // Every standard output line begins with the outlet number. The version given as 720 comes
    // back as 1824, which is 0x720 in decimal.
    Outcome r = run("-m '0 outlets' -m '0 5' -m '2 dict b 1 a 2' -m '2 \"no such\"' -m '1 version' --max-version 720 hostprobe~");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(lines(r.out), testing::ElementsAre("3 gainset 3", "3 dsp64 44100.0 64 0 1 1 0", "2 7", "3 right", "3 gotint 5",
                                                   "3 version 1824", "3 keys b a", "3 anything \"no such\""));
    EXPECT_THAT(r.err, HasSubstr("hostprobe~ registered\n"));
}

// Blocks run back to back while nothing is due between them; a timed message
// and a clock still land between the same two blocks as when each block
// returns to the main thread (blocks of 64 frames at 44.1 kHz).
TEST_F(MaxRun, TimedMessagesAndClocksKeepTheirBlocks)
{
    // The printed times are those block edges in milliseconds at 44.1 frames per ms: 448 / 44.1 =
    // 10.1587 and 960 / 44.1 = 21.7687.
    Outcome r = run("-m '10 schedule 0' -m '20 clock 0.5' -d 30 hostprobe~");
    ASSERT_EQ(r.status, 0) << r.err;
    // The message goes before the block that starts at 7 * 64 frames, the
    // clock fires after the block that ends at 15 * 64 frames.
    EXPECT_THAT(lines(r.out), testing::ElementsAre("3 gainset 3", "3 dsp64 44100.0 64 0 1 1 0",
                                                   "3 scheduled main 10.158730158730158 1 9",
                                                   "3 clock 21.768707482993197 1"));
}

TEST_F(MaxRun, WritesTheSignalOutletsToAWaveFile)
{
    Outcome r = run("-d 10 -o out.wav 'hostprobe~ @level 0.25'");
    ASSERT_EQ(r.status, 0) << r.err;
    SoundData data = readSoundFile(dir / "out.wav");
    EXPECT_EQ(data.channels, 2);
    EXPECT_EQ(data.sampleRate, 44100);
    EXPECT_EQ(data.frames, 7 * 64); // whole blocks covering 10 ms
    // Samples are interleaved, so indices 0 and 1 are the two channels of the first frame.
    EXPECT_EQ(data.samples[0], 0.25f);
    EXPECT_EQ(data.samples[1], 0.5f);

    // 1 ms at 48 kHz is 48 frames, rounded up to two 32-frame blocks, giving 64; index 2 is the
    // third channel of the first frame.
    Outcome mc = run("-r 48000 -v 32 -d 1 -o mc.wav 'hostprobe~ @mc 1 @chans 3'");
    ASSERT_EQ(mc.status, 0) << mc.err;
    SoundData wide = readSoundFile(dir / "mc.wav");
    EXPECT_EQ(wide.channels, 3);
    EXPECT_EQ(wide.sampleRate, 48000);
    EXPECT_EQ(wide.frames, 64);
    EXPECT_EQ(wide.samples[2], 1.5f);
}

// An output file that cannot be written ends the run with its one line and
// status 1, in real time as offline.
TEST_F(MaxRun, AnOutputFileThatCannotBeWrittenEndsTheRunWithItsCause)
{
    for (const char* mode : {"", "--realtime "})
        for (const char* out : {"no/such/out.wav", "/dev/full"}) {
            Outcome r = run(std::string(mode) + "-d 1000 -o " + out + " 'hostprobe~ @perform 1'");
            EXPECT_EQ(r.status, 1) << mode << out << "\n" << r.err;
            EXPECT_THAT(lines(r.err), testing::Contains(testing::StartsWith(std::string("maxrun: cannot write ") + out + ": ")))
                << mode << out;
        }
}

TEST_F(MaxRun, FillsBuffersSearchesFilesAndAnswersDialogs)
{
    // 0.1 s of stereo at 8000 Hz is 800 frames, which is what bufferinfo reports as "2 800 …
    // 8000.0".
    hosttest::soxSine(dir / "tone.wav", 8000, 2);
    std::filesystem::create_directories(dir / "files");
    testing_support::writeFile(dir / "files" / "x.txt", "x");
    // --dialog answers the first opendialog with tone.wav and --cancel-dialog the second; -p adds
    // files to the search path that locate uses.
    Outcome r = run("-b snd=tone.wav -p files --dialog tone.wav --cancel-dialog -m '0 buffer snd' -m '0 bufferinfo' "
                "-m '0 locate x.txt' -m '0 opendialog' -m '0 opendialog' --no-dsp hostprobe~");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    // The first line is left unchecked; only the five answers that follow are matched.
    ASSERT_EQ(out.size(), 6u) << r.out;
    EXPECT_EQ(out[1], "3 buffer 1");
    EXPECT_THAT(out[2], testing::MatchesRegex("3 bufferinfo 2 800 .* 8000\\.0"));
    EXPECT_EQ(out[3], "3 located " + (dir / "files" / "x.txt").string() + " TEXT");
    EXPECT_EQ(out[4], "3 chosen " + (dir / "tone.wav").string());
    EXPECT_EQ(out[5], "3 cancelled");
}

TEST_F(MaxRun, TheSameScriptGivesTheSameBytesOnEveryRun)
{
    testing_support::writeFile(dir / "script.txt", "# threads meet on every block\n"
                                                   "0 clock 3\n0 schedule 1.5\n0 qelem 2\n0 fromthread\n"
                                                   "2.5 defer\n4 clock 0.2\n6 perform 0\n");
    // Both runs share the script and differ only in their output file, so equal standard output
    // and equal wave bytes show the run does not depend on thread timing.
    auto once = [&](const std::string& wav) {
        Outcome r = run("-s script.txt -d 12 -o " + wav + " 'hostprobe~ @perform 1'");
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    std::string first = once("a.wav");
    std::string second = once("b.wav");
    EXPECT_EQ(first, second);
    EXPECT_THAT(first, HasSubstr("3 scheduled audio "));
    EXPECT_THAT(first, HasSubstr("3 qelem 1 1"));
    EXPECT_TRUE(testing_support::readFile(dir / "a.wav") == testing_support::readFile(dir / "b.wav")) << "the wave files differ";
}

// In real time too a timed message arrives between the same two blocks as
// offline: the run pauses there for it, then keeps its pace.
TEST_F(MaxRun, RealTimeRunsPaceTheSameBlocksAndSendMessagesAtTheirTime)
{
    for (const char* mode : {"", "--realtime "}) {
        // Both modes run the same arguments. 20 ms is 882 frames, rounded up to 14 blocks of 64
        // (896 frames). "level 0" at 10 ms should take effect from the block at frame 448.
        Outcome r = run(std::string(mode) + "-d 20 -o out.wav -m '0 clock 5' -m '10 level 0' -m '10 schedule 0' 'hostprobe~ @perform 1'");
        ASSERT_EQ(r.status, 0) << mode << r.err;
        EXPECT_THAT(r.out, HasSubstr("3 clock ")) << mode;
        EXPECT_THAT(r.out, HasSubstr("3 scheduled main 10.158730158730158 1 ")) << mode;
        SoundData data = readSoundFile(dir / "out.wav");
        ASSERT_EQ(data.frames, 14 * 64) << mode;
        // The message at 10 ms goes before the block that starts at 7 * 64 frames.
        EXPECT_EQ(data.samples[2 * (7 * 64 - 1)], 0.5f) << mode;
        EXPECT_EQ(data.samples[2 * 7 * 64], 0.0f) << mode;
    }
}

} // namespace
