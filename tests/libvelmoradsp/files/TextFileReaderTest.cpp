/*
 * Checks TextFileReader's line splitting, its state after a failed open, and its refusal of a
 * named pipe. allLines reads until IsExhausted, so the lines it returns show exactly where the
 * reader considers the file finished.
 */
#include "FileTestSupport.h"

#include "LogCapture.h"
#include "common/Exceptions.h"
#include "files/TextFileReader.h"

#include <sys/stat.h>

#include <vector>

using kvx::File;
using kvx::String;
using kvx::TextFileReader;

namespace {

std::vector<std::string> allLines(TextFileReader& reader, bool stopAtCarriageReturn)
{
    std::vector<std::string> lines;
    while (!reader.IsExhausted())
        lines.push_back(reader.GetNextLine(stopAtCarriageReturn).ToStdString());
    return lines;
}

} // namespace

TEST_F(FileTest, TextLinesWithAndWithoutCarriageReturns)
{
    File const crlf = at(write(work / "crlf.txt", "a\r\nb"));
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(crlf));
    // With stopAtCarriageReturn false only a newline ends a line, so the carriage return stays on
    // 'a'; with true, each of '\r' and '\n' ends a line, so 'a\r\nb' gives an empty line between
    // them.
    EXPECT_EQ(allLines(reader, false), (std::vector<std::string>{"a\r", "b"}));
    // Reading past the end gives an empty line rather than failing.
    EXPECT_EQ(reader.GetNextLine(false), String());
    EXPECT_TRUE(reader.IsExhausted());

    ASSERT_TRUE(reader.Open(crlf));
    EXPECT_EQ(allLines(reader, true), (std::vector<std::string>{"a", "", "b"}));

    ASSERT_TRUE(reader.Open(at(write(work / "lf.txt", "/gain 1\n/mute 0\n"))));
    // A final newline leaves one more, empty, line before the reader is exhausted.
    EXPECT_EQ(allLines(reader, true), (std::vector<std::string>{"/gain 1", "/mute 0", ""}));
    reader.Close();
    // Close also leaves the reader exhausted.
    EXPECT_TRUE(reader.IsExhausted());
}

TEST_F(FileTest, TextReaderOfAMissingFileThrows)
{
    LogCapture log;
    TextFileReader reader;
    try {
        reader.Open(at(work / "missing.txt"));
        ADD_FAILURE() << "a missing file opened";
    } catch (kvx::Exception const& e) {
        EXPECT_EQ(std::string(e.what()), "Could not find file \"" + (work / "missing.txt").string() + "\"");
    }
    // A failed open leaves the reader exhausted, and reads give empty lines.
    EXPECT_TRUE(reader.IsExhausted());
    EXPECT_EQ(reader.GetNextLine(false), String());
}

// Presets and coll files are read through the same open as sound files: a
// named pipe without a writer is refused at once instead of holding the
// thread, and the refusal says what the path is.
TEST_F(FileTest, TextReaderRefusesANamedPipe)
{
    std::filesystem::path const pipe = work / "preset.txt";
    // mkfifo makes a pipe with no writer, which an ordinary open for reading would block on.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LogCapture log;
    TextFileReader reader;
    try {
        reader.Open(at(pipe));
        ADD_FAILURE() << "a named pipe opened";
    } catch (kvx::exceptions::NotAFile const& e) {
        EXPECT_EQ(std::string(e.what()), "Error reading file \"" + pipe.string() + "\" (it is a named pipe, not a file)");
    }
    EXPECT_TRUE(reader.IsExhausted());
}
