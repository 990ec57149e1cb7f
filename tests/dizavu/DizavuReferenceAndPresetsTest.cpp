// The player's presets, version lines and reference pages, through its box.

#include "DizavuFixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace dizavutest {

namespace {

namespace fs = std::filesystem;

// HOME and the Trash are folders of the test.
class DizavuReferenceAndPresets : public DizavuFixture {
protected:
    // HOME becomes the test's own folder and XDG_DATA_HOME is taken out of the environment, so
    // files the player writes to its home land under home.path(), where the tests look for them.
    DizavuReferenceAndPresets()
        : homeVariable("HOME", home.path().string())
        , dataHome("XDG_DATA_HOME", std::nullopt)
    {
    }

    // home is declared before homeVariable because members are built in declaration order and
    // homeVariable's initialiser reads home.path().
    testing_support::TempDir home;
    testing_support::ScopedEnv homeVariable;
    testing_support::ScopedEnv dataHome;
};

TEST_F(DizavuReferenceAndPresets, PresetsRoundTripTheStateOnTheMainThread)
{
    maxhost::Box& box = dizavu();
    // Each name has its own extension; the same round trip of the mute state runs once for each.
    for (char const* name : {"state.txt", "state.osc", "state.coll"}) {
        box.send("/dsp/mute 1");
        box.send(std::string("/preset/export ") + name);
        // Nothing is on disk until idle() lets the main thread run, which is why the check comes
        // before session->idle().
        EXPECT_FALSE(fs::exists(home / name)) << "the export waits for the main thread";
        session->idle();
        ASSERT_TRUE(fs::exists(home / name)) << name;
        // The mute is set back to 0 before loading, so the dump can only read true if the load
        // brought the exported value back.
        box.send("/dsp/mute 0");
        box.send(std::string("/preset/load ") + (home / name).string());
        session->idle();
        // Drains the dump outlet first, so the next dumped() holds only the reply to /dump.
        dumped(box, 2);
        box.send("/dump");
        EXPECT_THAT(dumped(box, 2), Contains(HasSubstr("/dsp/mute true;"))) << name;
        EXPECT_THAT(console(), ElementsAre(HasSubstr("file saved: \"" + (home / name).string() + "\""),
                                           HasSubstr("file loaded: \"" + (home / name).string() + "\"")))
            << name;
    }

    // A number is refused as a file name at once, while the load of a missing file reports only
    // after idle(); both lines are then expected in that order.
    box.send("/preset/export 3");
    box.send("/preset/load nothere.txt");
    session->idle();
    EXPECT_THAT(console(), ElementsAre(HasSubstr("invalid message: /preset/export 3"),
                                       HasSubstr("Couldn't locate file: \"nothere.txt\"")));
}

// A named pipe without a writer would hold the main thread: a preset or a
// snapshot file that is one is refused at once, saying what it is.
TEST_F(DizavuReferenceAndPresets, ANamedPipeIsRefusedAsPresetOrSnapshotFile)
{
    maxhost::Box& box = dizavu();
    for (char const* name : {"pipe.txt", "pipe.coll", "pipe.osc"}) {
        std::string const pipe = (home / name).string();
        // mkfifo makes a named pipe with no writer; the assertion stops the case if the pipe could
        // not be made.
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        box.send("/preset/load " + pipe);
        box.send("/snapshot/import " + pipe);
        session->idle();
        std::string const named = "Error reading file \"" + pipe + "\" (it is a named pipe, not a file)";
        // Both the preset load and the snapshot import must give the same refusal; the two lines
        // are matched in any order.
        EXPECT_THAT(console(), testing::UnorderedElementsAre(HasSubstr(named), HasSubstr(named)));
    }
}

// Snapshot indices are whole numbers from 0 to 4294967295, one per snapshot:
// what is none, or does not count them, is refused naming the value, and the
// snapshots keep their indices.
TEST_F(DizavuReferenceAndPresets, SnapshotIndicesThatAreNoIndexAreRefusedNamingThem)
{
    maxhost::Box& box = dizavu();
    // Two snapshots exist, so /snapshot/indices expects exactly two values below.
    box.send("/snapshot/add");
    box.send("/snapshot/add");
    struct Case {
        char const* indices;
        char const* reason;
    } const cases[] = {
        {"4294967296 1", "invalid snapshot index \"4294967296\""},
        {"4294967297 1", "invalid snapshot index \"4294967297\""},
        {"1.5 2", "invalid snapshot index \"1.5\""},
        {"a b", "invalid snapshot index \"a\""},
        {"1", "wrong number of snapshot indices : 1 given, 2 expected"},
        {"1 2 3", "wrong number of snapshot indices : 3 given, 2 expected"},
    };
    for (Case const& c : cases) {
        box.send(std::string("/snapshot/indices ") + c.indices);
        session->idle();
        EXPECT_THAT(console(), ElementsAre(HasSubstr(c.reason))) << c.indices;
    }
    // The refused cases must have left indices 1 and 2 in place, so these recalls post nothing;
    // after renumbering, the edge values 4294967295 and 0 must recall silently too.
    box.send("/snapshot/1/recall");
    box.send("/snapshot/2/recall");
    box.send("/snapshot/indices 4294967295 0");
    box.send("/snapshot/4294967295/recall");
    box.send("/snapshot/0/recall");
    session->idle();
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(DizavuReferenceAndPresets, VersionWithAndWithoutDetails)
{
    maxhost::Box& box = dizavu();
    box.send("/post/version");
    // The plain form posts one line; only the exact lower-case argument "details" gives the
    // fourteen-line form.
    EXPECT_EQ(console().size(), 1u);
    box.send("/post/version details");
    std::vector<std::string> const lines = console();
    ASSERT_EQ(lines.size(), 14u);
    // The Max version line is second and the endianness line last of the fourteen.
    EXPECT_THAT(lines[1], HasSubstr("Max: ???"));
    EXPECT_THAT(lines[13], HasSubstr("Endianness: little endian"));
    // A capitalised argument, an extra argument or a numeric argument each fall back to the
    // one-line form.
    for (char const* other : {"/post/version Details", "/post/version details 1", "/post/version 1"}) {
        box.send(other);
        EXPECT_EQ(console().size(), 1u) << other;
    }
}

TEST_F(DizavuReferenceAndPresets, ReferencePagesOfThePlayer)
{
    maxhost::Box& box = dizavu();
    // /exportref writes three pages into HOME, maxref XML, TeX and Markdown, and posts nothing
    // when it succeeds.
    box.send("/exportref");
    EXPECT_THAT(console(), IsEmpty());
    fs::path const xml = home / "kelt5.dizavu~.maxref.xml";
    ASSERT_TRUE(fs::exists(xml));
    // The TeX page's name carries "_tilda" where the object's name has "~".
    EXPECT_TRUE(fs::exists(home / "kelt5.dizavu_tilda.tex"));
    EXPECT_TRUE(fs::exists(home / "kelt5.dizavu~.md"));
    // The XML is checked for well-formedness only where xmllint is installed; otherwise the check
    // is skipped.
    if (testing_support::haveProgram("xmllint")) {
        EXPECT_EQ(testing_support::runCommand("xmllint --noout '" + xml.string() + "'"), 0);
    }

    std::string const page = testing_support::readFile(xml);
    EXPECT_THAT(page, HasSubstr("<c74object name=\"kelt5.dizavu~\" module=\"kelt5\">"));
    // buffersize is the one attribute expected with an empty type string.
    EXPECT_THAT(page, HasSubstr("<attribute name=\"buffersize\" type=\"\" set=\"1\" get=\"1\" size=\"1\">"));
    EXPECT_THAT(page, HasSubstr("<attribute name=\"channels\" type=\"int\""));
    EXPECT_THAT(page, HasSubstr("<attribute name=\"initwith\" type=\"string\""));
    EXPECT_THAT(page, HasSubstr("<attribute name=\"mc\" type=\"int\""));
    EXPECT_THAT(page, HasSubstr("<method name=\"/open\">"));
    EXPECT_THAT(page, HasSubstr("Compared with the host's own sound-file player"));
    for (char const* name : {"kelt5.recorder~", "play~", "record~"})
        EXPECT_THAT(page, HasSubstr("<seealso name=\"" + std::string(name) + "\"/>"));
    // The host's own box attributes varname and patching_rect must not appear in the page.
    for (char const* hidden : {"\"varname\"", "\"patching_rect\""})
        EXPECT_THAT(page, testing::Not(HasSubstr(hidden)));
}

} // namespace

} // namespace dizavutest
