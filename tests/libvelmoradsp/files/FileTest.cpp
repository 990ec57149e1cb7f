/*
 * Exercises File's path parsing, name handling and file-system queries under FileTest's private
 * home and work folders, so expected paths are built from those folders and not from the user
 * running the tests. The FilePath tests are pure string work and need no folders. The others rely
 * on HOME pointing at the temporary home and on the working folder being the temporary work
 * folder, both set up before each test. Several groups check the conversions of names written
 * elsewhere: relocation of a foreign path onto this home, names with a volume before a colon, and
 * preset names.
 */
#include "FileTestSupport.h"

#include "LogCapture.h"
#include "common/Exceptions.h"

#include <pwd.h>

using kvx::File;
using kvx::SpecialLocation;
using kvx::String;
using kvx::StringArray;
using testing_support::ScopedEnv;

namespace {

// One input text and the full path it must give; an empty expected text means the empty File.
struct PathCase {
    std::string text;
    std::string expected;
};

} // namespace

TEST_F(FileTest, ParsingMakesOneAbsoluteNormalisedPath)
{
    // Relative inputs resolve against the working folder, which FileTest made the temporary work
    // folder, so the expected values are built from it.
    std::string const w = work.string(), h = home.string();
    std::string const parentOfW = work.parent_path().string();
    // The root account's home is read from the password database, because ~root must expand to
    // whatever it is on the machine running the tests.
    std::string const rootHome = getpwnam("root")->pw_dir;
    // Traced: 'a/../b/./c' drops a with its '..', then the '.', leaving work + '/b/c'; '.hidden'
    // and '..x' are plain names, not steps; an unknown user after ~ leaves the text untouched; a
    // backslash before a space escapes it; surrounding spaces and trailing slashes go.
    PathCase const cases[] = {
        {"", ""},
        {"/", "/"},
        {"/a/b//", "/a/b"},
        {"  /a/b  ", "/a/b"},
        {"/my\\ folder/x", "/my folder/x"},
        {"~", h},
        {"~/Music/", h + "/Music"},
        {"~nosuchuser/x", "~nosuchuser/x"},
        {"~root/x", rootHome + "/x"},
        {"a/../b/./c", w + "/b/c"},
        {".hidden", w + "/.hidden"},
        {"..x", w + "/..x"},
        {"../x", parentOfW + "/x"},
        {"./a//b/", w + "/a/b"},
        {"x.wav", w + "/x.wav"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(File(String(c.text)).GetFullPathName(), String(c.expected)) << '\'' << c.text << '\'';
}

TEST_F(FileTest, HomeFolderFromTheEnvironmentElseTheWorkingFolder)
{
    EXPECT_EQ(File::GetUserHomeDirectory(), at(home));
    {
        // With HOME unset, the lower-case 'home' variable is read instead and its trailing slash
        // is dropped.
        ScopedEnv noHome("HOME", std::nullopt);
        ScopedEnv other("home", "/elsewhere/");
        EXPECT_EQ(File::GetUserHomeDirectoryAsString(), String("/elsewhere"));
    }
    // With neither variable set (FileTest already clears 'home'), the home folder falls back to
    // the working folder.
    ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(File::GetUserHomeDirectory(), at(work));
}

TEST(FilePath, NamesAndExtensions)
{
    // The extension starts at the last dot of the last path part, so a dot in a folder name does
    // not count; a name starting with a dot reports the whole name as extension yet counts as
    // having none, while a trailing dot does count.
    EXPECT_EQ(File("/a.b/c").GetFileExtension(), String());
    EXPECT_EQ(File("/a/c.tar.gz").GetFileExtension(), String(".gz"));
    EXPECT_EQ(File("/a/c.tar.gz").GetFileName(), String("c.tar.gz"));
    EXPECT_EQ(File("/a/.profile").GetFileExtension(), String(".profile"));
    EXPECT_FALSE(File("/a/.profile").HasAnExtension());
    EXPECT_TRUE(File("/a/b.").HasAnExtension());

    struct Case {
        char const* path;
        char const* extensions;
        bool expected;
    } const cases[] = {
        {"/a/b", "", true},          {"/a/b.txt", "", false},         {"/a/b.txt", ".TXT", true},
        {"/a/b.aif", "wav .AIF aiff", true}, {"/a/b", "wav  aif", true}, {"/a/b.mp3", "wav aif", false},
        {"/a/b.tar.gz", "tar", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(File(c.path).HasFileExtension(c.extensions), c.expected) << c.path << " / " << c.extensions;
    // An empty array matches nothing, not even a name without an extension, unlike
    // HasFileExtension with an empty list.
    EXPECT_FALSE(File("/a/b").HasOneOfTheseExtensions(StringArray()));
    EXPECT_TRUE(File("/a/b.osc").HasOneOfTheseExtensions(StringArray::FromCArray({"txt", "osc"})));
}

TEST(FilePath, AppendExtension)
{
    // A trailing dot on the name is reused, not doubled; an existing extension equal to the new
    // one ignoring case leaves the name alone; a different one stays and the new one is added
    // after it.
    PathCase const cases[] = {
        {"/a/b", "/a/b.txt"}, {"/a/b.", "/a/b.txt"}, {"/a/b.wav", "/a/b.wav.txt"}, {"/a/b.TXT", "/a/b.TXT"}};
    for (auto const& c : cases) {
        // The leading dot on the extension is optional, so both spellings must give the same path.
        for (char const* extension : {"txt", ".txt"}) {
            File file{String(c.text)};
            file.AppendExtension(extension);
            EXPECT_EQ(file.GetFullPathName(), String(c.expected)) << c.text << " + " << extension;
        }
    }
}

TEST(FilePath, ParentsAndJoins)
{
    EXPECT_EQ(File("/a").getPathUpToLastSlash(), String("/"));
    EXPECT_EQ(File("/a/b").getPathUpToLastSlash(), String("/a"));
    EXPECT_EQ(File::Combine(String("/a/"), "b"), File("/a/b"));
    EXPECT_EQ(File::Combine(File("/a"), "b"), File("/a/b"));
    // Combine does not parse its parts: a second part starting with a slash gives a double slash,
    // whereas GetChildFile lets an absolute child replace the path and stops '..' at the root.
    EXPECT_EQ(File::Combine(String("/a"), "/b").GetFullPathName(), String("/a//b"));
    EXPECT_EQ(File::AddTrailingSeparator("/a"), String("/a/"));
    EXPECT_EQ(File::AddTrailingSeparator("/a/"), String("/a/"));
    EXPECT_EQ(File("/a/b").GetChildFile("../c/./d"), File("/a/c/d"));
    EXPECT_EQ(File("/a").GetChildFile("../../.."), File("/"));
    EXPECT_EQ(File("/a").GetChildFile("/x/y"), File("/x/y"));
    // A leading ~ counts as absolute; a ~ later in the path does not.
    EXPECT_TRUE(File::IsAbsolutePath("~/x"));
    EXPECT_FALSE(File::IsAbsolutePath("x/~"));
    EXPECT_TRUE(File::NonExistent().IsEmpty());
    EXPECT_EQ(File::SeparatorString(), String("/"));
}

TEST_F(FileTest, QueriesAnswerFromTheFileSystem)
{
    File const file = at(write(work / "f.bin", std::string(1500, 'x')));
    File const folder = at(work);
    File const missing = at(work / "no/such/file");
    EXPECT_TRUE(file.ExistsAsFile());
    EXPECT_FALSE(folder.ExistsAsFile());
    EXPECT_TRUE(folder.IsDirectory() && folder.Exists());
    EXPECT_FALSE(missing.Exists() || File().Exists() || File().ExistsAsFile());
    EXPECT_EQ(file.GetSize(), 1500u);
    // The size text divides by 1000: 1500 bytes gives '1.50 Ko', and the empty File reports zero
    // in bytes.
    EXPECT_EQ(file.GetHumanReadableSize(), String("1.50 Ko"));
    EXPECT_EQ(File().GetHumanReadableSize(), String("0.00 octets"));
    // A missing path is writable when its nearest existing folder is.
    EXPECT_TRUE(missing.HasWriteAccess());
    // The empty File has no write access, even though a missing path can.
    EXPECT_FALSE(File().HasWriteAccess());
}

TEST_F(FileTest, CreatingFolders)
{
    File const nested = at(work / "a/b/c");
    EXPECT_TRUE(nested.CreateDirectory());
    EXPECT_TRUE(nested.IsDirectory());
    // Creating a folder that already exists still answers true; under a plain file it answers
    // false instead of throwing.
    EXPECT_TRUE(nested.CreateDirectory());
    File const underAFile = at(write(work / "plain", "x") / "sub");
    EXPECT_FALSE(underAFile.CreateDirectory());
    // CreateDirectoryFor makes the folders leading to the file, not the file itself.
    EXPECT_TRUE(at(work / "d/e/file.txt").CreateDirectoryFor());
    EXPECT_TRUE(at(work / "d/e").IsDirectory());

    LogCapture log;
    try {
        // A path that stays relative after parsing, as an unknown ~user does, has no parent to
        // work from, so this call throws rather than answering false.
        File("~nosuchuser").CreateDirectory();
        FAIL() << "a path without a parent was created";
    } catch (kvx::Exception const& e) {
        EXPECT_STREQ(e.what(), "Cannot create directory \"~nosuchuser\"");
    }
}

TEST_F(FileTest, SpecialLocationsLieUnderTheHomeFolder)
{
    std::string const h = home.string();
    // Each known location has a fixed path under the home folder (or a fixed system folder); enum
    // values outside the known range, above or below, give the empty File.
    struct Case {
        SpecialLocation location;
        std::string expected;
    } const cases[] = {
        {SpecialLocation::WorkingDirectory, work.string()},
        {SpecialLocation::UserHomeDirectory, h},
        {SpecialLocation::UserDocumentsDirectory, h + "/Documents"},
        {SpecialLocation::UserDesktopDirectory, h + "/Desktop"},
        {SpecialLocation::UserMusicDirectory, h + "/Music"},
        {SpecialLocation::UserMoviesDirectory, h + "/Movies"},
        {SpecialLocation::UserPicturesDirectory, h + "/Pictures"},
        {SpecialLocation::UserDownloadsDirectory, h + "/Downloads"},
        {SpecialLocation::ApplicationCacheDirectory, h + "/Library/Caches/foundation_tests"},
        {SpecialLocation::GlobalApplicationsDirectory, "/usr/share/applications"},
        {SpecialLocation::MakerApplicationSupportDirectory, h + "/Library/Application Support/Velmora"},
        {SpecialLocation::MakerDocumentsDirectory, h + "/Documents/Velmora"},
        {SpecialLocation::ProductDocumentsDirectory, h + "/Documents/Velmora/kelt"},
        {SpecialLocation::TresselDocumentsDirectory, h + "/Documents/Velmora/tressel"},
        {SpecialLocation::PresetsDirectory, h + "/Documents/Velmora/kelt/presets"},
        {SpecialLocation::SofaDirectory, h + "/Documents/Velmora/sofa"},
        {SpecialLocation::OtherProductDocumentsDirectory, h + "/Documents/Velmora/vantrel"},
        {SpecialLocation::PartnerDocumentsDirectory, h + "/Documents/PartnerProduct"},
        {static_cast<SpecialLocation>(20), ""},
        {static_cast<SpecialLocation>(-1), ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(File::GetSpecialLocation(c.location).GetFullPathName(), String(c.expected))
            << static_cast<int>(c.location);

    // Only the cache folder is created by asking for it.
    EXPECT_TRUE(std::filesystem::is_directory(home / "Library/Caches/foundation_tests"));
    // Documents must not exist, showing that the document locations above only compute their
    // paths.
    EXPECT_FALSE(std::filesystem::exists(home / "Documents"));

    // The executable is the test binary, and the host application file and kvx_getExecutableFile
    // both resolve to that same file.
    File const executable = File::GetSpecialLocation(SpecialLocation::ExecutableFile);
    EXPECT_TRUE(executable.GetFullPathName().EndsWith(String("/foundation_tests")));
    EXPECT_EQ(File::GetSpecialLocation(SpecialLocation::HostApplicationFile), executable);
    EXPECT_EQ(File::kvx_getExecutableFile(), executable);
}

TEST_F(FileTest, RelocatingAPathStoredOnAnotherMachine)
{
    // These files exist, so relocation can find them; the missing cases below name files that were
    // never written.
    write(home / "Music/take.wav", "x");
    write(home / "Documents/Velmora/sofa/head.sofa", "x");
    write(home / "rel/in-home.txt", "x");
    write(work / "in-work.txt", "x");
    // A path under another user's home, on either layout, maps to the same tail under this home;
    // an absolute .sofa path is found in the sofa folder whatever its folder was; a relative path
    // is found under the home or the work folder; a missing file or a bare home folder gives the
    // empty File.
    PathCase const cases[] = {
        {"/Users/someone/Music/take.wav", (home / "Music/take.wav").string()},
        {"/home/someone/Music/take.wav", (home / "Music/take.wav").string()},
        {"/data/elsewhere/head.sofa", (home / "Documents/Velmora/sofa/head.sofa").string()},
        {"www.example.org/head.sofa", ""},
        {"/Users/someone/Music/missing.wav", ""},
        {"/Users/someone", ""},
        {"rel/in-home.txt", (home / "rel/in-home.txt").string()},
        {"in-work.txt", (work / "in-work.txt").string()},
        {"missing.txt", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(File::TryToRelocate(String(c.text)).GetFullPathName(), String(c.expected)) << c.text;
}

TEST_F(FileTest, NamesFromMaxBecomePaths)
{
    std::string const h = home.string();
    // A name before a colon at the start is read as a volume and put under /Volumes; a colon after
    // a slash, or no colon, leaves the text unchanged.
    PathCase const translations[] = {
        {"Macintosh HD:/Users/me/a.wav", "/Volumes/Macintosh HD/Users/me/a.wav"},
        {"/a:b/c.wav", "/a:b/c.wav"},
        {"plain.wav", "plain.wav"},
    };
    for (auto const& c : translations)
        EXPECT_EQ(File::TranslateAbsolutePathFromMaxMSP(String(c.text)), String(c.expected)) << c.text;

    // CleanMaxMspFilename strips one pair of double or single quotes and the spaces inside them,
    // translates the volume form, and resolves a relative name against the home folder, not the
    // working folder; 'a:b' is not a volume form, and empty quotes give the empty File.
    PathCase const cleaned[] = {
        {"\"Macintosh HD:/Users/me/a.wav\"", "/Volumes/Macintosh HD/Users/me/a.wav"},
        {"'/a b/c.wav'", "/a b/c.wav"},
        {"\"  ~/x.wav \"", h + "/x.wav"},
        {"sub/x.wav", h + "/sub/x.wav"},
        {"a:b", h + "/a:b"},
        {"\"\"", ""},
        {"", ""},
    };
    for (auto const& c : cleaned)
        EXPECT_EQ(File::CleanMaxMspFilename(String(c.text)).GetFullPathName(), String(c.expected)) << c.text;
}

TEST_F(FileTest, PresetNamesLandInThePresetsFolder)
{
    std::filesystem::path const presets = home / "Documents/Velmora/kelt/presets";
    // An absolute name comes back as it is without touching the presets folder; a relative one
    // lands in that folder, which is created at that moment, and an empty name gives the folder
    // itself.
    EXPECT_EQ(File::CleanPresetFilenameFromMaxMSP("/abs/p.txt"), File("/abs/p.txt"));
    EXPECT_FALSE(std::filesystem::exists(presets));
    EXPECT_EQ(File::CleanPresetFilenameFromMaxMSP("\"my preset.txt\""), at(presets / "my preset.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(presets));
    EXPECT_EQ(File::CleanPresetFilenameFromMaxMSP(""), at(presets));
}

TEST_F(FileTest, LoadingANameFromMaxFindsAnExistingFileOrThrows)
{
    write(work / "here.wav", "x");
    write(home / "in home.wav", "x");
    // A relative name is found in either the working folder or the home folder, and single quotes
    // around a full path are stripped.
    EXPECT_EQ(File::LoadFilenameFromMaxMsp("here.wav"), at(work / "here.wav"));
    EXPECT_EQ(File::LoadFilenameFromMaxMsp("in home.wav"), at(home / "in home.wav"));
    String const singleQuoted = String((work / "here.wav").string()).Quoted('\'');
    EXPECT_EQ(File::LoadFilenameFromMaxMsp(singleQuoted), at(work / "here.wav"));
    // An empty name gives the empty File without throwing.
    EXPECT_EQ(File::LoadFilenameFromMaxMsp(""), File());

    LogCapture log;
    // A name that matches nothing throws NoSuchFile whose message quotes the name as passed in,
    // not a resolved path.
    for (char const* name : {"\"Nowhere HD:/x.wav\"", "missing.wav"}) {
        try {
            File::LoadFilenameFromMaxMsp(name);
            ADD_FAILURE() << name;
        } catch (kvx::exceptions::NoSuchFile const& e) {
            EXPECT_EQ(std::string(e.what()), "Could not find file " + String(name).Quoted('"').ToStdString());
        }
    }
}

TEST(FileExceptions, MessagesNameTheFullPath)
{
    LogCapture log;
    kvx::SourceLineInfo const here("Here.cpp", 1, "");
    File const file("/a b/c.wav");
    // Each message puts the full path in double quotes; the source location given to the
    // constructor is not part of the text.
    EXPECT_STREQ(kvx::exceptions::NoSuchFile(file, here).what(), "Could not find file \"/a b/c.wav\"");
    EXPECT_STREQ(kvx::exceptions::UnsupportedFile(file, here).what(),
                 "Could not open file \"/a b/c.wav\". Unsupported format?");
    EXPECT_STREQ(kvx::exceptions::ErrorWritingFile(file, here).what(), "Error writing file \"/a b/c.wav\"");
}
