/*
 * Tests the line and number readers used for parameter files, and the helpers that open and handle
 * those files. next_line returns each line without its ending, skips lines that are blank or start
 * with #, and keeps at most 2047 characters of a long line. next_number reads one number at a
 * cursor and advances it; when a required number is missing it throws KernelExit with a catalogue
 * message. openParamFile looks up relative names in the folder named by QVXPARAMS. memoryFile
 * writes text to a temporary file and rewinds it, so the readers see the text from its start.
 */
#include "grelm/TextLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "TestEnvironment.h"
#include "grelm/ParamFiles.h"
#include "grelm/QVXError.h"

namespace {

using qvx_2_99_94::KernelExit;
using qvx_test::thrownText;

// Deleter that lets File close the stream when it goes out of scope.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

File memoryFile(std::string const& text)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return File(f);
}

std::vector<std::string> allLines(std::string const& text)
{
    File f = memoryFile(text);
    std::vector<std::string> lines;
    // Copies each returned line into a string before the next call; a null return ends the loop.
    while (char const* line = next_line(f.get()))
        lines.emplace_back(line);
    return lines;
}

TEST(TextLines, BlankAndCommentLinesAreSkipped)
{
    // The fourth case shows that only a # in the first column marks a comment. The last shows that
    // a lone CR also ends a line, and that the empty line between a CR and a CR LF is skipped.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } const cases[] = {
        // a blank line, a comment, a line ended by CR LF, an empty line, a last line without its line feed
        {"  \n#c\n 1 2\r\n\n3 4", {" 1 2", "3 4"}},
        {"\t \n", {}},
        {"", {}},
        {" #not a comment\n#\n", {" #not a comment"}},
        {"a\rb\r\r\nc", {"a", "b", "c"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(allLines(c.text), c.lines) << c.text;
}

TEST(TextLines, LongLinesKeepTheirFirst2047Characters)
{
    std::string const longLine(3000, 'x');
    auto const lines = allLines(longLine + "\n1 2\n");
    ASSERT_EQ(lines.size(), 2u);
    // The characters past 2047 are dropped, not returned as a further line, so the next line read
    // is 1 2.
    EXPECT_EQ(lines[0], longLine.substr(0, 2047));
    EXPECT_EQ(lines[1], "1 2");

    File f = memoryFile(" \t\n#x\n" + longLine + "\n\r\n");
    std::string line;
    // next_line2 returns the whole long line through a std::string, passing over the blank and
    // comment lines before it, and returns null when only a blank CR LF line is left.
    EXPECT_EQ(std::string(next_line2(f.get(), line)), longLine);
    EXPECT_EQ(next_line2(f.get(), line), nullptr);
}

TEST(TextLines, NumbersAreReadOneByOne)
{
    char const* cursor = "  12abc 5";
    int value = 0;
    // After reading 12 the cursor sits at the space before 5, so the rest of the word, abc, is
    // passed over as well.
    EXPECT_EQ(next_number(&cursor, &value, NUM_INT, true), 1);
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(cursor, " 5");
    EXPECT_EQ(next_number(&cursor, &value, NUM_INT, true), 1);
    EXPECT_EQ(value, 5);
    // At the end of the text an optional number gives 0 without throwing.
    EXPECT_EQ(next_number(&cursor, &value, NUM_INT, false), 0);

    double d = 0;
    char const* text = "x 1";
    // When the text does not start with a number, the result is 0 and the cursor still moves past
    // the word.
    EXPECT_EQ(next_number(&text, &d, NUM_DOUBLE, false), 0);
    EXPECT_STREQ(text, " 1");
    float f = 0;
    char const* real = "\t-2.5e1";
    EXPECT_EQ(next_number(&real, &f, NUM_FLOAT, true), 1);
    EXPECT_EQ(f, -25.0f);
    // A null cursor gives 0 when the number is optional.
    EXPECT_EQ(next_number(nullptr, &f, NUM_FLOAT, false), 0);
}

TEST(TextLines, MissingRequiredNumbersEndTheRun)
{
    // Loads the message catalogue so the KernelExit texts below are the real messages.
    qvx_test::loadBuiltCatalogue();
    char const* blank = "  ";
    char const* word = " abc def";
    char const* none = nullptr;
    double d;
    // Blank text and a leading word throw different messages; the second quotes the rest of the
    // line from the word on.
    EXPECT_EQ(thrownText<KernelExit>([&] { next_number(&blank, &d, NUM_DOUBLE, true); }),
              "\n*** ERROR: a line holds fewer numbers than expected\n");
    EXPECT_EQ(thrownText<KernelExit>([&] { next_number(&word, &d, NUM_DOUBLE, true); }),
              "the parameter text does not start with a number: <abc def>\n");
    // without a line there is no rest to show
    EXPECT_EQ(thrownText<KernelExit>([&] { next_number(&none, &d, NUM_DOUBLE, true); }),
              "the parameter text does not start with a number: <>\n");
}

TEST(ParamFiles, TheParameterFolderServesRelativeNamesOnly)
{
    qvx_test::loadBuiltCatalogue();
    testing_support::TempDir dir;
    qvx_test::writeFile(dir / "a.bpf", "0 1\n");
    // With QVXPARAMS set to the temporary folder, a relative name is looked up there, and the
    // message for a missing file shows the folder joined to the name.
    testing_support::ScopedEnv folder("QVXPARAMS", dir.path().string());

    File relative(openParamFile("a.bpf", false));
    EXPECT_NE(relative, nullptr);
    File absolute(openParamFile((dir / "a.bpf").c_str(), true));
    EXPECT_NE(absolute, nullptr);
    // "./a.bpf" is taken as it is: the working folder holds no such file
    EXPECT_EQ(thrownText<KernelExit>([] { openParamFile("./a.bpf", false); }),
              "cannot open the parameter file <./a.bpf>\n");
    EXPECT_EQ(thrownText<KernelExit>([] { openParamFile("b.bpf", false); }),
              "cannot open the parameter file <" + (dir / "b.bpf").string() + ">\n");
    // An empty name throws, while a null name returns null without throwing.
    EXPECT_EQ(thrownText<KernelExit>([] { openParamFile("", false); }),
              "an empty name was given for a parameter file\n");
    EXPECT_EQ(openParamFile(nullptr, false), nullptr);

    qvx_io::fstream_in stream;
    // The stream form takes an empty name without throwing, but still reports a missing relative
    // file under the folder.
    openParamFile("", stream, false);
    EXPECT_EQ(thrownText<KernelExit>([&] { openParamFile("c", stream, false); }),
              "cannot open the parameter file <" + (dir / "c").string() + ">\n");
}

TEST(ParamFiles, PathsPipesAndCopies)
{
    // Names starting with /, ./ or ../ count as full paths, which is why ./a.bpf above was not
    // looked up in the folder; a leading dot alone or a later ../ does not count.
    for (char const* full : {"/x", "./x", "../x"})
        EXPECT_TRUE(is_full_path(full)) << full;
    for (char const* relative : {"", "x", ".x", "x/../y"})
        EXPECT_FALSE(is_full_path(relative)) << relative;

    File regular(std::tmpfile());
    EXPECT_FALSE(file_is_pipe(regular.get()));
    // A stream from popen counts as a pipe; the temporary file does not.
    std::FILE* pipe = popen("true", "r");
    EXPECT_TRUE(file_is_pipe(pipe));
    pclose(pipe);

    // strnew returns a copy that save_free releases, and gives null for a null source; savefloat
    // returns the number of floats written, here 2.
    char* copy = strnew("abc");
    EXPECT_STREQ(copy, "abc");
    save_free(copy);
    EXPECT_EQ(strnew(nullptr), nullptr);
    float const values[] = {1, 2};
    EXPECT_EQ(savefloat(values, 2, regular.get()), 2u);
    EXPECT_GE(dtime(), 0.0);
}

} // namespace
