/*
 * Checks how File resolves paths on Windows: against the current drive, the working folder and a
 * home folder; child paths; special locations; the order in which environment variables supply the
 * home folder; names as the host passes them; and non-ASCII names written to disk and found again.
 * The fixture makes a fresh TempFolder the working folder and sets HOME for each test, undoing
 * both when the test ends.
 */
#include "WindowsTestSupport.h"

#include "files/File.h"
#include "files/FileReader.h"
#include "files/FileWriter.h"

#include <direct.h>

using kvx::File;
using kvx::SpecialLocation;
using kvx::String;
using windows_testing::ScopedEnv;
using windows_testing::TempFolder;

namespace {

// The process's working folder moved into a fresh folder for one test.
class WindowsFileTest : public ::testing::Test {
protected:
    // `previous` is read before the body changes the folder.
    WindowsFileTest() : previous(std::filesystem::current_path()) { std::filesystem::current_path(temp.path()); }
    // The working folder is restored in the destructor body, before the TempFolder member is
    // destroyed, so that folder is no longer in use when it is removed.
    ~WindowsFileTest() override { std::filesystem::current_path(previous); }

    String working() const { return String(windows_testing::utf8(temp.path())); }

    TempFolder temp;
    std::filesystem::path previous;
    // Names of the environment ignore case: this is "home" too.
    ScopedEnv home{"HOME", "C:\\home\\me"};
};

} // namespace

TEST_F(WindowsFileTest, PathsParseAgainstTheSystemsFolders)
{
    // The first two characters are the working folder's drive letter and colon, which a path
    // starting with a single separator takes.
    String const drive = working().SubString(0, 2);
    struct {
        String text;
        String expected;
    } const cases[] = {
        {"C:/Users/x/./a/../b.wav", "C:\\Users\\x\\b.wav"},
        {"\\\\server\\share\\\\x\\", "\\\\server\\share\\x"},
        {"\\dir", drive + "\\dir"},
        {"~", "C:\\home\\me"},
        {"~\\music", "C:\\home\\me\\music"},
        {"~user", "~user"},
        {"a\\b", working() + "\\a\\b"},
        {"C:\\", "C:"},
        {"\\", "\\"},
    };
    // "~user" stays literal, a drive root loses its trailing separator, and a lone separator stays
    // as given.
    for (auto const& c : cases)
        EXPECT_EQ(File(c.text).GetFullPathName(), c.expected) << c.text;
    EXPECT_EQ(File::SeparatorString(), String("\\"));
    EXPECT_EQ(File("C:\\a\\b.wav").GetFileName(), String("b.wav"));
    EXPECT_EQ(File("C:\\a\\b.wav").getPathUpToLastSlash(), String("C:\\a"));
}

TEST_F(WindowsFileTest, ChildFilesAndAbsolutePaths)
{
    File const folder("C:\\a\\b");
    // ".." is resolved against the folder, and a forward slash works as a separator too.
    EXPECT_EQ(folder.GetChildFile("..\\x").GetFullPathName(), String("C:\\a\\x"));
    EXPECT_EQ(folder.GetChildFile(".hidden").GetFullPathName(), String("C:\\a\\b\\.hidden"));
    EXPECT_EQ(folder.GetChildFile("../x").GetFullPathName(), String("C:\\a\\x"));
    EXPECT_EQ(File::Combine(String("C:\\a\\"), String("x")).GetFullPathName(), String("C:\\a\\x"));
    EXPECT_FALSE(File::IsAbsolutePath(String()));
    EXPECT_FALSE(File::IsAbsolutePath("C"));
    EXPECT_TRUE(File::IsAbsolutePath("C:"));
}

TEST_F(WindowsFileTest, SpecialLocations)
{
    // These location numbers resolve to an empty File here, while those in the next loop must name
    // existing folders.
    for (int location : {10, 11, 12, 16, 22, 23, 100})
        EXPECT_TRUE(File::GetSpecialLocation(static_cast<SpecialLocation>(location)).IsEmpty()) << location;
    EXPECT_EQ(File::GetSpecialLocation(SpecialLocation::WorkingDirectory).GetFullPathName(), working());
    for (int location : {1, 2, 8, 9, 20}) {
        File const place = File::GetSpecialLocation(static_cast<SpecialLocation>(location));
        EXPECT_TRUE(place.IsDirectory()) << location << " " << place.GetFullPathName().GetCString();
    }
    String const documents = File::GetSpecialLocation(SpecialLocation::UserDocumentsDirectory).GetFullPathName();
    EXPECT_EQ(File::GetSpecialLocation(SpecialLocation::SofaDirectory).GetFullPathName(), documents + "\\Velmora\\sofa");
}

TEST_F(WindowsFileTest, HomeComesFromTheEnvironmentInOrder)
{
    ScopedEnv noHome("HOME", std::nullopt);
    {
        ScopedEnv drive("HOMEDRIVE", "E:");
        ScopedEnv folder("HOMEPATH", std::nullopt);
        // HOMEDRIVE without HOMEPATH is not enough, so the working folder is used. With both set,
        // they are joined.
        EXPECT_EQ(File::GetUserHomeDirectoryAsString(), working());
        ScopedEnv both("HOMEPATH", "\\Users\\me");
        EXPECT_EQ(File::GetUserHomeDirectoryAsString(), String("E:\\Users\\me"));
    }
    // Set in lower case, this name still counts as HOME and wins over the drive and path pair.
    ScopedEnv lower("home", "D:\\lower");
    EXPECT_EQ(File::GetUserHomeDirectory().GetFullPathName(), String("D:\\lower"));
}

TEST_F(WindowsFileTest, NamesFromMaxParseWithoutAHomeOrPresetsFolder)
{
    // Surrounding quotes and spaces are stripped, and relative names resolve against the working
    // folder.
    EXPECT_EQ(File::CleanMaxMspFilename("\" C:\\a\\b.wav \"").GetFullPathName(), String("C:\\a\\b.wav"));
    EXPECT_EQ(File::CleanMaxMspFilename("'x.wav'").GetFullPathName(), working() + "\\x.wav");
    EXPECT_TRUE(File::CleanMaxMspFilename(String()).IsEmpty());
    EXPECT_EQ(File::CleanPresetFilenameFromMaxMSP("p.xml").GetFullPathName(), working() + "\\p.xml");
    EXPECT_TRUE(File::LoadFilenameFromMaxMsp(String()).IsEmpty());
    // Looking up a file that does not exist throws.
    EXPECT_THROW(File::LoadFilenameFromMaxMsp("missing.wav"), std::exception);
}

TEST_F(WindowsFileTest, NamesOutsideAsciiReachTheDisk)
{
    String const name = working() + "\\é音.wav";
    {
        kvx::FileWriter writer{File(name)};
        EXPECT_TRUE(writer.Write("RIFF", 4));
    }
    EXPECT_TRUE(std::filesystem::exists(temp / "é音.wav"));
    // The relative name is found in the working folder, and its UTF-8 full path matches the name
    // it was written under.
    File const found = File::LoadFilenameFromMaxMsp("é音.wav");
    EXPECT_EQ(found.GetFullPathName(), name);
    EXPECT_TRUE(found.ExistsAsFile());
    EXPECT_EQ(found.GetSize(), 4u);
    kvx::FileReader reader(found);
    char bytes[5] = {};
    EXPECT_EQ(reader.Read(bytes, 4), 4);
    EXPECT_STREQ(bytes, "RIFF");
}
