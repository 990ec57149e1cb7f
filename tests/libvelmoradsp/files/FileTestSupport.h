#pragma once

#include "TestEnvironment.h"
#include "files/File.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

// A test's own machine: HOME, the working folder and the Trash in a fresh
// temporary folder, whatever the user and folder the tests run from.
class FileTest : public ::testing::Test {
protected:
    FileTest()
        : previousFolder(std::filesystem::current_path()),
          home(temp / "home"),
          work(temp / "work"),
          homeVariable("HOME", (temp / "home").string()),
          lowerHome("home", std::nullopt),
          dataHome("XDG_DATA_HOME", std::nullopt)
    {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(work);
        std::filesystem::current_path(work);
    }
    ~FileTest() override { std::filesystem::current_path(previousFolder); }

    // The File of a path in the temporary folder.
    kvx::File at(std::filesystem::path const& path) const { return kvx::File(kvx::String(path.string())); }
    std::filesystem::path write(std::filesystem::path const& path, std::string const& bytes) const
    {
        std::filesystem::create_directories(path.parent_path());
        testing_support::writeFile(path, bytes);
        return path;
    }
    std::filesystem::path trash() const { return home / ".local/share/Trash"; }
    // How many entries a folder holds (to see that no temporary file is left).
    static size_t entriesIn(std::filesystem::path const& folder)
    {
        size_t n = 0;
        for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder))
            ++n;
        return n;
    }

    std::filesystem::path previousFolder;
    testing_support::TempDir temp;
    std::filesystem::path home, work;
    testing_support::ScopedEnv homeVariable, lowerHome, dataHome;
};

// Runs an operation in a child process that may write at most limitBytes to
// any file, so that a write fails for real (EFBIG) in the middle of it. The
// operation's answer comes back as the child's exit status.
template <typename Operation>
bool answerWithFileSizeLimit(unsigned long limitBytes, Operation operation)
{
    pid_t const child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{limitBytes, limitBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool answer = false;
        try {
            answer = operation();
        } catch (...) {
            _exit(2);
        }
        _exit(answer ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the operation threw";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
