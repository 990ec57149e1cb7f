/*
 * Checks how a bundle is saved to files and read back: the text format with its commented header
 * and one message per line, the keyed coll format, binary packets, and which format a file
 * extension selects. Each test works inside a TemporaryHome scratch directory. It writes with
 * writeFile or a save method, reads back with readFile or OscBundle::CreateFrom, and compares
 * message lines from linesOf. Nested bundles are written flat, so read-back is compared against
 * the flattened original.
 */
#include "OscTestSupport.h"
#include "OscInterfaceTestProcessor.h"
#include "common/Date.h"
#include "files/File.h"
#include "osc/OscHelper.h"
#include "osc/OscOutputStream.h"
#include "utils/SystemClipboard.h"
#include "utils/SystemInfos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvx::File;
using kvx::OscBundle;
using kvx::Overwrite;
using osc_test::bundleOf;
using osc_test::linesOf;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Splits on '\n' keeping empty pieces, so a final newline gives a last empty line, as the
// empty-bundle test counts.
std::vector<std::string> fileLines(std::filesystem::path const& path)
{
    std::vector<std::string> lines;
    for (kvx::String const& line : kvx::StringArray::SplitString(kvx::String(readFile(path)), '\n', true))
        lines.push_back(line.ToStdString());
    return lines;
}

File fileAt(std::filesystem::path const& path)
{
    return File(kvx::String(path.string()));
}

// [ /a, [ /b, /c ] ]
OscBundle nestedBundle()
{
    // One message followed by a sub-bundle of two, so a save must flatten to /a, /b, /c in that
    // order.
    OscBundle bundle = bundleOf({"/a 1"});
    bundle.Add(bundleOf({"/b \"x y\"", "/c 0.5"}));
    return bundle;
}

} // namespace

TEST(OscBundleFiles, TextFileHasTheHeaderThenOneMessagePerLine)
{
    osc_test::TemporaryHome home;
    std::filesystem::path const base = home.path() / "p" / "state";
    // Saving to a path without an extension writes the text form to that path plus ".txt", and the
    // header names the path as given.
    ASSERT_TRUE(nestedBundle().SaveAs(fileAt(base), Overwrite::MoveOldToTrash));

    // The ruler is "# " followed by 78 '=' characters, framing five header lines.
    std::string const rule = "# " + std::string(78, '=');
    std::vector<std::string> const lines = fileLines(base.string() + ".txt");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], "# File \"" + base.string() + "\"");
    EXPECT_EQ(lines[2], "# Exported by " + kvx::SystemInfos::GetFullUserName().ToStdString());
    EXPECT_EQ(lines[3], "# " + kvx::SystemInfos::GetLogonName().ToStdString() + "@"
                            + kvx::SystemInfos::GetHostName().ToStdString() + " - "
                            + kvx::SystemInfos::GetOperatingSystemName().ToStdString());
    // The system name must appear exactly once in the line. These two checks assume the tests run
    // on Linux.
    EXPECT_EQ(lines[3].find(" - Linux "), lines[3].rfind(" - Linux "));
    EXPECT_NE(lines[3].find(" - Linux "), std::string::npos);
    // Only the length of the time-stamp line is checked, since its value depends on when the test
    // runs.
    EXPECT_EQ(lines[4].size(), std::string("# 25-Dec-2020 14:05:09").size());
    // The count is of flattened messages, three, not the bundle's two top-level elements.
    EXPECT_EQ(lines[5], "# Content: 3 OSC messages");
    EXPECT_EQ(lines[6], rule);
    EXPECT_EQ((std::vector<std::string>(lines.begin() + 7, lines.end())),
              (std::vector<std::string>{"/a 1", "/b \"x y\"", "/c 0.5"}));

    EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(base.string() + ".txt"))), linesOf(nestedBundle().Flattened()));
}

TEST(OscBundleFiles, EmptyBundleIsTheHeaderAlone)
{
    osc_test::TemporaryHome home;
    std::filesystem::path const path = home.path() / "empty.txt";
    // An empty bundle writes the seven header lines and one empty line, and "message" stays
    // singular for zero.
    ASSERT_TRUE(OscBundle().SaveAsTextFile(fileAt(path), Overwrite::MoveOldToTrash, ", "));
    std::vector<std::string> const lines = fileLines(path);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "# Content: 0 OSC message");
    EXPECT_EQ(lines[7], "");
    EXPECT_TRUE(OscBundle::CreateFrom(fileAt(path)).IsEmpty());
}

TEST(OscBundleFiles, ExtensionChoosesTheWrittenFormat)
{
    osc_test::TemporaryHome home;
    // The extension is matched without regard to case. The coll form numbers each line from 1 as
    // "n, message;".
    ASSERT_TRUE(nestedBundle().SaveAs(fileAt(home.path() / "list.COLL"), Overwrite::MoveOldToTrash));
    EXPECT_EQ(readFile(home.path() / "list.COLL"), "1, /a 1;\n2, /b \"x y\";\n3, /c 0.5;\n");

    ASSERT_TRUE(nestedBundle().SaveAs(fileAt(home.path() / "x.json"), Overwrite::MoveOldToTrash));
    // A .json or .wfs extension still gets the commented text format, which reads back like any
    // text file.
    EXPECT_EQ(readFile(home.path() / "x.json").rfind("# ===", 0), 0u);
    ASSERT_TRUE(nestedBundle().SaveAs(fileAt(home.path() / "x.wfs"), Overwrite::MoveOldToTrash));
    EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(home.path() / "x.wfs"))), linesOf(nestedBundle().Flattened()));

    OscBundle timed = nestedBundle();
    // A time tag of 77 must survive the binary form, which begins with the 8-byte "#bundle" string
    // including its null byte.
    timed.SetTimeTag(77);
    ASSERT_TRUE(timed.SaveAs(fileAt(home.path() / "packet.osc"), Overwrite::MoveOldToTrash));
    EXPECT_EQ(readFile(home.path() / "packet.osc").substr(0, 8), std::string("#bundle\0", 8));
    EXPECT_TRUE(OscBundle::CreateFrom(fileAt(home.path() / "packet.osc")) == timed);
}

TEST(OscBundleFiles, TextReaderSkipsCommentsAndTrailingSeparators)
{
    osc_test::TemporaryHome home;
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    } const cases[] = {
        {"# header\n/gain 0.5,\n\n/gain 0.25;\n   \n/mute 1", {"/gain 0.5", "/gain 0.25", "/mute 1"}},
        {"# header\r\n/gain 0.5,\r\n/mute 1\r\n", {"/gain 0.5", "/mute 1"}},
        {"/a 1\r/b 2", {"/a 1", "/b 2"}},
        // Blanks after the separator are not part of the last argument.
        {"/gain 2; \n/mute 1,\t\n", {"/gain 2", "/mute 1"}},
    };
    for (auto const& c : cases) {
        writeFile(home.path() / "in.txt", c.text);
        EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(home.path() / "in.txt"))), c.messages) << c.text;
    }
    // Only a "#" in the first column makes a comment: this line goes to the message parser.
    writeFile(home.path() / "indented.txt", "/a 1\n  # note\n/b 2\n");
    // Three elements: the indented line is parsed as a message instead of being skipped.
    EXPECT_EQ(OscBundle::CreateFrom(fileAt(home.path() / "indented.txt")).GetNumElements(), 3u);
    writeFile(home.path() / "bad.txt", "/a 1\n/b[ 2\n/c 2\n");
    // One malformed line aborts the whole read with that line's pattern error, and a missing file
    // names its path.
    EXPECT_EQ(osc_test::errorOf([&] { OscBundle::CreateFrom(fileAt(home.path() / "bad.txt")); }), "OSC format error: missing ']'");
    EXPECT_EQ(osc_test::errorOf([&] { OscBundle::CreateFrom(fileAt(home.path() / "missing.txt")); }),
              "Could not find file \"" + (home.path() / "missing.txt").string() + "\"");
}

// A message whose address does not begin with '/' is read (its first
// character stands for the slash); one that begins with "#" must not come
// back from a text file as a comment line; none changes on its way through.
TEST(OscBundleFiles, MessageBeginningWithAHashSurvivesATextFile)
{
    osc_test::TemporaryHome home;
    // A pattern read from text loses one final '/': "/b//" reads as "/b/",
    // which must be written so as to read back as itself.
    writeFile(home.path() / "in.coll", "1, #x 1;\n2, /a 2;\n3, #;\n4, /b// 1;\n5, /c//;\n");
    OscBundle const read = OscBundle::CreateFrom(fileAt(home.path() / "in.coll"));
    ASSERT_EQ(linesOf(read), (std::vector<std::string>{"#x 1", "/a 2", "#", "/b/ 1", "/c/"}));
    // With either a newline or ';' as separator, the written text must read back to the same five
    // messages.
    for (char const* endOfLine : {"\n", ";"}) {
        std::filesystem::path const text = home.path() / "out.txt";
        ASSERT_TRUE(read.SaveAsTextFile(fileAt(text), Overwrite::DeleteOld, endOfLine));
        EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(text))), linesOf(read)) << endOfLine;
    }
    ASSERT_TRUE(read.SaveAsCollFile(fileAt(home.path() / "out.coll"), Overwrite::DeleteOld));
    EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(home.path() / "out.coll"))), linesOf(read));
}

TEST(OscBundleFiles, CollReaderDropsTheKeyOfEachLine)
{
    osc_test::TemporaryHome home;
    // A line without a comma yields nothing. In the coll form a leading '#' is only part of the
    // key, so "/x 1" is kept.
    writeFile(home.path() / "in.coll", "1, /gain 0.5; \nfoo, /mute 1;\nno comma here\n# 2, /x 1;\n");
    EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(home.path() / "in.coll"))),
              (std::vector<std::string>{"/gain 0.5", "/mute 1", "/x 1"}));
}

TEST(OscBundleFiles, BinaryFilesAreBinaryOnlyWhenTheyBeginWithABundle)
{
    osc_test::TemporaryHome home;
    kvx::OscOutputStream stream;
    // A lone message packet, not a bundle, reads back as a one-message bundle with time tag 1.
    // IsBinaryBundleFile still says no, because the file does not begin with a bundle.
    ASSERT_TRUE(stream.WriteMessage(osc_test::message("/gain 0.5")));
    writeFile(home.path() / "one.osc", std::string(stream.GetData(), stream.GetDataSize()));
    OscBundle const single = OscBundle::CreateFromBinaryFile(fileAt(home.path() / "one.osc"));
    EXPECT_EQ(linesOf(single), std::vector<std::string>{"/gain 0.5"});
    EXPECT_EQ(single.GetTimeTag(), 1u);
    EXPECT_FALSE(kvx::OscHelper::IsBinaryBundleFile(fileAt(home.path() / "one.osc")));

    // An .osc file holding text is read as text. A file shorter than the bundle header, or a
    // missing file, is not binary.
    writeFile(home.path() / "text.osc", "/a 2\n");
    EXPECT_EQ(linesOf(OscBundle::CreateFrom(fileAt(home.path() / "text.osc"))), std::vector<std::string>{"/a 2"});
    writeFile(home.path() / "short.osc", "#bun");
    EXPECT_FALSE(kvx::OscHelper::IsBinaryBundleFile(fileAt(home.path() / "short.osc")));
    EXPECT_FALSE(kvx::OscHelper::IsBinaryBundleFile(fileAt(home.path() / "missing.osc")));
}

TEST(OscBundleFiles, ClipboardTakesTheMessagesWithTheSeparator)
{
    // The separator goes only between messages, not after the last.
    bundleOf({"/a 1", "/b 2"}).CopyToClipboard(", ");
    EXPECT_EQ(kvx::SystemClipboard::GetTextFromClipboard(), "/a 1, /b 2");
}
