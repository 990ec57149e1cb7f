/*
 * Drives the library's main routine with command lines and checks what comes back: no run for help
 * and information requests, an exception for refused settings, and otherwise a run whose Globals
 * hold the channel count, one patch of modules per channel and the parts. The drive helper puts
 * the program name in front and passes false as the third argument. The autonomous fixture passes
 * true and makes each call inside a death test, because on that path the process ends through the
 * exit callback. Every returned handle is released through destroyRun, either by the RunDeleter of
 * DrivenRun or by hand in the autonomous case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LeccmdRun.h"
#include "framework/Globals.h"
#include "framework/Module.h"
#include "framework/Module_Patch.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "program/LibraryStartup.h"
#include "program/QVXmain.h"

namespace {

// Lets a unique_ptr own the handle QVXmain returns, so an assertion that leaves a test early still
// destroys the run. The handle is cast to Globals, the same cast globalsOf uses.
struct RunDeleter {
    void operator()(P_handle* run) const { qvx_internal::destroyRun(static_cast<Globals*>(run)); }
};
using DrivenRun = std::unique_ptr<P_handle, RunDeleter>;

// The main routine on the driven road, with the program name in front.
DrivenRun drive(std::vector<char const*> args)
{
    // The catalogue is loaded before every call, so each test that goes through drive sees it
    // loaded whichever test ran first.
    qvx_test::loadCatalogueQuietly();
    args.insert(args.begin(), "qvx");
    // The vector's storage is handed over as argv, so the strings must stay alive during the call.
    // The last three arguments are left at null, zero and an empty string.
    return DrivenRun(qvx_2_99_94::QVXmain(static_cast<int>(args.size()), args.data(), false, nullptr, 0, ""));
}

std::string failureOf(std::vector<char const*> args)
{
    // A refusal comes out as an exception, and its what() text is returned so that tests can
    // search it. A run that succeeds is destroyed at once by the temporary DrivenRun, and the
    // sentinel "no failure" is returned.
    try {
        drive(std::move(args));
    } catch (std::exception const& e) {
        return e.what();
    }
    return "no failure";
}

Globals& globalsOf(DrivenRun const& run) { return *static_cast<Globals*>(run.get()); }

// The names of a channel's modules, in patch order.
std::vector<std::string> modulesOf(DrivenRun const& run, int channel)
{
    std::vector<std::string> names;
    // Indexes patches by channel with no bounds check. A module without a name is listed as "?",
    // so comparisons still line up by position.
    for (auto const& m : globalsOf(run).patches[static_cast<std::size_t>(channel)]->mModules)
        names.emplace_back(m->mName ? m->mName : "?");
    return names;
}

TEST(QVXmainTest, HelpAndInformationOnlyGiveNoRun)
{
    // Each of these requests is answered without building a run: no arguments, help, one or two
    // levels of -v, a thread count alone, or -nmt with -v.
    std::vector<std::vector<char const*>> const cases = {{}, {"-h"}, {"-v"}, {"-vv"}, {"-mt", "4"}, {"-nmt", "-v"}};
    for (auto const& args : cases)
        EXPECT_EQ(drive(args), nullptr) << (args.empty() ? "(none)" : args[0]);
}

TEST(QVXmainTest, AMtCountThatIsNotAllDigitsIsParsed)
{
    // A thread count with trailing letters, such as "4x", must make the main routine throw instead
    // of returning.
    EXPECT_NE(failureOf({"-mt", "4x"}), "no failure");
}

TEST(QVXmainTest, AnalysisRunFromMemoryIsHandedBack)
{
    // Two channels from memory with analysis only. Each channel must get its own patch of four
    // modules, there must be a single part, memory input must be flagged on the first input, data
    // output must be set, and channelAnalyses[0] must hold two entries.
    DrivenRun run = drive({"-quiet", "-A", "-Imem", "-nmt", "-numC", "2", "-R44100", "--"});
    ASSERT_NE(run, nullptr);
    Globals& g = globalsOf(run);
    EXPECT_EQ(g.channels, 2);
    ASSERT_EQ(g.patches.size(), 2u);
    EXPECT_EQ(g.parts.size(), 1u);
    EXPECT_TRUE(g.memoryInput[0]);
    EXPECT_TRUE(g.dataOutput);
    EXPECT_EQ(g.channelAnalyses[0].size(), 2u);
    for (int ch = 0; ch < 2; ++ch) {
        auto const names = modulesOf(run, ch);
        EXPECT_EQ(names.size(), 4u);
    }
}

TEST(QVXmainTest, NoChannelCountRunsOneChannel)
{
    // Without -numC the channel count falls back to one, and there is one patch.
    DrivenRun run = drive({"-quiet", "-A", "-Imem", "-nmt", "-R44100", "--"});
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(globalsOf(run).channels, 1);
    EXPECT_EQ(globalsOf(run).patches.size(), 1u);
}

TEST(QVXmainTest, AnArgumentWithABlankIsQuotedInTheCommandLine)
{
    // Both the folder and the file name contain blanks, so the log path is one argument that must
    // be quoted when the command line is rebuilt.
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / "qvxmain test";
    std::filesystem::create_directories(dir);
    std::string const log = (dir / "run log.txt").string();
    DrivenRun run = drive({"-quiet", "-logfile", log.c_str(), "-A", "-Imem", "-nmt", "-R44100", "--"});
    // Sets stderr back as the error file before any ASSERT can leave the test, so later tests do
    // not depend on the log file, which remove_all deletes at the end.
    set_errorfile("stderr");
    ASSERT_NE(run, nullptr);
    // One blank follows every argument, the closing "--" included, and only the argument that
    // contains a blank is put in double quotes.
    EXPECT_EQ(globalsOf(run).commandLine,
              "qvx -quiet -logfile \"" + log + "\" -A -Imem -nmt -R44100 -- ");
    std::filesystem::remove_all(dir);
}

TEST(QVXmainTest, RefusalsOfTheGraphBuilder)
{
    struct Case {
        std::vector<char const*> args;
        char const* text;
    };
    std::vector<Case> const cases = {
        {{"-quiet", "-Apic", "-Of", "-Imem", "-nmt", "-R44100", "--"},
         "inconsistent output format selected for -Apic, check your -O flags"},
        {{"-quiet", "-Aced", "-Imem", "-nmt", "-R44100", "--"}, "ced analysis is not available in this version"},
        {{"-quiet", "-A", "-nmt", "-R44100", "-Sin.wav", "--"}, "module not available"},
    };
    // Only a fragment of each message has to match, so text around it, such as a module prefix, is
    // allowed. failureOf is called a second time only to print the whole message when the fragment
    // is missing.
    for (Case const& c : cases)
        EXPECT_NE(failureOf(c.args).find(c.text), std::string::npos) << failureOf(c.args);
}

// A resynthesis of memory input into memory output, with more arguments.
std::vector<char const*> resynthesis(std::vector<char const*> more)
{
    // Sets 1024-sample window and FFT sizes with both -A and -Z. Callers add their own flags
    // before the closing "--".
    std::vector<char const*> args = {"-quiet", "-M1024", "-N1024", "-A", "-Z", "-Imem", "-R44100"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("--");
    return args;
}

TEST(QVXmainTest, OnlyTheFirstChannelOfAMemoryRunIsCutIntoParts)
{
    // With -mt 8 and two channels, only channel 0 gets a thread connector between analysis and
    // synthesis, and the run is split into two parts. The second part has equal start and end at
    // index 1 and is already marked started.
    DrivenRun run = drive(resynthesis({"-mt", "8", "-numC", "2"}));
    ASSERT_NE(run, nullptr);
    using Names = std::vector<std::string>;
    EXPECT_EQ(modulesOf(run, 0), (Names{"module icanal num-mem", "fft preprocessing module", "FFT analysis module",
                                        "thread connector module", "module de synthese", "ocanal-mem module"}));
    EXPECT_EQ(modulesOf(run, 1), (Names{"module icanal num-mem", "fft preprocessing module", "FFT analysis module",
                                        "module de synthese", "ocanal-mem module"}));
    Globals& g = globalsOf(run);
    ASSERT_EQ(g.parts.size(), 2u);
    EXPECT_EQ(g.parts[1].starts[1], g.parts[1].ends[1]);
    EXPECT_TRUE(g.parts[1].started);
}

TEST(QVXmainTest, ChannelsBesideTheKeptOneGetOnlyAnInputAndAnOutput)
{
    // -Ck2 keeps the second of three channels. Only that channel gets the five-module patch, and
    // channels 0 and 2 get two modules each.
    DrivenRun run = drive(resynthesis({"-nmt", "-numC", "3", "-Ck2"}));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(modulesOf(run, 0).size(), 2u);
    EXPECT_EQ(modulesOf(run, 1).size(), 5u);
    EXPECT_EQ(modulesOf(run, 2).size(), 2u);
}

TEST(QVXmainTest, ASecondInputIsMixedIntoEveryChannel)
{
    // Two memory inputs are mixed with -Gcross and a value list between @ signs. Each of the two
    // channels must have nine modules with the cross mixer seventh, and channelAnalyses[1] must
    // hold two entries.
    DrivenRun run = drive({"-quiet", "-A", "-a", "-Z", "-nmt", "-Imem", "-imem", "-Gcross", "@0,1,2,3,4@", "-numC", "2",
                           "-M1024", "-m1024", "-N1024", "-R44100", "--"});
    ASSERT_NE(run, nullptr);
    for (int ch = 0; ch < 2; ++ch) {
        auto const names = modulesOf(run, ch);
        ASSERT_EQ(names.size(), 9u);
        EXPECT_EQ(names[6], "spectral cross mixing module");
    }
    EXPECT_EQ(globalsOf(run).channelAnalyses[1].size(), 2u);
}

// The autonomous road installs the stand-alone callback set, whose exit
// callback ends the process: each case runs in a fresh process.
class QVXmainAutonomousTest : public ::testing::Test {
protected:
    // The threadsafe style runs the test binary again for each death test, so the child starts
    // from a fresh process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Passes true as the third argument and, unlike drive, loads no catalogue beforehand.
    static P_handle* autonomous(std::vector<char const*> args)
    {
        args.insert(args.begin(), "qvx");
        return qvx_2_99_94::QVXmain(static_cast<int>(args.size()), args.data(), true, nullptr, 0, "");
    }
};

TEST_F(QVXmainAutonomousTest, InformationEndsThroughTheExitCallback)
{
    // -v must end the process with code 0 from inside QVXmain. The std::exit(3) runs only if
    // QVXmain returns, and then the expected code does not match.
    EXPECT_EXIT(
        {
            autonomous({"-v"});
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(QVXmainAutonomousTest, ASoundFileInputFailsWithTheAbsentKindAndItsCode)
{
    // The expected status is 256 - 42 = 214, which is how an exit value of -42 reads in the low
    // eight bits of the status. Standard error must also contain the module-not-available text
    // after the ica-num-num prefix.
    EXPECT_EXIT(
        {
            autonomous({"-A", "-nmt", "-R44100", "-Sin.wav", "--"});
            std::exit(3);
        },
        ::testing::ExitedWithCode(256 - 42), "ica-num-num  module not available");
}

TEST_F(QVXmainAutonomousTest, AMemoryRunIsHandedBack)
{
    // On this path QVXmain returns normally. Exit code 5 means a non-null handle came back and 6
    // means a null one, and the handle is destroyed before the process exits.
    EXPECT_EXIT(
        {
            P_handle* run = autonomous({"-quiet", "-A", "-Imem", "-nmt", "-R44100", "--"});
            bool const handed = run != nullptr;
            qvx_internal::destroyRun(static_cast<Globals*>(run));
            std::exit(handed ? 5 : 6);
        },
        ::testing::ExitedWithCode(5), "");
}

} // namespace
