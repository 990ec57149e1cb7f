#pragma once

// What every test needs to be independent of the machine it runs on:
// a fresh temporary folder, environment variables set for one scope,
// standard error captured, and fixture tools run through the shell.

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }

private:
    std::filesystem::path dir;
};

// Sets (or with std::nullopt unsets) an environment variable and restores it.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

// Redirects file descriptor 2 into a temporary file until text() or the end of
// scope. A sanitizer's report meanwhile goes to the real standard error (unless
// the run names a log file): a report that ends the process would otherwise
// vanish with the temporary file.
class CaptureStderr {
public:
    CaptureStderr();
    ~CaptureStderr();
    CaptureStderr(const CaptureStderr&) = delete;
    CaptureStderr& operator=(const CaptureStderr&) = delete;

    // Stops capturing (once) and returns everything written meanwhile.
    std::string text();

private:
    void restore();
    int savedFd = -1;
    bool movedSanitizerReports = false;
    std::FILE* sink = nullptr;
    std::string captured;
};

// Runs a shell command; returns its exit status. Output goes to the test log.
int runCommand(const std::string& command);

// Runs a shell command and returns its standard output (the status through *status).
std::string commandOutput(const std::string& command, int* status = nullptr);

// True when a program of that name is on the PATH.
bool haveProgram(const std::string& name);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace testing_support
