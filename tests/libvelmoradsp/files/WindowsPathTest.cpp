/*
 * Checks WindowsPath's conversion of Windows-style text into absolute backslash paths, whatever
 * platform the tests run on. The working folder and home folder come from the Places pair of
 * functions, fixed here to D:\work and C:\Users\x, so relative, rooted and ~ inputs give
 * predictable results.
 */
#include "files/WindowsPath.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::WindowsPath;

namespace {

WindowsPath::Places const places{[] { return String("D:\\work"); }, [] { return String("C:\\Users\\x"); }};

struct Case {
    char const* text;
    char const* expected;
};

} // namespace

TEST(WindowsPathTest, ParsingGivesOneAbsolutePathWithBackslashes)
{
    // Traced: '\dir' takes the working folder's drive, giving D:\dir; a UNC prefix of two
    // backslashes is kept, but three are read as a rooted path; '..' never climbs above the drive,
    // so C:\a\..\..\b is C:\b; a drive root loses its backslash; 'a:b' and '~user' stay as
    // written.
    Case const cases[] = {
        {"", ""},
        {"C:/Users/x/./a/../b.wav", "C:\\Users\\x\\b.wav"},
        {"\\\\server\\share\\\\x\\", "\\\\server\\share\\x"},
        {"\\\\\\three\\x", "D:\\three\\x"},
        {"\\dir", "D:\\dir"},
        {"\\", "\\"},
        {"C:\\", "C:"},
        {"  C:\\a\\  ", "C:\\a"},
        {"~", "C:\\Users\\x"},
        {"~\\music", "C:\\Users\\x\\music"},
        {"~/music/", "C:\\Users\\x\\music"},
        {"~user", "~user"},
        {"a\\b", "D:\\work\\a\\b"},
        {"..\\up", "D:\\up"},
        {".\\here", "D:\\work\\here"},
        {"a:b", "a:b"},
        {"C:\\a\\..\\..\\b", "C:\\b"},
        {"C:\\x\\.\\..\\..\\..\\y", "C:\\y"},
        {"\\..\\x", "D:\\x"},
        {"a\\..\\b", "D:\\work\\b"},
        {"C:\\é音.wav", "C:\\é音.wav"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(WindowsPath::Parse(String(c.text), places), String(c.expected)) << c.text;
}

TEST(WindowsPathTest, ChildNamesWalkTheFolder)
{
    Case const cases[] = {
        {"..\\x", "C:\\a\\x"},
        {"../x", "C:\\a\\x"},
        {".hidden", "C:\\a\\b\\.hidden"},
        {".", "C:\\a\\b"},
        {"..", "C:\\a"},
        {".\\\\c", "C:\\a\\b\\c"},
        {"..\\..\\..\\x", "C:\\x"},
        {"c\\d\\", "C:\\a\\b\\c\\d"},
        {"E:\\other", "E:\\other"},
        {"\\root", "D:\\root"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(WindowsPath::Child(String("C:\\a\\b"), String(c.text), places), String(c.expected)) << c.text;
    // A drive root as the parent still gives a single backslash between drive and name.
    EXPECT_EQ(WindowsPath::Child(String("C:\\"), String("x"), places), String("C:\\x"));
}

TEST(WindowsPathTest, AbsoluteMeansARootOrADrive)
{
    struct {
        char const* text;
        bool absolute;
    } const cases[] = {{"", false}, {"C", false}, {"C:", true}, {"\\x", true}, {"a\\b", false}, {"~", false}};
    for (auto const& c : cases)
        EXPECT_EQ(WindowsPath::IsAbsolute(String(c.text)), c.absolute) << c.text;
}

TEST(WindowsPathTest, NoWorkingFolderGivesNoDrive)
{
    // With no working folder, a rooted path gets no drive and a relative one just gains a leading
    // backslash.
    WindowsPath::Places const none{[] { return String(); }, [] { return String(); }};
    EXPECT_EQ(WindowsPath::Parse(String("\\dir"), none), String("\\dir"));
    EXPECT_EQ(WindowsPath::Parse(String("a"), none), String("\\a"));
}
