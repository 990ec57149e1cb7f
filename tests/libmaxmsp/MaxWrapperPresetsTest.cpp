/*
 * Tests preset export and import, version reporting and reference-page export through
 * maxmsp::details::ExportPreset and ImportPreset, MaxBaseClass and ExportXmlRefPages. The probe
 * object stands in for the Max object. An osc_test::TestProcessor holds the gain, loop and label
 * that presets save and restore, and its listener records the "file saved" and "file loaded"
 * texts. Errors go to the host console and are read back with console(). Files are written under a
 * temporary HOME, where bare names resolve.
 */
#include "BindingFixture.h"
#include "OscInterfaceTestProcessor.h"

#include "maxmsp/MaxBaseClass.h"
#include "maxmsp/MaxWrapperPresets.h"
#include "maxmsp/MaxWrapperRefPages.h"

#include "kelt/ProductVersions.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace maxmsptest {

namespace {

namespace fs = std::filesystem;

t_atom symbol(char const* text)
{
    t_atom a{};
    atom_setsym(&a, gensym(text));
    return a;
}

t_atom number(long value)
{
    t_atom a{};
    atom_setlong(&a, value);
    return a;
}

// The probe stands for the object; a small processor holds the state. HOME
// and the Trash are folders of the test.
class MaxWrapperPresetsTest : public BindingFixture {
protected:
    // HOME is pointed at the test's own folder, and XDG_DATA_HOME is passed std::nullopt instead
    // of a value.
    MaxWrapperPresetsTest()
        : homeVariable("HOME", home.path().string())
        , dataHome("XDG_DATA_HOME", std::nullopt)
    {
    }

    void exportPreset(std::vector<t_atom> atoms)
    {
        // Passes the atoms as a host would for a preset message, with a null pointer when there
        // are none; that empty form is what opens a dialog.
        maxmsp::details::ExportPreset(box->object(), &processor, static_cast<long>(atoms.size()),
                                      atoms.empty() ? nullptr : atoms.data());
    }

    void loadPreset(std::vector<t_atom> atoms)
    {
        maxmsp::details::ImportPreset(box->object(), &processor, static_cast<long>(atoms.size()),
                                      atoms.empty() ? nullptr : atoms.data());
    }

    void setState(double gain, bool loop, char const* label)
    {
        processor.gain = gain;
        processor.loop = loop;
        processor.label = label;
    }

    // Declared before homeVariable because members initialise in declaration order, and the
    // constructor reads home.path() while setting HOME.
    testing_support::TempDir home;
    testing_support::ScopedEnv homeVariable;
    testing_support::ScopedEnv dataHome;
    osc_test::TestProcessor processor;
    // Callable here because the base fixture and its session are constructed before any member of
    // this class.
    maxhost::Box* box = &probe();
};

TEST_F(MaxWrapperPresetsTest, StateRoundTripsInEveryForm)
{
    // The extension picks the format: text, binary OSC or coll. The state is changed between
    // export and load, so passing checks prove that the file restored it.
    for (char const* name : {"state.txt", "state.osc", "state.coll"}) {
        std::string const path = (home / name).string();
        setState(0.25, true, "take two");
        exportPreset({symbol(path.c_str())});
        ASSERT_TRUE(fs::exists(path)) << name;
        setState(0, false, "other");
        loadPreset({symbol(path.c_str())});
        EXPECT_EQ(processor.gain, 0.25) << name;
        EXPECT_TRUE(processor.loop) << name;
        EXPECT_EQ(processor.label, "take two") << name;
        EXPECT_THAT(console(), IsEmpty()) << name;
        // rfind at position 0 is a starts-with test on the last listener text; what follows "(in "
        // is not checked.
        EXPECT_EQ(processor.listener.texts().back().rfind("file loaded: \"" + path + "\" (in ", 0), 0u) << name;
    }
    // The binary form is OSC packets, not text.
    EXPECT_EQ(testing_support::readFile(home / "state.osc").rfind("#bundle", 0), 0u);
}

TEST_F(MaxWrapperPresetsTest, BareNameGoesToTheHomeFolderAsText)
{
    exportPreset({symbol("mine")});
    // A name without a folder or extension lands in HOME with .txt added, and the listener
    // receives exactly one "file saved" text.
    fs::path const saved = home / "mine.txt";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(processor.listener.texts(), std::vector<std::string>{"file saved: \"" + saved.string() + "\""});

    // The second symbol ends each message of a text preset.
    exportPreset({symbol("sep.txt"), symbol(";")});
    std::string const text = testing_support::readFile(home / "sep.txt");
    // With ";" as the separator, each message line ends in it, here for the processor's untouched
    // state: gain 0 and loop 0.
    EXPECT_NE(text.find("/gain 0;\n/loop 0;\n"), std::string::npos) << text;
}

TEST_F(MaxWrapperPresetsTest, WrongArgumentsAndMissingFiles)
{
    exportPreset({number(3)});
    exportPreset({symbol("a"), symbol("b"), symbol("c")});
    exportPreset({symbol("a"), number(1)});
    loadPreset({number(1)});
    loadPreset({symbol("nothere.txt")});
    loadPreset({symbol("none")});
    // Each wrong call form is posted in call order as an invalid message naming the command. A
    // missing file is reported as not located whether or not its name has an extension.
    EXPECT_THAT(console(), ElementsAre(testing::HasSubstr("invalid message: /preset/export 3"),
                                       testing::HasSubstr("invalid message: /preset/export a b c"),
                                       testing::HasSubstr("invalid message: /preset/export a 1"),
                                       testing::HasSubstr("invalid message: /preset/load 1"),
                                       testing::HasSubstr("Couldn't locate file: \"nothere.txt\""),
                                       testing::HasSubstr("Couldn't locate file: \"none\"")));
    // No call succeeded, so no listener text appears and no file named after the bad arguments
    // exists.
    EXPECT_THAT(processor.listener.texts(), IsEmpty());
    EXPECT_FALSE(fs::exists(home / "a.txt"));
}

TEST_F(MaxWrapperPresetsTest, FailuresArePostedAsErrors)
{
    exportPreset({symbol("state.wav")});
    testing_support::writeFile(home / "broken.osc", "not an OSC packet");
    loadPreset({symbol((home / "broken.osc").string().c_str())});
    std::vector<std::string> const lines = console();
    ASSERT_EQ(lines.size(), 2u);
    // The .wav extension is refused on export and the unparsable .osc file on load, one console
    // line each, in that order.
    EXPECT_NE(lines[0].find("unexpected file extension for file \"" + (home / "state.wav").string() + "\""),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("error"), std::string::npos) << lines[1];
}

TEST_F(MaxWrapperPresetsTest, DialogsAreAskedWithoutArguments)
{
    fs::path const chosen = home / "chosen.txt";
    // answerDialog sets the path the next dialog returns. An export without arguments then writes
    // the chosen file, and a load without arguments reads it back.
    session->answerDialog(chosen);
    setState(0.5, false, "dialog");
    exportPreset({});
    ASSERT_TRUE(fs::exists(chosen));

    setState(0, false, "x");
    session->answerDialog(chosen);
    loadPreset({});
    EXPECT_EQ(processor.label, "dialog");

    // Cancelled dialogs post nothing and leave the state alone: four dialogs in all, and the label
    // still holds the value loaded earlier.
    session->cancelDialog();
    exportPreset({});
    session->cancelDialog();
    loadPreset({});
    EXPECT_EQ(session->dialogs().size(), 4u);
    EXPECT_THAT(console(), IsEmpty());
    EXPECT_EQ(processor.label, "dialog");
}

TEST_F(MaxWrapperPresetsTest, WithoutProcessorNothingHappens)
{
    // A null processor makes both the dialog form and the named form do nothing: no file and no
    // console line.
    maxmsp::details::ExportPreset(box->object(), nullptr, 0, nullptr);
    t_atom name = symbol("x");
    maxmsp::details::ExportPreset(box->object(), nullptr, 1, &name);
    EXPECT_FALSE(fs::exists(home / "x.txt"));
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(MaxWrapperPresetsTest, VersionLineFollowsTheClassName)
{
    struct Case {
        char const* className;
        kvx::String expected;
    } const cases[] = {
        {"kelt5.dizavu~", Kelt::Kelt5MaxMspVersion::GetVersionAsString()},
        {"kelt5.adm.record~", Kelt::CorvaneVersion::GetVersionAsString()},
        {"kelt5.tressel.adm.x", Kelt::TresselVersion::GetVersionAsString()},
    };
    for (Case const& c : cases) {
        // The class name picks which product's version is reported; true as the second argument
        // appends the host suffix.
        EXPECT_EQ(maxmsp::MaxBaseClass::GetVersionLine(c.className, false), c.expected) << c.className;
        EXPECT_EQ(maxmsp::MaxBaseClass::GetVersionLine(c.className, true), c.expected + " (running in Ableton Live)")
            << c.className;
    }
}

TEST_F(MaxWrapperPresetsTest, DetailedVersionReportsTheMachine)
{
    // The short form posts one line. The detailed form posts the version line followed by 13
    // labelled machine lines, each checked by substring in this order.
    maxmsp::MaxBaseClass::PostVersion(box->object(), false);
    EXPECT_EQ(console().size(), 1u);

    // USER is given a known value so that the User line can be matched exactly.
    testing_support::ScopedEnv user("USER", std::string("someone"));
    maxmsp::MaxBaseClass::PostVersion(box->object(), true);
    std::vector<std::string> const lines = console();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_NE(lines[0].find(Kelt::Kelt5MaxMspVersion::GetVersionAsString().ToStdString()), std::string::npos);
    char const* labels[] = {"Max: ???", "Path: ", "Date: ", "Hostname: ", "User: someone", "Username: ", "OS: Linux ",
                            "CPU Type: ", "Number of CPU: ", "Number of physical CPU: ", "CPU speed: ", "RAM: ",
                            "Endianness: little endian"};
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_NE(lines[i + 1].find(labels[i]), std::string::npos) << lines[i + 1];
}

TEST_F(MaxWrapperPresetsTest, ReferencePagesGoToTheHomeFolder)
{
    // The processor serves as both arguments; the three pages are named after the object's class
    // and written to HOME.
    maxmsp::ExportXmlRefPages(box->object(), &processor, &processor);
    for (char const* page : {"bindingprobe.maxref.xml", "bindingprobe.tex", "bindingprobe.md"})
        EXPECT_TRUE(fs::exists(home / page)) << page;
    EXPECT_THAT(console(), IsEmpty());
    std::string const xml = testing_support::readFile(home / "bindingprobe.maxref.xml");
    // The XML names the class and lists the processor's /preset/export method.
    EXPECT_NE(xml.find("<c74object name=\"bindingprobe\" module=\"kelt5\">"), std::string::npos);
    EXPECT_NE(xml.find("<method name=\"/preset/export\">"), std::string::npos);

    // A home folder that cannot take the pages is reported.
    testing_support::ScopedEnv nowhere("HOME", (home / "missing").string());
    // With HOME at a folder that does not exist, no page is written and one error naming the class
    // is posted.
    maxmsp::ExportXmlRefPages(box->object(), &processor, &processor);
    EXPECT_THAT(console(), ElementsAre(testing::HasSubstr("couldn't write the reference pages of bindingprobe")));
}

} // namespace

} // namespace maxmsptest
