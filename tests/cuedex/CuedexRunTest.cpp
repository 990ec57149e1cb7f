// The marker reader as a person runs it: maxrun in a process of its own.

#include "MarkerFiles.h"

#include "TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace cuedextest;

namespace {

TEST(CuedexRun, ReportsTheBoxFileAtBangAndAsksTheDialogForOpen)
{
    testing_support::TempDir dir;
    // The cue at 22050 at 44100 Hz is 500 ms; with no format set the time comes in milliseconds,
    // hence 500.0000305175781.
    writeWave(dir / "m.wav", {fmtChunk(44100), cueChunk({{1, 22050}}), labelList({{1, "half"}}), dataChunk(8)});
    soxSine(dir / "m.aif", 44100);
    // The trailing space keeps the name quoted in milliseconds; after "mode 1" and "peak 1" the
    // same marker comes as 441 samples named tick.
    insertAfterHeader(dir / "m.aif", markerChunk({{4, 441, "tick "}}));
    std::string command = std::string("cd '") + dir.path().string() + "' && '" + MAXRUN_PATH + "' -M '" + CUEDEX_MODULE_DIR +
                          "' --no-dsp --dialog m.aif -m '0 bang' -m '1 open' -m '2 mode 1' -m '2 peak 1' -m '3 bang' "
                          "-m '4 open nothing.wav' 'cuedex~ m.wav' 2>stderr";
    int status = -1;
    // stderr goes into the folder so that a failing run shows the host's own output.
    std::string out = testing_support::commandOutput(command, &status);
    std::string err = testing_support::readFile(dir / "stderr");
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(out, "1 1\n0 list half 500.0000305175781\n"
                   "1 1\n0 list \"tick \" 10.0\n"
                   "1 1\n0 list tick 441\n");
    EXPECT_THAT(err, testing::HasSubstr("cuedex v0.4.6"));
    EXPECT_THAT(err, testing::HasSubstr("cuedex~: error: nothing.wav not found"));
}

} // namespace
