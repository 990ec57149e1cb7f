// quavix.play~ as a person runs it: the module loaded by maxrun in a
// process of its own.

#include "SanitizerBuild.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// shell: what the shell does first, ending in "&&".
RunResult maxrun(const testing_support::TempDir& dir, const std::string& arguments, const std::string& shell = "")
{
    RunResult r;
    std::string command = "cd '" + dir.path().string() + "' && " + shell + " '" + MAXRUN_PATH + "' -M '" +
                          QUAVIX_MODULE_DIR + "' " + arguments + " 2>stderr";
    r.out = testing_support::commandOutput(command, &r.status);
    r.err = testing_support::readFile(dir / "stderr");
    return r;
}

// The same with the address space of maxrun's process limited to the given kilobytes.
RunResult maxrunWithin(const testing_support::TempDir& dir, long kilobytes, const std::string& arguments)
{
    return maxrun(dir, arguments, "ulimit -v " + std::to_string(kilobytes) + " &&");
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(QuavixRun, PostsTheBannerOnceAndAnswersBeforeDsp)
{
    testing_support::TempDir dir;
    RunResult r = maxrun(dir, "--no-dsp -m '0 getlatency' -m '0 getchannels' -m '1 getwindowsize' "
                        "'quavix.play~ snd 2 2048 1 8'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 latency 0\n2 channels 2\n2 windowsize 2048\n");
    EXPECT_EQ(occurrences(r.err, "quavix.play~, Quavix for Max/MSP, version 2.17.5  (11/2015)\n"), 1u) << r.err;
    EXPECT_EQ(occurrences(r.err, "2.99.94"), 1u);
}

} // namespace

namespace {

// A run too big for the memory the process may take is refused with one line
// that names what it asked for, however often it is tried again, and the
// host plays on: the same object takes a smaller window.
TEST(QuavixRun, ARunWithoutItsMemoryIsRefusedOnceAndASmallerOneIsMade)
{
#if KVX_SANITIZER_BUILD
    GTEST_SKIP() << "a sanitized maxrun cannot reserve its shadow memory under an address-space limit";
#endif
    testing_support::TempDir dir;
    RunResult r = maxrunWithin(dir, 1500000,
                               "-m '0 play' -m '100 play' -m '200 windowsize 1024' -m '300 getwindowsize' -d 400 "
                               "'quavix.play~ snd 8 65536 3 64'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, "not enough memory"), 1u) << r.err;
    EXPECT_NE(r.err.find("not enough memory for a run of 8 channels, window 65536, fftover 3, oversampling 64"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("8 reinitialized"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("8 windowsize 1024"), std::string::npos) << r.out;
    // The refused run gave back what it had built, its FFT plans too.
    EXPECT_EQ(r.err.find("still in use at teardown"), std::string::npos) << r.err;
}

} // namespace
