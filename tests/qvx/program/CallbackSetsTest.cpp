/*
 * Tests the callback sets for the embedded library (so_ prefix) and for stand-alone runs (prg_
 * prefix). The error and panic callbacks throw KernelExit. The embedded error callback writes to
 * the error file only when that file is not stderr and the library is not quiet. Message callbacks
 * print unless quiet. The progress callbacks either store a position and status text in a P_handle
 * or print a progress line. ErrorFileScope points gQVXCallbacks.errfile at a temporary file so a
 * test can read back what was written.
 */
#include "program/CallbackSets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "framework/P_handle.h"
#include "grelm/LangMessages.h"
#include "framework/Module_Horloge.h"
#include "grelm/QVXCallbacks.h"
#include "grelm/QVXError.h"

namespace {

// Points the error file at a temporary file for one test.
class ErrorFileScope {
public:
    ErrorFileScope() : file(std::tmpfile())
    {
        // Swaps errfile under mutex_errfile and keeps the old pointer, so the destructor can put
        // it back before closing the temporary file and no callback is left holding a closed
        // stream.
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        saved = gQVXCallbacks.errfile;
        gQVXCallbacks.errfile = file;
    }
    ~ErrorFileScope()
    {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        gQVXCallbacks.errfile = saved;
        std::fclose(file);
    }
    std::string text() const
    {
        // Flushes first so buffered callback output reaches the file, then rereads everything
        // written so far.
        std::fflush(file);
        std::rewind(file);
        std::string out;
        for (int c; (c = std::fgetc(file)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }

private:
    std::FILE* file;
    std::FILE* saved;
};

class QuietScope {
public:
    QuietScope() { set_quiet(); }
    ~QuietScope() { unset_quiet(); }
};

// Builds a va_list from its own arguments so that the va_list callbacks can be called like printf.
void call(void (*callback)(char const*, va_list), char const* format, ...)
{
    va_list args;
    va_start(args, format);
    callback(format, args);
    va_end(args);
}

// Returns the what() text of the KernelExit the callback throws and checks that its code is -1; a
// callback that returns normally fails the test and yields an empty string.
std::string thrownText(void (*callback)(char const*, va_list), char const* format, int value)
{
    try {
        call(callback, format, value);
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_EQ(e.getCode(), -1);
        return e.what();
    }
    ADD_FAILURE() << "no KernelExit";
    return {};
}

TEST(CallbackSetsTest, EmbeddedErrorThrowsAndWritesOnlyToAnotherFile)
{
    {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        // With the error file set to stderr, the embedded error callback still throws but prints
        // nothing there.
        gQVXCallbacks.errfile = stderr;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(thrownText(so_stdcbk_reporterror, "bad value %d\n", 7), "bad value 7\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ErrorFileScope file;
    EXPECT_EQ(thrownText(so_stdcbk_reporterror, "bad value %d\n", 8), "bad value 8\n");
    {
        // Quiet stops the write of 9 but not the throw, so the file holds only the message for 8.
        QuietScope quiet;
        EXPECT_EQ(thrownText(so_stdcbk_reporterror, "bad value %d\n", 9), "bad value 9\n");
    }
    EXPECT_EQ(file.text(), "bad value 8\n");
}

TEST(CallbackSetsTest, EmbeddedErrorTextIsCutAt1023Characters)
{
    std::string const longText(3000, 'x');
    ErrorFileScope file;
    QuietScope quiet;
    std::string const thrown = thrownText(so_stdcbk_reporterror, (longText + "%d").c_str(), 1);
    // Of 3000 x characters and a number, the thrown text keeps only the first 1023 characters, so
    // the number never appears.
    EXPECT_EQ(thrown, longText.substr(0, 1023));
}

TEST(CallbackSetsTest, PanicsPrintTheirBannerAndThrow)
{
    ErrorFileScope file;
    try {
        so_stdcbk_panic("broken");
        FAIL();
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_STREQ(e.what(), "broken");
    }
    try {
        QuietScope quiet;
        // The stand-alone panic prints its banner even while quiet, and throws a KernelExit whose
        // text is KernelExit and a newline rather than the panic text.
        prg_stdcbk_panic("stand-alone");
        FAIL();
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_STREQ(e.what(), "KernelExit\n");
        EXPECT_EQ(e.getCode(), -1);
    }
    EXPECT_EQ(file.text(), "**** PANIC: broken \n**** PANIC: stand-alone \n");
}

TEST(CallbackSetsTest, EmbeddedProgressWritesTheRun)
{
    P_handle run(0, nullptr);
    // Start 10, length 20 and position 15 store (15 - 10) / 20 = 0.25; a zero length stores 0
    // instead.
    so_stdcbk_reportprogress(&run, 10.0, 20.0, 15.0, nullptr);
    EXPECT_EQ(run.progressPosition, 0.25);
    EXPECT_TRUE(run.progressReported);
    so_stdcbk_reportprogress(&run, 10.0, 0.0, 15.0, nullptr);
    EXPECT_EQ(run.progressPosition, 0.0);
    // A null text stores Computing ... after the fixed prefix; any other text takes its place.
    so_stdcbk_setprogressstring(&run, nullptr);
    EXPECT_EQ(run.statusMessage, "Quavix Computing ...");
    so_stdcbk_setprogressstring(&run, "analysing");
    EXPECT_EQ(run.statusMessage, "Quavix analysing");
    so_stdcbk_closeprogress(&run);
    // The embedded exit returns, so the test goes on; the stand-alone exit ends the process and is
    // checked by the death test below.
    so_stdcbk_exitqvx(1);
}

TEST(CallbackSetsTest, StandAloneMessagesPrintUnlessQuiet)
{
    ErrorFileScope file;
    call(prg_stdcbk_reportmessage, "message %d\n", 1);
    call(prg_stdcbk_reporterror, "error %d\n", 2);
    {
        QuietScope quiet;
        call(prg_stdcbk_reportmessage, "message %d\n", 3);
        call(prg_stdcbk_reporterror, "error %d\n", 4);
        call(so_stdcbk_reportmessage, "message %d\n", 5);
    }
    call(so_stdcbk_reportmessage, "message %d\n", 6);
    // With a null run the stand-alone progress text and close still write, adding stage and the
    // newlines that end the expected text.
    prg_stdcbk_setprogressstring(nullptr, "stage");
    prg_stdcbk_closeprogress(nullptr);
    EXPECT_EQ(file.text(), "message 1\nerror 2\nmessage 6\nstage\n\n\n");
}

TEST(CallbackSetsTest, StandAloneExitEndsTheProcess)
{
    // The threadsafe style runs the death test in a new process, so exit(3) ends that process
    // instead of the test run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(prg_stdcbk_exitqvx(3), ::testing::ExitedWithCode(3), "");
}

} // namespace

namespace {

TEST(CallbackSetsTest, StandAloneProgressOverwritesItsLine)
{
    // The carriage return and the clock's indent come first. Flags 1 prints plain text with the
    // percentage, while flags 0 wraps the text in escape sequences and puts the percentage in
    // parentheses. A zero length leaves the percentage out, and a null clock prints only the
    // carriage return. 2.5 seconds of 10 gives 25.0%.
    char indent[] = "\t\t";
    Module_Horloge clock{};
    clock.indent = indent;
    struct Case {
        int flags;
        double length;
        char const* text;
    };
    Case const cases[] = {
        {1, 10.0, "\r\t\tProgress: 2.5000 sec. 25.0%"},
        {1, 0.0, "\r\t\tProgress: 2.5000 sec."},
        {0, 10.0, "\r\t\t\x1b[7mProgress: 2.5000 sec. (25.0%)\x1b[0m"},
        {0, 0.0, "\r\t\t\x1b[7mProgress: 2.5000 sec.\x1b[0m"},
    };
    for (Case const& c : cases) {
        ErrorFileScope file;
        clock.flags = c.flags;
        prg_stdcbk_reportprogress(nullptr, 0.0, c.length, 2.5, &clock);
        EXPECT_EQ(file.text(), c.text);
    }
    ErrorFileScope file;
    prg_stdcbk_reportprogress(nullptr, 0.0, 10.0, 2.5, nullptr);
    EXPECT_EQ(file.text(), "\r");
}

} // namespace
