/*
 * Checks the message routines: colon-aligned parameter lines, quiet mode, length limits on
 * formatted texts, the KernelExit exception, lookups in the catalogue the build installs, and the
 * small file-name and parsing helpers. MessageCapture collects everything printed so that it can
 * be compared exactly. Tests that need catalogue texts first call loadBuiltCatalogue. That helper
 * hides QVXADMIN and loads the english messages from the folder of the running test program.
 */
#include "grelm/LangMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "TestEnvironment.h"
#include "grelm/QVXError.h"
#include "MessageCapture.h"

namespace {

using qvx_test::MessageCapture;

// Loads the catalogue that the build installs beside the test programs.
void loadBuiltCatalogue()
{
    // An admin folder named by QVXADMIN would take precedence over the installed catalogue, so the
    // variable is unset for the duration of the load.
    testing_support::ScopedEnv admin("QVXADMIN", std::nullopt);
    // /proc/self/exe links to the running executable on Linux, and its parent folder is where the
    // catalogue was installed.
    std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    LoadMessages(folder, "english");
}

// Pairs set_quiet with unset_quiet, so quiet mode ends when the block is left, even through a
// failing assertion.
class QuietScope {
public:
    QuietScope() { set_quiet(); }
    ~QuietScope() { unset_quiet(); }
};

TEST(LangMessagesTest, ParameterLinesAlignTheirColon)
{
    MessageCapture capture;
    ComplexParamMess("num thread limit  : %d ", 1);
    // The label with its leading space is 19 characters long; 13 spaces pad it so that the colon
    // lands at index 32.
    std::string const expected = " num thread limit  " + std::string(13, ' ') + ": 1 \n";
    EXPECT_EQ(capture.output(), expected);
    EXPECT_EQ(capture.output().find(':'), 32u);

    capture.clear();
    std::string const empty;
    ComplexParamMess("%s", empty.c_str());
    // An empty argument leaves only the leading space and the newline.
    EXPECT_EQ(capture.output(), " \n");

    capture.clear();
    ComplexParamMess("no colon here");
    // Without a colon, no padding is added.
    EXPECT_EQ(capture.output(), " no colon here\n");
}

TEST(LangMessagesTest, ParameterLinesOverwriteAndCut)
{
    MessageCapture capture;
    // The alignment works on the format; arguments are expanded afterwards.
    std::string const longLabel(40, 'L');
    // The format "%s" holds no colon, so the colon inside the long argument is not moved.
    ComplexParamMess("%s", (longLabel + ": v").c_str());
    EXPECT_EQ(capture.output(), " " + longLabel + ": v\n");

    // A label longer than the column is overwritten from column 33, and the
    // line is cut once the write position passes column 218.
    capture.clear();
    std::string const format = std::string(40, 'a') + ":" + std::string(300, 'b');
    ComplexParamMess(format.c_str(), 0);
    ASSERT_EQ(capture.output().size(), 219u);
    // Only 31 of the 40 'a's fit before index 32. The colon overwrites the rest, the 'b's follow,
    // and the output stops at 219 characters, the newline included.
    EXPECT_EQ(capture.output().substr(0, 32), " " + std::string(31, 'a'));
    EXPECT_EQ(capture.output()[32], ':');
    EXPECT_EQ(capture.output().back(), '\n');

    // Every further colon moves the write position back to column 33.
    capture.clear();
    ComplexParamMess("a:bcdef:g");
    // The first colon is padded to index 32, and "bcdef" is then written after it. The second
    // colon returns to index 32 and overwrites that text, leaving ":g".
    EXPECT_EQ(capture.output(), " a" + std::string(30, ' ') + ":g\n");
}

TEST(LangMessagesTest, QuietSilencesOutputButNotFormattingOrFatalErrors)
{
    MessageCapture capture;
    {
        QuietScope quiet;
        ComplexWarning("w %d\n", 1);
        ComplexMessage("m\n");
        ComplexParamMess("p : %d", 2);
        ComplexMessageBlocked("b\n");
        std::string s;
        // Formatting into a string still works in quiet mode.
        CreateMessageString(s, "%s-%d", "x", 3);
        EXPECT_EQ(s, "x-3");
        // MessageDie still throws in quiet mode; only its printing is suppressed.
        EXPECT_THROW(MessageDie("die %d", 4), qvx_2_99_94::KernelExit);
    }
    EXPECT_EQ(capture.output(), "");
    ComplexWarning("w %d\n", 1);
    ComplexMessageBlocked("b %s\n", "z");
    // Once the quiet scope has ended, warnings and blocked messages print again.
    EXPECT_EQ(capture.output(), "w 1\nb z\n");
}

TEST(LangMessagesTest, FormattedTextsAreCut)
{
    std::string const big(5000, 'x');
    std::string s;
    CreateMessageString(s, "%s", big.c_str());
    // A 5000-character text is cut to 2047 characters.
    EXPECT_EQ(s.size(), 2047u);
    try {
        MessageDie("%s", big.c_str());
        FAIL();
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_EQ(e.getCode(), -42);
        EXPECT_EQ(e.getType(), qvx_2_99_94::EXC_KERNEL_EXIT);
        // The exception text of MessageDie is cut to 1023 characters, and the exit code is -42.
        EXPECT_EQ(std::strlen(e.what()), 1023u);
    }
}

TEST(LangMessagesTest, KernelExitCodes)
{
    loadBuiltCatalogue();
    char const* const text = LookupMessage("qvx:prematureterm");
    // The catalogue must hold a real text for this key; a lookup that misses returns the key
    // itself.
    EXPECT_STRNE(text, "qvx:prematureterm");
    MessageCapture capture;
    try {
        KernelExit(0);
        FAIL();
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_EQ(e.getCode(), 0);
        EXPECT_STREQ(e.what(), text);
    }
    // Code 0 prints the catalogue text between newlines and uses that same text as what().
    EXPECT_EQ(capture.output(), std::string("\n") + text + "\n");

    capture.clear();
    {
        QuietScope quiet;
        // In quiet mode, KernelExit(0) still throws but prints nothing.
        EXPECT_THROW(KernelExit(0), qvx_2_99_94::KernelExit);
    }
    EXPECT_EQ(capture.output(), "");

    try {
        KernelExit(3);
        FAIL();
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_EQ(e.getCode(), 3);
        // A nonzero code prints nothing and carries the fixed text "KernelExit\n".
        EXPECT_STREQ(e.what(), "KernelExit\n");
    }
    EXPECT_EQ(capture.output(), "");
}

TEST(LangMessagesTest, BuiltCatalogueIsFoundFromTheTestProgram)
{
    loadBuiltCatalogue();
    MessageCapture capture;
    EXPECT_STREQ(LookupMessage("message:nomessage"), "no message text is defined for the key <%s>\n");
    EXPECT_STREQ(LookupMessage("no:such-key"), "no:such-key");
    // A missing key comes back unchanged, and the message:nomessage text is printed with the key
    // filled in.
    EXPECT_EQ(capture.output(), "no message text is defined for the key <no:such-key>\n");
}

TEST(LangMessagesTest, FileNamesAndSmallRoutines)
{
    char path[1024];
    MakeFilePathName("english", "General", path);
    EXPECT_STREQ(path, "/english.messages/qvx2.99/qvxGeneral.english.msg");

    fillLangMessagesFiles("english");
    char const* const* files = langMessagesFiles();
    int n = 0;
    while (files[n])
        ++n;
    // The list ends with a null pointer and holds 24 paths, from Aiff to Leccmd3.
    EXPECT_EQ(n, 24);
    EXPECT_STREQ(files[0], "/english.messages/qvx2.99/qvxAiff.english.msg");
    EXPECT_STREQ(files[23], "/english.messages/qvx2.99/qvxLeccmd3.english.msg");

    char text[] = " \t\r\nxy";
    char* cursor = text;
    EXPECT_EQ(SkipWhiteSpaceBIS(&cursor), 'x');
    // Space, tab, CR and LF are skipped; the first other character is returned and the cursor is
    // left past it.
    EXPECT_EQ(*cursor, 'y');
    EXPECT_NE(std::strlen(version_langmessages()), 0u);
    EXPECT_STREQ(qvxadmin_env[0], "QVXADMIN");
    EXPECT_STREQ(qvxadmin_env[1], "QVXPARAMS");
}

} // namespace
