// quavix.play~ as a person runs it: the module loaded by maxrun in a
// process of its own.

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

RunResult maxrun(const testing_support::TempDir& dir, const std::string& arguments)
{
    RunResult r;
    std::string command = "cd '" + dir.path().string() + "' && '" + MAXRUN_PATH + "' -M '" + QUAVIX_MODULE_DIR + "' " +
                          arguments + " 2>stderr";
    r.out = testing_support::commandOutput(command, &r.status);
    r.err = testing_support::readFile(dir / "stderr");
    return r;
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
