/*
 * Implements the test environment helpers. TempDir makes its folder with mkdtemp and removes it
 * quietly. ScopedEnv remembers a variable's old value before changing it. CaptureStderr points
 * descriptor 2 at a temporary file and keeps a duplicate of the real one; in sanitizer builds it
 * also sends the sanitizer's reports to that duplicate. Its restore runs once, from text() or the
 * destructor, and copies the file into a string. The shell helpers turn a wait status into an exit
 * code, or -1 when the command did not exit normally.
 */
#include "TestEnvironment.h"
#include "SanitizerBuild.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#if KVX_SANITIZER_BUILD
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

#if KVX_SANITIZER_BUILD
// Only the outermost capture moves the reports, to the standard error it saved.
std::atomic<bool> sanitizerReportsMoved{false};

// When a sanitizer options variable names log_path=, reports already go to a file, so the capture
// leaves them there.
bool runNamesASanitizerLogFile()
{
    for (char const* name : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        char const* options = std::getenv(name);
        if (options != nullptr && std::string(options).find("log_path=") != std::string::npos)
            return true;
    }
    return false;
}

void setSanitizerReportFd(int fd)
{
    // The sanitizer interface takes the descriptor as a pointer-sized value, so the int goes
    // through intptr_t.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

// True when this call moved the sanitizer's reports to fd.
bool moveSanitizerReportsTo(int fd)
{
    // The log-file test comes first, so a run with a log file never sets the flag. exchange
    // returns the flag's old value: a nested capture gets true back, moves nothing and returns
    // false, so only the outermost capture moves the reports.
    if (runNamesASanitizerLogFile() || sanitizerReportsMoved.exchange(true))
        return false;
    setSanitizerReportFd(fd);
    return true;
}

void moveSanitizerReportsBack()
{
    // Descriptor 2 is the real standard error again, because restore has already called dup2.
    // Clearing the flag lets a later capture move the reports again.
    setSanitizerReportFd(2);
    sanitizerReportsMoved = false;
}
#else
bool moveSanitizerReportsTo(int)
{
    return false;
}

void moveSanitizerReportsBack() {}
#endif

} // namespace

namespace testing_support {

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kvxtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    dir = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when the folder is already gone.
    std::filesystem::remove_all(dir, ignored);
}

ScopedEnv::ScopedEnv(std::string n, std::optional<std::string> value) : name(std::move(n))
{
    // The old value is copied before setenv, because the pointer from getenv may not survive the
    // change.
    if (const char* old = std::getenv(name.c_str()))
        previous = old;
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was unset before goes back to unset, not to an empty value.
    if (previous)
        setenv(name.c_str(), previous->c_str(), 1);
    else
        unsetenv(name.c_str());
}

CaptureStderr::CaptureStderr()
{
    // Flushing first sends text buffered before the capture to the real standard error, not into
    // the sink.
    std::fflush(stderr);
    sink = std::tmpfile();
    if (sink == nullptr)
        throw std::runtime_error("cannot capture standard error");
    savedFd = dup(2);
    // This runs before the redirect, while savedFd still refers to the real standard error.
    movedSanitizerReports = moveSanitizerReportsTo(savedFd);
    dup2(fileno(sink), 2);
}

CaptureStderr::~CaptureStderr()
{
    restore();
}

void CaptureStderr::restore()
{
    // savedFd is -1 once capturing has stopped, so text() followed by the destructor restores only
    // once.
    if (savedFd < 0)
        return;
    // Flushing moves stdio-buffered text into the sink before descriptor 2 switches back.
    std::fflush(stderr);
    dup2(savedFd, 2);
    if (movedSanitizerReports)
        moveSanitizerReportsBack();
    movedSanitizerReports = false;
    close(savedFd);
    savedFd = -1;
    // The sink's write position is at its end, so it is rewound before it is read back in blocks
    // of 4096 bytes.
    std::rewind(sink);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0)
        captured.append(buffer, n);
    std::fclose(sink);
    sink = nullptr;
}

std::string CaptureStderr::text()
{
    // After the first call, restore returns at once, so later calls give the same text.
    restore();
    return captured;
}

int runCommand(const std::string& command)
{
    int status = std::system(command.c_str());
    // A command killed by a signal gives -1 instead of an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string commandOutput(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose waits for the command and returns its wait status, which is decoded the same way as
    // in runCommand.
    int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveProgram(const std::string& name)
{
    // The name is wrapped in single quotes for the shell, and command -v exits with 0 only when it
    // finds the program.
    return runCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream failed, and that is only checked here, after the
    // write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace testing_support
