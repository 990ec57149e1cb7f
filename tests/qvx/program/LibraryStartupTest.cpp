/*
 * Checks how the process-wide callback table gQVXCallbacks is installed by initLibrary and
 * set_qvx_callbacks, and how set_errorfile switches the file that messages go to. Each case runs
 * inside EXPECT_EXIT and reports success only by exiting with code 0, so a failed check shows up
 * as a wrong exit code rather than as a gtest assertion. Once startup has installed a set, later
 * calls must leave it whole. A caller's record overrides only the entries that it counts and that
 * are not null.
 */
#include "program/LibraryStartup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"
#include "program/CallbackSets.h"
#include "program/ExePath.h"

namespace {

// The callback table is set once per process: each case runs in a fresh one.
class LibraryStartupTest : public ::testing::Test {
protected:
    // The "threadsafe" style re-executes the test binary for each death test instead of forking,
    // so the child starts with an untouched table and may spawn its own threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// No-op callbacks used only for their addresses, which the cases compare against the table's
// entries.
void report(char const*, va_list) {}
void progress(P_handle*, char const*) {}

// True only when every entry holds the so_stdcbk_ function, errfile is stderr, version is 2 and
// count is 6. This is the state that initLibrary(false) leaves.
bool isEmbeddedSet()
{
    QVXCallbackRec const& t = gQVXCallbacks;
    return t.reportMessage == so_stdcbk_reportmessage && t.reportError == so_stdcbk_reporterror
           && t.panic == so_stdcbk_panic && t.setProgressString == so_stdcbk_setprogressstring
           && t.reportProgress == so_stdcbk_reportprogress && t.closeProgress == so_stdcbk_closeprogress
           && t.exit == so_stdcbk_exitqvx && t.errfile == stderr && t.version == 2 && t.count == 6;
}

// Eight threads race initLibrary, with even indices passing true and odd ones false. Whichever
// call wins, the table must hold one complete set, never entries mixed from both. The set is told
// apart by its exit entry.
TEST_F(LibraryStartupTest, EightThreadsInstallOneSet)
{
    EXPECT_EXIT(
        {
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i)
                threads.emplace_back([i] { qvx_2_99_94::initLibrary(i % 2 == 0); });
            for (std::thread& t : threads)
                t.join();
            bool const standalone = gQVXCallbacks.exit == prg_stdcbk_exitqvx;
            bool const whole = standalone ? gQVXCallbacks.reportMessage == prg_stdcbk_reportmessage
                                                && gQVXCallbacks.closeProgress == prg_stdcbk_closeprogress
                                          : isEmbeddedSet();
            std::exit(whole && qvx_internal::qvx_is_initialized ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Once initLibrary(false) has run, neither a caller record nor a later init_qvx_callbacks(true)
// may replace any entry.
TEST_F(LibraryStartupTest, CallerRecordAfterStartUpChangesNothing)
{
    EXPECT_EXIT(
        {
            qvx_2_99_94::initLibrary(false);
            QVXCallbackRec record;
            record.reportMessage = report;
            set_qvx_callbacks(&record);
            init_qvx_callbacks(true);
            std::exit(isEmbeddedSet() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// With count 3, only reportMessage, reportError and panic are read from the record, and the null
// reportError keeps the default. setProgressString, exit and errfile are set but lie past the
// count, so they are ignored. A later initLibrary(true) must not overwrite the caller's
// reportMessage.
TEST_F(LibraryStartupTest, CallerRecordReplacesOnlyItsCountedNonNullEntries)
{
    EXPECT_EXIT(
        {
            QVXCallbackRec record;
            record.count = 3;
            record.reportMessage = report;
            record.reportError = nullptr;
            record.panic = [](char const*) {};
            record.setProgressString = progress;
            record.exit = [](int) {};
            record.errfile = stdout;
            set_qvx_callbacks(&record);
            QVXCallbackRec const& t = gQVXCallbacks;
            bool const ok = t.reportMessage == report && t.reportError == so_stdcbk_reporterror
                            && t.panic == record.panic && t.setProgressString == so_stdcbk_setprogressstring
                            && t.exit == so_stdcbk_exitqvx && t.errfile == stderr;
            qvx_2_99_94::initLibrary(true);
            std::exit(ok && gQVXCallbacks.reportMessage == report ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Packs its variadic arguments into a va_list so that a va_list-taking callback such as
// so_stdcbk_reportmessage can be called directly; va_end runs before returning.
void reportThrough(void (*callback)(char const*, va_list), char const* format, ...)
{
    va_list args;
    va_start(args, format);
    callback(format, args);
    va_end(args);
}

// Returns the whole content of the file as one string.
std::string readFile(std::filesystem::path const& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "stderr" keeps stderr, and a writable path replaces it. The log is pre-seeded with "kept", so
// the final text proves the file was appended to, not truncated. Naming the same path again keeps
// the same FILE*. An unwritable path keeps the open file and writes a warning that names the path,
// which is why the message catalogue is loaded first. The folder is keyed by pid so that parallel
// runs don't share it.
TEST_F(LibraryStartupTest, ErrorFileSwitchesAppendsAndRefusesWithAWarning)
{
    EXPECT_EXIT(
        {
            qvx_2_99_94::initLibrary(false);
            std::string exeFolder;
            qvx_internal::getExePath("qvx_program_tests", exeFolder);
            LoadMessages(exeFolder, "english");
            std::FILE* const initial = gQVXCallbacks.errfile;
            set_errorfile("stderr");
            bool ok = gQVXCallbacks.errfile == initial && initial == stderr;

            auto const folder = std::filesystem::temp_directory_path() / ("qvx-errfile-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder);
            auto const log = folder / "run.log";
            {
                std::ofstream(log) << "kept\n";
            }
            set_errorfile(log.c_str());
            ok = ok && gQVXCallbacks.errfile != stderr;
            std::FILE* const opened = gQVXCallbacks.errfile;
            set_errorfile(log.c_str());
            ok = ok && gQVXCallbacks.errfile == opened;
            reportThrough(so_stdcbk_reportmessage, "to the %s\n", "log");

            // Unwritable: the warning goes to the current file, which stays.
            set_errorfile((folder / "missing" / "x.log").c_str());
            ok = ok && gQVXCallbacks.errfile == opened;
            set_errorfile("stderr");
            ok = ok && gQVXCallbacks.errfile == stderr;
            std::string const text = readFile(log);
            ok = ok && text.rfind("kept\nto the log\n", 0) == 0 && text.find("missing/x.log") != std::string::npos;
            std::filesystem::remove_all(folder);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
