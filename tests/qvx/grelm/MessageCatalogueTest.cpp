/*
 * Checks MessageCatalogue in two parts. The parsing tests feed record files, in the form "name =
 * text~", from memory through parseFile and check names, texts, escapes and errors. The load tests
 * build a full english catalogue tree in a temporary folder. They check the folder search order,
 * area order, lookup fallbacks, the refusal of bad printf texts and failed loads. A last test
 * checks that concurrent readers never see a half-built table. Lookups for missing keys return the
 * key itself, and the warnings they print are captured and compared.
 */
#include "grelm/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "MessageCapture.h"

namespace {

using qvx_internal::MessageCatalogue;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

MessageCatalogue::Table parse(std::string const& content)
{
    // fmemopen reads the string in place.
    std::FILE* f = fmemopen(const_cast<char*>(content.data()), content.size(), "r");
    if (content.empty())
        f = std::tmpfile();
    MessageCatalogue::Table table;
    // The file is closed on both paths, and a KernelExit from parseFile is rethrown to the test.
    try {
        // The path given here appears only in error messages.
        MessageCatalogue::parseFile(f, "/english.messages/qvx2.99/qvxTest.english.msg", table);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return table;
}

// Writes the given area files of the english catalogue under root.
void writeCatalogue(fs::path const& root, std::map<std::string, std::string> const& areas)
{
    // The layout is root/english.messages/qvx2.99/qvx<Area>.english.msg.
    fs::path const dir = root / "english.messages" / "qvx2.99";
    fs::create_directories(dir);
    for (auto const& [area, content] : areas)
        testing_support::writeFile(dir / ("qvx" + area + ".english.msg"), content);
}

// Every area in messageAreaNames gets a file, empty unless it is overridden, so that a load finds
// all of them.
std::map<std::string, std::string> allAreas(std::map<std::string, std::string> overrides = {})
{
    std::map<std::string, std::string> files;
    for (char const* area : qvx_internal::messageAreaNames)
        files[area] = "";
    for (auto const& [area, content] : overrides)
        files[area] = content;
    return files;
}

TEST(MessageCatalogueTest, RecordsAreReadAsNamesAndTexts)
{
    struct Case {
        char const* content;
        char const* name;
        char const* text;
    } const cases[] = {
        {"greeting = two words~", "greeting", "two words"},
        {"empty =  \n ~", "empty", ""},
        {"multi =\n  line one\nline two\nline three~", "multi", "line one\nline two\nline three"},
        {"esc = a\\tb\\nc\\~d\\\\e\\ f~", "esc", "a\tb\nc~d\\e f"},
        {"\n\n  a:b=c~d = = x~", "a:b=c~d", "= x"},
        {"lead = \\  blank~", "lead", "  blank"},
    };
    for (Case const& c : cases) {
        auto const table = parse(c.content);
        ASSERT_EQ(table.size(), 1u) << c.content;
        EXPECT_EQ(table[0].first, c.name);
        EXPECT_EQ(table[0].second, c.text);
    }
}

TEST(MessageCatalogueTest, UnfinishedRecordAtEndIsDropped)
{
    // A trailing record is dropped when it has no '~', has a name without '=', or ends in a
    // backslash; the finished record before it is kept.
    for (char const* content : {"a = 1~ b = 2", "a = 1~ bname", "a = 1~ b = 2\\"}) {
        auto const table = parse(content);
        ASSERT_EQ(table.size(), 1u) << content;
        EXPECT_EQ(table[0].first, "a");
    }
    EXPECT_TRUE(parse("").empty());
}

TEST(MessageCatalogueTest, MalformedRecordsEndTheLoadWithCode42)
{
    char const* const premature = "ERROR: prematurely found end of file when loading in the message file.\n";
    struct Case {
        char const* content;
        std::string message;
    } const cases[] = {
        {"name", ""},
        {"name ", premature},
        {"name = ", premature},
        {"name=value~\n", premature},
        {"name=value~ next = x~",
         "Expected '=' delimeter after variable name \"name=value~\" when loading the message file "
         "</english.messages/qvx2.99/qvxTest.english.msg>.\n"},
    };
    // A lone name yields an empty table. "name=value~" contains no white space, so all of it is
    // read as a name. It fails at the end of the file, or with "next" in place of '=', and each
    // failure ends with code -42.
    for (Case const& c : cases) {
        if (c.message.empty()) {
            EXPECT_TRUE(parse(c.content).empty());
            continue;
        }
        try {
            parse(c.content);
            ADD_FAILURE() << c.content;
        } catch (qvx_2_99_94::KernelExit const& e) {
            EXPECT_EQ(e.getCode(), -42);
            EXPECT_EQ(std::string(e.what()), c.message) << c.content;
        }
    }
}

// Each test gets a temporary root with a bin folder as its base, QVXADMIN unset, and capture of
// the output.
class CatalogueLoadTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(tmp / "bin"); }

    TempDir tmp;
    ScopedEnv admin{"QVXADMIN", std::nullopt};
    qvx_test::MessageCapture capture;
    // The installation folder of the build is never consulted here.
    std::string noFallback() const { return (tmp / "no-fallback").string(); }
};

TEST_F(CatalogueLoadTest, LookupReturnsTextOfFirstFileInAreaOrder)
{
    writeCatalogue(tmp / "share" / "qvx", allAreas({{"General", "same:key = from general~"},
                                                    {"Util", "same:key = from util~ util:only = u~"}}));
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    // load appends '/' to the base folder through its reference parameter.
    EXPECT_EQ(base, (tmp / "bin").string() + "/");
    EXPECT_TRUE(cat.loaded());
    // General comes before Util in area order, so its text wins for the shared key.
    EXPECT_STREQ(cat.lookup("same:key"), "from general");
    EXPECT_STREQ(cat.lookup("util:only"), "u");
    EXPECT_EQ(capture.output(), "");
}

TEST_F(CatalogueLoadTest, AbsentKeyWarnsWithItsFirstTwentyCharacters)
{
    writeCatalogue(tmp / "share" / "qvx", allAreas({{"Message", "message:nomessage = missing <%s>\\n~"}}));
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    std::string const key = "area:abcdefghijklmnopqrstuvwxy";
    ASSERT_EQ(key.size(), 30u);
    EXPECT_EQ(cat.lookup(key.c_str()), std::string(key));
    // The warning shows only the first 20 characters of the key, while the lookup still returns
    // all 30.
    EXPECT_EQ(capture.output(), "missing <" + key.substr(0, 20) + ">\n");
    capture.clear();
    cat.lookup(key.c_str());
    // A repeated lookup warns again.
    EXPECT_FALSE(capture.output().empty());
}

TEST_F(CatalogueLoadTest, AbsentKeyWithoutNoMessageEntryIsQuiet)
{
    writeCatalogue(tmp / "share" / "qvx", allAreas());
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    // Without a message:nomessage entry, a missing key comes back silently.
    EXPECT_STREQ(cat.lookup("x:y"), "x:y");
    EXPECT_EQ(capture.output(), "");
}

TEST_F(CatalogueLoadTest, LookupBeforeLoadWarnsWithWholeKey)
{
    MessageCatalogue cat(noFallback());
    EXPECT_STREQ(cat.lookup("general:some-long-key-name"), "general:some-long-key-name");
    // Before any load, the warning names the whole key in a fixed text.
    EXPECT_EQ(capture.output(), "No message general:some-long-key-name defined\n");
}

TEST_F(CatalogueLoadTest, FolderSearchOrder)
{
    writeCatalogue(tmp / "share" / "qvx", allAreas({{"General", "k = share~"}}));
    writeCatalogue(tmp / "admin", allAreas({{"General", "k = admin~"}}));
    struct Case {
        std::optional<std::string> admin;
        std::string base;
        char const* text;
    } const cases[] = {
        {std::nullopt, (tmp / "bin").string(), "share"},
        {std::string("-"), (tmp / "bin").string(), "share"},
        {(tmp / "admin").string(), (tmp / "bin").string(), "admin"},
        // "../share/qvx" does not exist from here, so "../../share/qvx" is used.
        {std::nullopt, (tmp / "a" / "b").string() + "/", "share"},
    };
    // QVXADMIN unset or set to "-" uses base/../share/qvx, and a folder named in QVXADMIN is used
    // instead. The base a/b/ falls through to ../../share/qvx.
    for (Case const& c : cases) {
        ScopedEnv env("QVXADMIN", c.admin);
        fs::create_directories(c.base);
        std::string base = c.base;
        MessageCatalogue cat(noFallback());
        cat.load(base, "english");
        EXPECT_STREQ(cat.lookup("k"), c.text) << base;
    }
}

TEST_F(CatalogueLoadTest, EmptyBaseFolderResolvesAgainstWorkingFolder)
{
    writeCatalogue(tmp / "share" / "qvx", allAreas({{"General", "k = share~"}}));
    fs::create_directories(tmp / "work");
    fs::path const before = fs::current_path();
    fs::current_path(tmp / "work");
    std::string base;
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    // The working folder is restored right after the load, so later tests are not affected.
    fs::current_path(before);
    // An empty base stays empty and resolves against the working folder, whose parent holds
    // share/qvx.
    EXPECT_EQ(base, "");
    EXPECT_STREQ(cat.lookup("k"), "share");
}

TEST_F(CatalogueLoadTest, MissingFilesAreAnnouncedOnce)
{
    writeCatalogue(tmp / "share" / "qvx", {{"General", "k = v~"}});
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    std::string const share = (tmp / "bin").string() + "/../share/qvx/english.messages/qvx2.99/qvxAiff.english.msg";
    // Only General exists. The first missing file, Aiff, is announced with both of the paths that
    // were tried.
    EXPECT_EQ(capture.output().find("cannot open language file \"" + share + "\" or \""), 0u);
    EXPECT_NE(capture.output().find("/english.messages/qvx2.99/qvxAiff.english.msg\" for messages!!\n"
                                    "output will be cryptic - further missing message files will not be announced!!\n"),
              std::string::npos);
    // Later missing files such as Ampli are not named, and the load still goes on to General.
    EXPECT_EQ(capture.output().find("qvxAmpli"), std::string::npos);
    EXPECT_STREQ(cat.lookup("k"), "v");
}

TEST_F(CatalogueLoadTest, SecondLoadChangesNothing)
{
    writeCatalogue(tmp / "share" / "qvx", allAreas({{"General", "k = v~"}}));
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    std::string other = "/nonexistent";
    cat.load(other, "french");
    // A second load ignores its folder and language, leaves the base unchanged and prints nothing.
    EXPECT_EQ(other, "/nonexistent");
    EXPECT_STREQ(cat.lookup("k"), "v");
    EXPECT_EQ(capture.output(), "");
}

// A load that fails leaves no table behind: readers see no catalogue at all
// until a later load completes.
TEST_F(CatalogueLoadTest, FailedLoadPublishesNothing)
{
    writeCatalogue(tmp / "share" / "qvx",
                   allAreas({{"General", "good:key = fine~"}, {"Util", "broken no-delimiter~"}}));
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    EXPECT_THROW(cat.load(base, "english"), qvx_2_99_94::KernelExit);
    EXPECT_FALSE(cat.loaded());
    EXPECT_EQ(cat.table(), nullptr);
    EXPECT_STREQ(cat.lookup("good:key"), "good:key");
    // After the failure, lookups behave as they do before any load, which includes the whole-key
    // warning.
    EXPECT_EQ(capture.output(), "No message good:key defined\n");

    writeCatalogue(tmp / "share" / "qvx", {{"Util", "util:key = ok~"}});
    // Once the broken Util file is rewritten, the next load completes and publishes every area.
    cat.load(base, "english");
    EXPECT_TRUE(cat.loaded());
    EXPECT_STREQ(cat.lookup("good:key"), "fine");
}

// Texts are printf formats: one whose conversions do not fit its key is refused.
TEST_F(CatalogueLoadTest, TextsThatDoNotFitTheirKeysAreRefused)
{
    writeCatalogue(tmp / "share" / "qvx",
                   allAreas({{"Message", "message:nomessage = %d for %s~"},
                             {"QVX", "qvx:prematureterm = stopped%n~"},
                             {"General", "unlisted:key = has %s~ unlisted:plain = 100%% plain~"}}));
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    cat.load(base, "english");
    // Each refused key is named in quotes in the output.
    EXPECT_NE(capture.output().find("\"message:nomessage\""), std::string::npos);
    EXPECT_NE(capture.output().find("\"qvx:prematureterm\""), std::string::npos);
    EXPECT_NE(capture.output().find("\"unlisted:key\""), std::string::npos);
    EXPECT_STREQ(cat.lookup("message:nomessage"), "message:nomessage");
    EXPECT_STREQ(cat.lookup("qvx:prematureterm"), "qvx:prematureterm");
    EXPECT_STREQ(cat.lookup("unlisted:key"), "unlisted:key");
    // A doubled percent sign is accepted and kept as it stands.
    EXPECT_STREQ(cat.lookup("unlisted:plain"), "100%% plain");
}

// Readers that look up while a load runs see either no catalogue (the key
// comes back) or the complete one, never a table in the making.
TEST_F(CatalogueLoadTest, ConcurrentReadersSeeNoTableOrTheWholeTable)
{
    std::string records;
    for (int i = 0; i < 2000; ++i)
        records += "filler:" + std::to_string(i) + " = text " + std::to_string(i) + "~\n";
    writeCatalogue(tmp / "share" / "qvx", allAreas({{"Aiff", records}, {"Leccmd3", "last:key = the end~"}}));
    std::string base = (tmp / "bin").string();
    MessageCatalogue cat(noFallback());
    capture.clear();
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    // Four readers poll until the load is finished, and each pair of lookups that breaks the rule
    // adds to bad.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                // Once the first file's records are visible, the last file's must be too.
                if (std::string(cat.lookup("filler:0")) != "filler:0" &&
                    std::string(cat.lookup("last:key")) != "the end")
                    ++bad;
            }
        });
    cat.load(base, "english");
    done = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
    // After the load, the whole of the large file can be looked up.
    EXPECT_STREQ(cat.lookup("filler:1999"), "text 1999");
}

} // namespace
