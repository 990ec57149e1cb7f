/*
 * Drives an AudioFilePlayer through OSC messages handled by ProcessMessage and checks, for each
 * address family, which argument forms it takes, refuses with a false return, or rejects with an
 * exception text. The fixture writes a two-channel 48 kHz WAV file, configures a two-channel
 * player, attaches a recording listener and host, and installs a searcher that resolves only
 * "song.wav", so messages open the file by that name. Results are read back through dumped
 * messages, exception texts, the state bundle, the information lines, outlet descriptions and the
 * static count of route rows each message tests.
 */
#include "dsp/AudioFilePlayer.h"

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "common/Exception.h"
#include "files/File.h"
#include "osc/FilePathSearcher.h"
#include "osc/OscArgument.h"
#include "osc/OscMessage.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace player_test;
using kvx::OscAddressPattern;
using kvx::OscArgument;
using kvx::OscMessage;
using kvx::PatchCordType;
using Kind = RecordingListener::Report;

namespace {

// Every block here is 64 frames; nextFrame reads only the first three samples of one.
constexpr unsigned int blockSize = 64;

// Adds the arguments in order, so a test can vary their number and types.
OscMessage message(char const* address, std::vector<OscArgument> const& arguments = {})
{
    OscMessage built{OscAddressPattern(address)};
    for (OscArgument const& argument : arguments)
        built.Add(argument);
    return built;
}

// Wraps a C string as a string argument, the form names are given in.
OscArgument text(char const* value)
{
    return OscArgument(kvx::String(value));
}

// The host's file search stand-in: names it knows, or nothing.
class NameSearcher : public kvx::FilePathSearcher {
public:
    explicit NameSearcher(std::map<std::string, std::string> known) : paths(std::move(known)) {}
    // Looks up the exact name among the known ones; any other name gives an empty string, which
    // for an unknown name ends in the "Could not find file" failure checked below.
    kvx::String SearchInPath(kvx::String const& name) override
    {
        auto const found = paths.find(name.ToStdString());
        return found == paths.end() ? kvx::String() : kvx::String(found->second.c_str());
    }

private:
    std::map<std::string, std::string> paths;
};

class AudioFilePlayerMessagesTest : public testing::Test {
protected:
    AudioFilePlayerMessagesTest()
    {
        // Two channels of 144000 frames at 48000 Hz, three seconds, so seeks of one and two
        // seconds stay inside the file.
        path = writeSoundFile(dir / "song.wav", 2, 144000, 48000).string();
        player.Configure(48000.0, blockSize, true);
        player.AddListener(&listener);
        player.AddHostListener(&host);
        // Only "song.wav" resolves, to the file just written.
        player.SetFilePathSearcher(new NameSearcher({{"song.wav", path}}));
    }

    // True when the player takes the message; exceptions pass through to the caller.
    bool handles(OscMessage const& m) { return player.ProcessMessage(m, kvx::MessageFlag::normal); }

    // Returns the exception's text, or "no exception" when the message was handled or refused
    // without throwing.
    std::string failureOf(OscMessage const& m)
    {
        try {
            handles(m);
        } catch (kvx::Exception const& e) {
            return e.what();
        }
        return "no exception";
    }

    // The first frame of the next block, as a frame number of the file.
    uint64_t nextFrame()
    {
        Output const output = runBlocks(player, 1, blockSize);
        // Searches the file for the frame whose samples match the block's first three on channel
        // 0; three consecutive samples guard against a chance match on one value. After a seek
        // this is the frame the new segment starts at.
        for (uint64_t f = 0; f < 144000; ++f)
            if (expectedSample(f, 0) == output.channels[0][0] && expectedSample(f + 1, 0) == output.channels[0][1] &&
                expectedSample(f + 2, 0) == output.channels[0][2])
                return f;
        // No match: all bits set, a value no frame of this file can take.
        return ~uint64_t(0);
    }

    testing_support::TempDir dir;
    LogCapture quiet;
    std::string path;
    RecordingListener listener;
    RecordingHost host;
    // Declared last, so it is destroyed before the listener and host it holds pointers to.
    TestPlayer player{2, 192000};
};

} // namespace

TEST_F(AudioFilePlayerMessagesTest, OpensWithOneNameUnderAnyOfItsFourAddresses)
{
    for (char const* address : {"/open", "/load", "/file", "/filename"}) {
        listener.clear();
        EXPECT_TRUE(handles(message(address, {text("song.wav")}))) << address;
        // Each form opens the file and dumps exactly one /filename line, with the full path the
        // searcher returned, quoted.
        EXPECT_EQ(listener.dumpedMessages("/filename"), std::vector<std::string>{"/filename \"" + path + "\""});
    }
    // The binding answers a bare "/open" with a dialog; other forms are not the player's.
    EXPECT_FALSE(handles(message("/open")));
    // Two names, or a number instead of a name, are not an open at all: the player returns false
    // instead of throwing.
    EXPECT_FALSE(handles(message("/open", {text("song.wav"), text("song.wav")})));
    EXPECT_FALSE(handles(message("/open", {OscArgument(3)})));
    // A name the searcher does not know is a failure, not a refusal: the message is the player's,
    // and it throws.
    EXPECT_EQ(failureOf(message("/load", {text("nowhere.wav")})), "Could not find file \"nowhere.wav\"");
}

TEST_F(AudioFilePlayerMessagesTest, LoopTakesATruthValue)
{
    struct Case {
        OscArgument argument;
        bool loops;
    };
    // In these cases a floating value is true at 1.0 and false at 0.5 and 0.99999, as if truncated
    // toward zero; an integer is true when non-zero, -3 included.
    Case const cases[] = {
        {OscArgument(1.0f), true},  {OscArgument(0.5f), false}, {OscArgument(true), true},
        {OscArgument(false), false}, {OscArgument(2), true},     {OscArgument(0), false},
        {OscArgument(0.99999), false}, {OscArgument(-3LL), true},
    };
    for (Case const& c : cases) {
        EXPECT_TRUE(handles(message("/loop", {c.argument})));
        EXPECT_EQ(player.IsLooping(), c.loops) << c.argument.ToString().ToStdString();
    }
    // A missing or text argument is refused rather than read as false.
    EXPECT_FALSE(handles(message("/loop")));
    EXPECT_FALSE(handles(message("/loop", {text("on")})));
}

TEST_F(AudioFilePlayerMessagesTest, SeekForms)
{
    // Seeking or starting before any file is open throws rather than being refused.
    EXPECT_EQ(failureOf(message("/seek", {OscArgument(1000)})), "No open file");
    EXPECT_EQ(failureOf(message("/start")), "No open file");
    EXPECT_TRUE(handles(message("/open", {text("song.wav")})));

    // 1000 ms at 48 kHz is frame 48000.
    EXPECT_TRUE(handles(message("/seek", {OscArgument(1000)})));
    EXPECT_EQ(nextFrame(), 48000u);
    // Two times form a segment whatever their order: 2000 and 1000 ms start at the lower, frame
    // 48000 again.
    EXPECT_TRUE(handles(message("/seek", {OscArgument(2000.0f), OscArgument(1000LL)})));
    EXPECT_EQ(nextFrame(), 48000u);
    // Without a time the seek goes back to frame 0.
    EXPECT_TRUE(handles(message("/seek")));
    EXPECT_EQ(nextFrame(), 0u);
    // A text time or a third argument is refused.
    EXPECT_FALSE(handles(message("/seek", {text("1000")})));
    EXPECT_FALSE(handles(message("/seek", {OscArgument(1), OscArgument(2), OscArgument(3)})));
}

TEST_F(AudioFilePlayerMessagesTest, MarkerSeekForms)
{
    EXPECT_TRUE(handles(message("/open", {text("song.wav")})));
    // A valid label or identifier in a file with no markers fails with this one text.
    EXPECT_EQ(failureOf(message("/seek/marker/bylabel", {OscArgument(3)})), "there is no marker");
    EXPECT_EQ(failureOf(message("/seek/marker/byid", {OscArgument(2.0)})), "there is no marker");
    // Identifiers beyond the markers' are refused whole, in either form.
    for (OscArgument const& beyond : {OscArgument(4294967297LL), OscArgument(4294967297.0)})
        EXPECT_EQ(failureOf(message("/seek/marker/byid", {beyond})),
                  "no marker with ID \"4294967297\": marker IDs go from 0 to 65535");

    // Forms that are no marker seek at all.
    EXPECT_FALSE(handles(message("/seek/marker/bylabel", {OscArgument(3.5f)})));
    // A negative or text identifier is refused with false, as is the fractional label before them;
    // they never reach the marker lookup.
    EXPECT_FALSE(handles(message("/seek/marker/byid", {OscArgument(-1)})));
    EXPECT_FALSE(handles(message("/seek/marker/byid", {text("2")})));
}

TEST_F(AudioFilePlayerMessagesTest, TransportMessages)
{
    EXPECT_TRUE(handles(message("/open", {text("song.wav")})));
    EXPECT_TRUE(handles(message("/start")));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(handles(message("/pause")));
    EXPECT_FALSE(player.IsPlaying());
    // /switch toggles playback: after a pause it plays again.
    EXPECT_TRUE(handles(message("/switch")));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(handles(message("/stop")));
    EXPECT_FALSE(player.IsPlaying());
    // /start takes no argument; with one it is refused.
    EXPECT_FALSE(handles(message("/start", {OscArgument(1)})));
    // A pattern runs every form it matches, in the forms' order: start, then stop.
    EXPECT_TRUE(handles(message("/st*")));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(listener.values(Kind::progress).back(), 0.0) << "the start ran";
}

TEST_F(AudioFilePlayerMessagesTest, ReportsThePlayedTotal)
{
    // With no file the played total is reported as 0.
    EXPECT_TRUE(handles(message("/report")));
    EXPECT_EQ(listener.dumpedMessages("/played/total"), std::vector<std::string>{"/played/total 0"});

    EXPECT_TRUE(handles(message("/open", {text("song.wav")})));
    EXPECT_TRUE(handles(message("/start")));
    // Fills the ring for the first ten blocks so each finds its frames.
    player.fillRing(10 * blockSize);
    runBlocks(player, 10, blockSize);
    // A seek keeps counting.
    EXPECT_TRUE(handles(message("/seek", {OscArgument(2000)})));
    runBlocks(player, 5, blockSize);
    listener.clear();
    EXPECT_TRUE(handles(message("/report")));
    // Fifteen blocks of 64 frames at 48 kHz, the ten before the seek and the five after it: 960
    // frames, 20 ms.
    float const expected = static_cast<float>(15.0 * blockSize * 1000.0 / 48000.0);
    // Both sides are printed through OscArgument's formatting of the same float, so they compare
    // as text.
    EXPECT_EQ(listener.dumpedMessages("/played/total"),
              std::vector<std::string>{"/played/total " + OscArgument(expected).ToString().ToStdString()});
}

TEST_F(AudioFilePlayerMessagesTest, MetadataDump)
{
    // Both metadata addresses throw with no file open.
    for (char const* address : {"/dump/metadata", "/getmetadata"})
        EXPECT_EQ(failureOf(message(address)), "No open file");
    EXPECT_TRUE(handles(message("/open", {text("song.wav")})));
    for (char const* address : {"/dump/metadata", "/getmetadata"}) {
        listener.clear();
        EXPECT_TRUE(handles(message(address)));
        std::vector<std::string> const dumped = listener.dumpedMessages();
        // At least the file name and the marker count; the file name comes first.
        ASSERT_GE(dumped.size(), 3u);
        EXPECT_EQ(dumped.front(), "/filename \"" + path + "\"");
        // This file's marker count is 0, and it is dumped once per request.
        EXPECT_EQ(listener.dumpedMessages("/chunk/mark/marker/number"),
                  std::vector<std::string>{"/chunk/mark/marker/number 0"});
    }
}

TEST_F(AudioFilePlayerMessagesTest, StateOfAPlayerWithoutAFile)
{
    // Without a file the state still starts with an empty file name and the loop flag, so
    // restoring it can close a file.
    kvx::StringArray const state = player.GetStateAsOscBundle().ToStringArray();
    ASSERT_GE(state.Size(), 3u);
    EXPECT_EQ(state[0].ToStdString(), "/filename \"\"");
    EXPECT_EQ(state[1].ToStdString(), "/loop 0");
    EXPECT_EQ(state[2].ToStdString(), "/dsp/mute 0") << "the processor's state follows";
}

TEST_F(AudioFilePlayerMessagesTest, InformationLines)
{
    kvx::StringArray lines;
    // Without a file, a single line.
    player.PrintInfos(lines);
    ASSERT_EQ(lines.Size(), 1u);
    EXPECT_EQ(lines[0].ToStdString(), "no audio file");

    EXPECT_TRUE(handles(message("/open", {text("song.wav")})));
    // Called again on the same array, it replaces the lines rather than appending: the size goes
    // from 1 to 2, not 3.
    player.PrintInfos(lines);
    ASSERT_EQ(lines.Size(), 2u);
    // The path first, then the details in parentheses, which give the rate as "48 kHz".
    EXPECT_EQ(lines[0].ToStdString(), path);
    std::string const details = lines[1].ToStdString();
    EXPECT_EQ(details.front(), '(');
    EXPECT_EQ(details.back(), ')');
    EXPECT_NE(details.find("48 kHz"), std::string::npos) << details;
    std::ostringstream stream;
    player.PrintInfos(stream);
    // The stream form writes the same two lines joined by one newline, with none after the last.
    EXPECT_EQ(stream.str(), path + "\n" + details);
}

TEST_F(AudioFilePlayerMessagesTest, OutletDescriptions)
{
    struct Case {
        int index;
        PatchCordType type;
        char const* text;
    };
    // Per-channel cords give one outlet per output, then the position, then dumpout; a
    // multichannel cord carries both outputs on outlet 0. An index past the last outlet, a
    // negative one or an unknown cord type gives "dumpout".
    Case const cases[] = {
        {0, PatchCordType::oneCordPerChannel, "output #1"},
        {1, PatchCordType::oneCordPerChannel, "output #2"},
        {2, PatchCordType::oneCordPerChannel, "playback position"},
        {3, PatchCordType::oneCordPerChannel, "dumpout"},
        {-1, PatchCordType::oneCordPerChannel, "dumpout"},
        {0, PatchCordType::multichannelCord, "output (2 channels)"},
        {1, PatchCordType::multichannelCord, "playback position"},
        {2, PatchCordType::multichannelCord, "dumpout"},
        {0, static_cast<PatchCordType>(7), "dumpout"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(player.GetOutletDescription(c.index, c.type).ToStdString(), c.text) << c.index;
}

// One pass over the ladder (common messages, the processor's, the player's):
// every row is tested at most once, a plain address stops at the row that
// handles it, and an address with wildcards is offered to every row.
TEST_F(AudioFilePlayerMessagesTest, AMessageIsMatchedInOnePassOverTheLadder)
{
    // Counts the rows handled at any level and notes, counting from 1, where the first /loop row
    // falls among them: the number of rows a plain /loop tests.
    unsigned long rows = 0;
    unsigned long loopRow = 0;
    for (kvx::OscRouteLevel const* level : player.GetRouteLevels())
        for (unsigned long i = 0; i < level->GetNumRows(); ++i) {
            kvx::OscRouteLevel::Row const row = level->GetRow(i);
            if (!row.handledHere)
                continue;
            ++rows;
            if (loopRow == 0 && std::string((*row.addresses)[0]) == "/loop")
                loopRow = rows;
        }
    ASSERT_NE(loopRow, 0u);
    // Three levels: common messages, the processor's and the player's.
    ASSERT_EQ(player.GetRouteLevels().size(), 3u);

    struct Case {
        OscMessage sent;
        bool handled;
        unsigned long tested;
    };
    // A plain /loop stops at its row; an unknown address and a /loop whose text argument its row
    // refuses go through every row; a pattern is offered to every row even though /loop handles
    // it.
    Case const cases[] = {
        {message("/loop", {OscArgument(1)}), true, loopRow},
        {message("/unknown"), false, rows},
        {message("/loop", {text("yes")}), false, rows},
        {message("/{loop,stop}", {OscArgument(0)}), true, rows},
    };
    for (Case const& c : cases) {
        // The tested-row count is static and cumulative, so each case is measured as a difference.
        unsigned long const before = kvx::OscRouteLevel::GetNumRowsTested();
        EXPECT_EQ(handles(c.sent), c.handled) << c.sent.ToString();
        EXPECT_EQ(kvx::OscRouteLevel::GetNumRowsTested() - before, c.tested) << c.sent.ToString();
    }
    // The pattern's /loop 0 ran after the first case's /loop 1, so looping is off.
    EXPECT_FALSE(player.IsLooping());
}

// Every row of the ladder is documented or says why not, and a row that no
// level handles (the host binding's) is documented; the object's own tests
// check such rows against the binding. The documentation's text is
// AudioFilePlayerDocumentationTest's.
TEST_F(AudioFilePlayerMessagesTest, EveryRowIsDocumentedOrSaysWhyNot)
{
    unsigned long documented = 0;
    for (kvx::OscRouteLevel const* level : player.GetRouteLevels())
        for (unsigned long i = 0; i < level->GetNumRows(); ++i) {
            kvx::OscRouteLevel::Row const row = level->GetRow(i);
            std::string const address = (*row.addresses)[0];
            // Each row is either documented or hidden, never both or neither.
            EXPECT_NE(row.documented, row.hidden) << address;
            // A row no level handles here must still be documented.
            EXPECT_TRUE(row.handledHere || row.documented) << address;
            documented += row.documented ? 1 : 0;
        }
    // The snapshot manager and the windows add their own entries.
    EXPECT_GT(player.GetOscDocumentation(true).GetNumEntries(), documented);
}

// What the state hands back is accepted: the file's own facts without effect.
TEST_F(AudioFilePlayerMessagesTest, ReadOnlyStateEntriesAreAccepted)
{
    // Accepted with no file open and without anything reaching the host: no post at all.
    EXPECT_TRUE(handles(message("/channel/number", {OscArgument(2)})));
    EXPECT_TRUE(handles(message("/length", {OscArgument(1234.5f)})));
    // The type still matters: a text length is refused.
    EXPECT_FALSE(handles(message("/length", {text("long")})));
    EXPECT_TRUE(host.posts().empty());
}
