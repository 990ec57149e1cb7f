/*
 * Checks where ConsoleLog::Print sends text under each type chosen with SetType. Type 3, the
 * module kind, reaches only the debugger. Type 2 reaches the redirected streams with exactly one
 * line end, and the debugger with a "kvx >> " prefix. Type 1 writes exception lines in their
 * reformatted form. DebuggerOutput collects debug-print exceptions through a vectored handler,
 * while CapturedStreams points descriptors 1 and 2 at one temporary file. The fixture restores the
 * type that was set before each test.
 */
#include "WindowsTestSupport.h"

#include "../../../platform/windows/WindowsHeaders.h"
#include "common/ConsoleLog.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <io.h>
#include <mutex>
#include <string>

using kvx::ConsoleLog;
using kvx::String;

namespace {

// What reaches a debugger: the debug-print exceptions, seen by a vectored
// handler before anything else.
class DebuggerOutput {
public:
    // First argument 1 puts the handler ahead of others. The text is cleared because its storage
    // is static and outlives earlier instances.
    DebuggerOutput() : handler(AddVectoredExceptionHandler(1, &DebuggerOutput::take)) { text().clear(); }
    ~DebuggerOutput() { RemoveVectoredExceptionHandler(handler); }
    std::string Text() const { return text(); }

private:
    // A function-local static, because the handler is a plain function with no object to hold the
    // text.
    static std::string& text()
    {
        static std::string seen;
        return seen;
    }
    // For both print codes the text's address is in ExceptionInformation[1], read up to its
    // terminator. Continuing execution makes the print call return as though a debugger had taken
    // it.
    static LONG CALLBACK take(EXCEPTION_POINTERS* exception)
    {
        EXCEPTION_RECORD const& record = *exception->ExceptionRecord;
        constexpr DWORD narrow = 0x40010006, wide = 0x4001000A;
        if (record.ExceptionCode == narrow && record.NumberParameters >= 2) {
            text() += reinterpret_cast<char const*>(record.ExceptionInformation[1]);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        if (record.ExceptionCode == wide && record.NumberParameters >= 2) {
            // Each wide character is cut to one byte, so non-ASCII letters arrive altered. That is
            // why the tests look for text on either side of "é".
            for (auto const* c = reinterpret_cast<wchar_t const*>(record.ExceptionInformation[1]); *c != L'\0'; ++c)
                text() += static_cast<char>(*c);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        // Any other exception goes on to the remaining handlers.
        return EXCEPTION_CONTINUE_SEARCH;
    }
    PVOID handler;
};

// Standard output and error go to a file while it lives.
class CapturedStreams {
public:
    CapturedStreams() : file(temp / "streams.txt")
    {
        // Flushing first sends output buffered before the capture to the real streams, not into
        // the file.
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut = _dup(1);
        savedError = _dup(2);
        int const sink = _wopen(file.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
        _dup2(sink, 1);
        _dup2(sink, 2);
        // Closing the sink is safe once duplicated, because descriptors 1 and 2 keep the file
        // open.
        _close(sink);
    }
    ~CapturedStreams() { restore(); }
    std::string Text()
    {
        // Restoring flushes stdio into the file before it is read.
        restore();
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void restore()
    {
        // Runs once: later calls, including the destructor's, find the saved descriptors set to
        // -1.
        if (savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        _dup2(savedOut, 1);
        _dup2(savedError, 2);
        _close(savedOut);
        _close(savedError);
        savedOut = savedError = -1;
    }
    windows_testing::TempFolder temp;
    std::filesystem::path file;
    int savedOut = -1, savedError = -1;
};

class WindowsConsoleLogTest : public ::testing::Test {
protected:
    ~WindowsConsoleLogTest() override { ConsoleLog::SetType(previous); }
    // Initialized at construction, before the test body changes the type.
    uint32_t previous = ConsoleLog::type.load();
};

} // namespace

TEST_F(WindowsConsoleLogTest, TheModulesKindWritesToTheDebuggerOnly)
{
    EXPECT_EQ(ConsoleLog::moduleType, 3u);
    ConsoleLog::SetType(ConsoleLog::moduleType);
    DebuggerOutput debugger;
    CapturedStreams streams;
    ConsoleLog::Print("héllo");
    EXPECT_EQ(streams.Text(), "");
    EXPECT_NE(debugger.Text().find("kvx >> h"), std::string::npos) << debugger.Text();
    EXPECT_NE(debugger.Text().find("llo\n"), std::string::npos) << debugger.Text();
}

TEST_F(WindowsConsoleLogTest, StandardOutputGetsTheTextUnchangedWithOneLineEnd)
{
    ConsoleLog::SetType(2);
    DebuggerOutput debugger;
    CapturedStreams streams;
    ConsoleLog::Print("one");
    ConsoleLog::Print("two\n");
    ConsoleLog::Print("Exception occurred in [here] : what");
    // "two\n" gets no second line end added.
    EXPECT_EQ(streams.Text(), "one\ntwo\nException occurred in [here] : what\n");
    EXPECT_NE(debugger.Text().find("kvx >> one\n"), std::string::npos) << debugger.Text();
}

TEST_F(WindowsConsoleLogTest, StandardErrorGetsExceptionLinesReformatted)
{
    ConsoleLog::SetType(1);
    CapturedStreams streams;
    ConsoleLog::Print("Exception occurred in [here] : what");
    std::string const text = streams.Text();
    // Compared against reformatIfException's own result plus one line end.
    EXPECT_EQ(text, ConsoleLog::reformatIfException("Exception occurred in [here] : what").ToStdString() + "\n");
    EXPECT_NE(text.find("\nwhat"), std::string::npos);
}
