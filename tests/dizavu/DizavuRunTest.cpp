// The object from the command line: host versions that the harness of one
// process cannot switch, and the runner's output of a played file.

#include "DizavuFixture.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace dizavutest {

namespace {

class DizavuRun : public DizavuFixture {
protected:
    std::string run(std::string const& arguments, int* status)
    {
        return testing_support::commandOutput(std::string(MAXRUN_PATH) + " " + arguments + " 2>&1", status);
    }
};

TEST_F(DizavuRun, ChannelLimitFollowsTheHostVersion)
{
    struct Case {
        char const* version;
        int channels;
        bool created;
        char const* error;
    };
    for (Case c : {Case{"720", 249, true, ""}, Case{"720", 250, false, "too many output channels : 251"},
                   Case{"80", 250, false, "too many output channels : 251"}, Case{"812", 250, true, ""}}) {
        int status = -1;
        std::string const output
            = run("--no-dsp --max-version " + std::string(c.version) + " 'kelt5.dizavu~ @channels " + std::to_string(c.channels) + "'", &status);
        EXPECT_EQ(status == 0, c.created) << c.version << " " << c.channels << "\n" << output;
        if (!c.created) {
            EXPECT_THAT(output, HasSubstr(c.error));
        }
    }
}

// However the run ends, the window library is taken down with the module:
// it has nothing left to complain about at exit.
TEST_F(DizavuRun, EveryExitIsClean)
{
    auto const file = writeTone("tone.wav", 1, 0.05);
    for (std::string const& arguments :
         {std::string("'kelt5.dizavu~ @channels 99999999999'"), std::string("--no-dsp 'kelt5.dizavu~'"),
          "-p '" + dir.path().string() + "' -m '0 /open tone.wav' -m '0 /start' -d 100 'kelt5.dizavu~'"}) {
        int status = -1;
        std::string const output = run(arguments, &status);
        EXPECT_THAT(output, testing::Not(HasSubstr("JUCE Assertion"))) << arguments;
    }
}

TEST_F(DizavuRun, RunnerPlaysAFileIntoAWaveFile)
{
    auto const file = writeTone("tone.wav", 2, 0.1);
    int status = -1;
    std::string const output = run("-p '" + dir.path().string() + "' -m '0 /open tone.wav' -m '0 /start' -d 200 -o '"
                                       + (dir / "out.wav").string() + "' 'kelt5.dizavu~ @channels 2'",
                                   &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("/dsp/latency 0"));
    EXPECT_THAT(output, HasSubstr("/progress 100.0"));
    EXPECT_THAT(output, HasSubstr("bang"));
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float> const expected = channelOf(file, channel);
        std::vector<float> const written = channelOf(dir / "out.wav", channel);
        ASSERT_GE(written.size(), expected.size());
        EXPECT_EQ(std::vector<float>(written.begin(), written.begin() + static_cast<long>(expected.size())), expected);
    }
}

} // namespace

} // namespace dizavutest
