/*
 * Drives OscPresetManager through a TestProcessor whose gain, loop and label state is saved to
 * files and loaded back, either by preset messages or by direct calls. TemporaryHome provides the
 * presets folder and the paths for each test. The PresetEvents listener records what the manager
 * announces, and processor.listener collects what is posted. The tests cover the file format
 * chosen by extension, refused messages and files, the order of listener calls, snapshots in
 * presets, nested loads, failed saves and loads of text that is no preset.
 */
#include "FileSizeLimit.h"
#include "OscTestSupport.h"
#include "OscInterfaceTestProcessor.h"
#include "common/Exceptions.h"
#include "osc/OscNestedLoadGuard.h"
#include "osc/OscPresetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using kvx::File;
using kvx::MessageFlag;
using kvx::OscPresetManager;
using osc_test::message;
using osc_test::TemporaryHome;
using osc_test::TestProcessor;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

File fileAt(std::filesystem::path const& path)
{
    return File(kvx::String(path.string()));
}

// The messages of a text bundle file, its header left out.
std::vector<std::string> bodyOf(std::filesystem::path const& path)
{
    std::vector<std::string> body;
    // Blank lines and lines starting with '#' are skipped, so only message lines are compared.
    for (kvx::String const& line : kvx::StringArray::SplitString(kvx::String(readFile(path)), '\n', true))
        if (!line.IsEmpty() && line[0] != '#')
            body.push_back(line.ToStdString());
    return body;
}

// Records each notification as its kind plus the file's full path, so a test can compare the whole
// sequence at once.
class PresetEvents : public OscPresetManager::Listener {
public:
    void AboutToLoadPreset(kvx::OscInterface&, File const& file) override
    {
        events.push_back("about to load " + file.GetFullPathName().ToStdString());
    }
    void PresetLoaded(kvx::OscInterface&, File const& file, OscPresetManager::Milliseconds const&) override
    {
        events.push_back("loaded " + file.GetFullPathName().ToStdString());
    }
    void PresetSaved(kvx::OscInterface&, File const& file) override
    {
        events.push_back("saved " + file.GetFullPathName().ToStdString());
    }
    std::vector<std::string> events;
};

} // namespace

TEST(OscPresetManager, FormatFollowsTheExtension)
{
    // The extension picks the format without regard to case, and a file with no extension is text.
    EXPECT_EQ(OscPresetManager::formatFromExtension(File("/p/x")), OscPresetManager::Format::text);
    EXPECT_EQ(OscPresetManager::formatFromExtension(File("/p/x.TXT")), OscPresetManager::Format::text);
    EXPECT_EQ(OscPresetManager::formatFromExtension(File("/p/x.Osc")), OscPresetManager::Format::binary);
    EXPECT_EQ(OscPresetManager::formatFromExtension(File("/p/x.coll")), OscPresetManager::Format::coll);
    // Any other extension throws, and the error names the file.
    EXPECT_EQ(osc_test::errorOf([] { OscPresetManager::formatFromExtension(File("/p/x.wav")); }),
              "unexpected file extension for file \"/p/x.wav\"");
}

TEST(OscPresetManager, SaveMessageWritesTextInThePresetsFolder)
{
    TemporaryHome home;
    TestProcessor processor;
    PresetEvents events;
    processor.GetPresetManager().AddListener(&events);
    processor.gain = 0.5;
    // The save message writes x.txt under the presets folder; the loop flag is saved as 0 and the
    // label is quoted.
    EXPECT_TRUE(processor.ProcessMessage(message("/preset/save x"), MessageFlag::normal));

    std::filesystem::path const saved = home.presets() / "x.txt";
    EXPECT_EQ(bodyOf(saved), (std::vector<std::string>{"/gain 0.5", "/loop 0", "/label \"none\""}));
    // The processor posts the saved path, listeners hear one save and the manager remembers the
    // file.
    EXPECT_EQ(processor.listener.texts(), std::vector<std::string>{"file saved: \"" + saved.string() + "\""});
    EXPECT_EQ(events.events, std::vector<std::string>{"saved " + saved.string()});
    EXPECT_EQ(processor.GetPresetManager().GetLastSavedFile().GetFullPathName().ToStdString(), saved.string());

    // /preset/store acts as save, and its second argument ends every message line but the last.
    EXPECT_TRUE(processor.ProcessMessage(message("/preset/store y \";\""), MessageFlag::normal));
    EXPECT_EQ(bodyOf(home.presets() / "y.txt"), (std::vector<std::string>{"/gain 0.5;", "/loop 0;", "/label \"none\""}));
}

TEST(OscPresetManager, LoadMessageRestoresTheStateInEveryFormat)
{
    TemporaryHome home;
    // Each name is exported and then loaded into a fresh processor; the bare "p" gets .txt added,
    // and the uppercase extension still picks coll.
    for (std::string const name : {"p", "p.txt", "p.coll", "p.osc", "p.COLL"}) {
        TestProcessor processor;
        processor.gain = 0.25;
        processor.loop = true;
        processor.label = "saved label";
        ASSERT_TRUE(processor.ProcessMessage(message(("/preset/export " + name).c_str()), MessageFlag::normal));
        std::string const path = (home.presets() / (name == "p" ? "p.txt" : name)).string();

        TestProcessor other;
        EXPECT_TRUE(other.ProcessMessage(message(("/preset/load \"" + path + "\"").c_str()), MessageFlag::normal));
        EXPECT_EQ(other.gain, 0.25) << name;
        EXPECT_TRUE(other.loop) << name;
        EXPECT_EQ(other.label, processor.label) << name;
        ASSERT_EQ(other.listener.posts.size(), 1u);
        std::string const posted = other.listener.posts[0].text;
        // The load time varies, so only the start of the post and its closing parenthesis are
        // checked.
        EXPECT_EQ(posted.rfind("file loaded: \"" + path + "\" (in ", 0), 0u) << posted;
        EXPECT_EQ(posted.back(), ')');
    }
}

TEST(OscPresetManager, OtherExtensionsAreRefusedBeforeWriting)
{
    TemporaryHome home;
    TestProcessor processor;
    LogCapture quiet;
    // Inside a bundle the error is posted rather than thrown, and no file is created.
    EXPECT_FALSE(processor.processBundle(osc_test::bundleOf({"/preset/save x.wav"}), MessageFlag::normal));
    std::string const path = (home.presets() / "x.wav").string();
    // The post quotes the message with its string argument in quotes, and the reason gives the
    // full path in the presets folder.
    EXPECT_EQ(processor.listener.texts(),
              std::vector<std::string>{"when processing \"/preset/save \"x.wav\"\". Reason: unexpected file extension "
                                       "for file \"" + path + "\""});
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OscPresetManager, PresetMessagesNeedTheirArguments)
{
    TemporaryHome home;
    TestProcessor processor;
    // Missing, extra or non-string arguments and unknown verbs are not routed at level 0.
    for (char const* text : {"/preset/save", "/preset/save 1", "/preset/save a b c", "/preset/load", "/preset/other x"})
        EXPECT_FALSE(osc_test::routedByLevel(processor, 0, message(text))) << text;
    // The loaded, saved and loading addresses are accepted, and nothing is posted for them.
    for (char const* text : {"/preset/loaded x", "/preset/saved", "/preset/loading y"})
        EXPECT_TRUE(osc_test::routedByLevel(processor, 0, message(text))) << text;
    EXPECT_TRUE(processor.listener.posts.empty());
    // With the /set prefix the save still runs and writes z.txt.
    EXPECT_TRUE(processor.ProcessMessage(message("/set/preset/save z"), MessageFlag::normal));
    EXPECT_TRUE(std::filesystem::exists(home.presets() / "z.txt"));
}

TEST(OscPresetManager, MissingFileRaisesWithoutNotifying)
{
    TemporaryHome home;
    TestProcessor processor;
    PresetEvents events;
    processor.GetPresetManager().AddListener(&events);
    LogCapture quiet;
    // A missing file throws NoSuchFile whether it is named in a message or passed to LoadPreset,
    // and listeners are not even told that a load is about to start.
    EXPECT_THROW(processor.ProcessMessage(message("/preset/load nowhere.txt"), MessageFlag::normal),
                 kvx::exceptions::NoSuchFile);
    EXPECT_THROW(processor.LoadPreset(fileAt(home.path() / "absent.txt"), MessageFlag::normal),
                 kvx::exceptions::NoSuchFile);
    EXPECT_TRUE(events.events.empty());
}

TEST(OscPresetManager, ListenersHearLoadsInOrder)
{
    TemporaryHome home;
    TestProcessor processor;
    PresetEvents events;
    OscPresetManager& manager = processor.GetPresetManager();
    // The listener added twice and the null one add no events: each load still yields one pair.
    manager.AddListener(&events);
    manager.AddListener(&events);
    manager.AddListener(nullptr);

    std::filesystem::path const partial = home.path() / "partial";
    writeFile(partial, "/gain 3\n/unknown 1\n/label after\n");
    // A refused line does not stop the load. The lines before and after it apply, the refusal is
    // posted and LoadPreset returns false.
    EXPECT_FALSE(processor.LoadPreset(fileAt(partial), MessageFlag::normal));
    EXPECT_EQ(processor.gain, 3.0);
    EXPECT_EQ(processor.label, "after");
    EXPECT_EQ(processor.listener.texts(),
              std::vector<std::string>{"when processing \"/unknown 1\". Reason: unsupported message ?"});
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"about to load " + partial.string(), "loaded " + partial.string()}));

    events.events.clear();
    std::filesystem::path const sound = home.path() / "tone.wav";
    writeFile(sound, "RIFF");
    // A file with the wrong extension is announced as about to load and then throws, with no
    // loaded event.
    EXPECT_EQ(osc_test::errorOf([&] { processor.LoadPreset(fileAt(sound), MessageFlag::normal); }),
              "unexpected file extension for file \"" + sound.string() + "\"");
    EXPECT_EQ(events.events, std::vector<std::string>{"about to load " + sound.string()});
    // The failed load leaves the last loaded file as it was before.
    EXPECT_EQ(manager.GetLastLoadedFile().GetFullPathName().ToStdString(), partial.string());

    events.events.clear();
    // Loading from a bundle reports an empty path to listeners and clears the last loaded file.
    EXPECT_TRUE(processor.LoadPresetFrom(osc_test::bundleOf({"/gain 4"}), MessageFlag::normal));
    EXPECT_EQ(events.events, (std::vector<std::string>{"about to load ", "loaded "}));
    EXPECT_TRUE(manager.GetLastLoadedFile().IsEmpty());
}

TEST(OscPresetManager, SnapshotsFollowTheStateWhenAsked)
{
    TemporaryHome home;
    TestProcessor processor;
    // Passing true adds the snapshot lines, here for no snapshots, and the name without an
    // extension gets .txt.
    ASSERT_TRUE(processor.SavePreset(fileAt(home.path() / "with"), kvx::String::NewLine(), true));
    EXPECT_EQ(bodyOf(home.path() / "with.txt"),
              (std::vector<std::string>{"/gain 0", "/loop 0", "/label \"none\"", "/snapshot/number 0",
                                        "/snapshot/indices"}));

    ASSERT_TRUE(processor.SavePreset(fileAt(home.path() / "a.osc"), ",", false));
    ASSERT_TRUE(processor.SavePreset(fileAt(home.path() / "b.osc"), kvx::String::NewLine(), false));
    // In the binary format the separator has no effect on the bytes written.
    EXPECT_EQ(readFile(home.path() / "a.osc"), readFile(home.path() / "b.osc"));
}

TEST(OscPresetManager, LoadTimeIsTruncatedToWholeMilliseconds)
{
    using namespace std::chrono;
    // The time is truncated, not rounded: 2900 microseconds give 2 ms and 400 give 0.
    EXPECT_EQ(OscPresetManager::wholeMilliseconds(microseconds(2900)).count(), 2.0);
    EXPECT_EQ(OscPresetManager::wholeMilliseconds(microseconds(400)).count(), 0.0);
}

TEST(OscPresetManager, PresetThatLoadsItselfStopsAtTheNestingBound)
{
    TemporaryHome home;
    TestProcessor processor;
    std::filesystem::path const self = home.path() / "self.txt";
    std::filesystem::path const ping = home.path() / "ping.txt";
    std::filesystem::path const pong = home.path() / "pong.txt";
    // self loads itself, and ping and pong load each other, so both chains recurse until the
    // nesting bound stops them.
    writeFile(self, "/gain 1\n/preset/load \"" + self.string() + "\"\n");
    writeFile(ping, "/preset/load \"" + pong.string() + "\"\n");
    writeFile(pong, "/preset/load \"" + ping.string() + "\"\n");
    LogCapture quiet;
    for (auto const& start : {self, ping}) {
        processor.listener.posts.clear();
        EXPECT_FALSE(processor.LoadPreset(fileAt(start), MessageFlag::normal));
        // After the refusal the guard's depth is back to zero, so later loads start from the top
        // level.
        EXPECT_EQ(kvx::OscNestedLoadGuard::GetCurrentDepth(), 0u);
        // The refusal once; the loads around it posted their own failure
        // already and are not reported again as unsupported.
        std::vector<std::string> const texts = processor.listener.texts();
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        EXPECT_NE(texts[0].find("presets and snapshots nested more than 8 deep"), std::string::npos) << texts[0];
    }
    // One level down a failing line is posted once, and so is an unsupported one.
    std::filesystem::path const outer = home.path() / "outer.txt";
    std::filesystem::path const inner = home.path() / "inner.txt";
    // inner holds one unsupported line; outer loads inner and then sets loop.
    writeFile(inner, "/gain 2\n/nothing\n");
    writeFile(outer, "/preset/load \"" + inner.string() + "\"\n/loop 1\n");
    processor.listener.posts.clear();
    EXPECT_FALSE(processor.LoadPreset(fileAt(outer), MessageFlag::normal));
    // The inner refusal is posted once and not again for the outer line that loaded it, and the
    // outer load goes on past that line.
    EXPECT_EQ(processor.listener.texts(),
              std::vector<std::string>{"when processing \"/nothing\". Reason: unsupported message ?"});
    EXPECT_EQ(processor.gain, 2.0);
    EXPECT_TRUE(processor.loop);
}

TEST(OscPresetManager, FailedSaveKeepsTheOldFileAndSaysWhy)
{
    TemporaryHome home;
    TestProcessor processor;
    ASSERT_TRUE(processor.ProcessMessage(message("/preset/save keep"), MessageFlag::normal));
    std::filesystem::path const saved = home.presets() / "keep.txt";
    std::string const before = readFile(saved);

    processor.listener.posts.clear();
    // A 64 KiB label makes the preset larger than the 16 KiB limit set below, so the write fails.
    processor.label = std::string(64 * 1024, 'x');
    LogCapture quiet;
    bool handled = true;
    {
        // The limit lasts only for this scope, so the save after it succeeds.
        testing_support::FileSizeLimit const limit(16 * 1024);
        handled = processor.processBundle(osc_test::bundleOf({"/preset/save keep"}), MessageFlag::normal);
    }
    EXPECT_FALSE(handled);
    EXPECT_EQ(readFile(saved), before);
    EXPECT_EQ(processor.listener.texts(),
              std::vector<std::string>{"when processing \"/preset/save \"keep\"\". Reason: Error writing file \""
                                       + saved.string() + "\""});
    // Only keep.txt may remain in the presets folder after the failed write, and the trash stays
    // empty.
    for (auto const& entry : std::filesystem::directory_iterator(home.presets()))
        EXPECT_EQ(entry.path().filename(), "keep.txt") << "left behind: " << entry.path();
    EXPECT_FALSE(std::filesystem::exists(home.trash()) && !std::filesystem::is_empty(home.trash()));

    // A successful save over an existing file leaves exactly one entry in the trash.
    ASSERT_TRUE(processor.ProcessMessage(message("/preset/save keep"), MessageFlag::normal));
    EXPECT_NE(readFile(saved), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.trash()), std::filesystem::directory_iterator()), 1);
}

// Any text file can be named by mistake: its lines are refused one by one,
// each quoted briefly, and the tenth ends the load with one error for the file.
TEST(OscPresetManager, ALoadOfTextThatIsNoPresetStopsAfterTenRefusedLines)
{
    TemporaryHome home;
    TestProcessor processor;
    std::filesystem::path const text = home.path() / "notes.txt";
    std::string lines = "/gain 0.5\n";
    // One valid line is followed by 10000 long lines of prose; the load must stop long before
    // their end.
    for (int i = 0; i < 10000; ++i)
        lines += "line " + std::to_string(i) + " of some prose that runs on for well over sixty characters, " +
                 "as prose does\n";
    writeFile(text, lines);
    LogCapture quiet;
    EXPECT_THROW(processor.LoadPreset(fileAt(text), MessageFlag::normal), kvx::Exception);

    std::vector<std::string> const texts = processor.listener.texts();
    ASSERT_EQ(texts.size(), 10u);
    // 60 characters of the line and "..." at most between the quotes.
    std::string const frame = "when processing \"\". Reason: unsupported message ?";
    for (std::string const& refused : texts) {
        EXPECT_EQ(refused.rfind("when processing \"line ", 0), 0u) << refused;
        // Each quote holds at most 60 characters of the line plus "...", so a post stays within
        // the frame plus 63 characters.
        EXPECT_LE(refused.size(), frame.size() + 63) << refused;
    }
    // The tenth post is for the line numbered 9, since the prose lines are numbered from 0.
    EXPECT_NE(texts[9].find("line 9 "), std::string::npos) << texts[9];
    // Loading again throws again, and the exception names the file and the count of refused lines.
    try {
        processor.LoadPreset(fileAt(text), MessageFlag::normal);
    } catch (kvx::Exception const& stopped) {
        EXPECT_NE(std::string(stopped.what()).find("stopped loading \"" + text.string() + "\" after 10 refused lines"),
                  std::string::npos)
            << stopped.what();
    }

    // A preset with a few refused lines still loads to its end.
    writeFile(text, "/nothing 1\n/gain 0.25\n/neither\n");
    processor.listener.posts.clear();
    // Two refused lines stay below ten, so the load runs to the end, sets gain and returns false.
    EXPECT_FALSE(processor.LoadPreset(fileAt(text), MessageFlag::normal));
    EXPECT_EQ(processor.listener.texts().size(), 2u);
    EXPECT_EQ(processor.gain, 0.25);
}
