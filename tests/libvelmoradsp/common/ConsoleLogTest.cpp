/*
 * Checks where each log type sends a line (standard error, standard output, nowhere, or the system
 * log echoed on standard error), how exception lines are recoloured and split, and that lines
 * printed concurrently come out whole.
 */
#include "common/ConsoleLog.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using kvx::ConsoleLog;
using kvx::String;

TEST(ConsoleLog, ReformatsOnlyExceptionLinesWithALocation)
{
    // Only a line with a bracketed location is changed: the header turns red and the message,
    // stripped of its leading spaces, moves to its own line.
    EXPECT_EQ(ConsoleLog::reformatIfException(String("Exception occurred: x\n")).ToStdString(), "Exception occurred: x\n");
    EXPECT_EQ(ConsoleLog::reformatIfException(String("hello")).ToStdString(), "hello");
    EXPECT_EQ(ConsoleLog::reformatIfException(String("Exception occurred in [A.cpp:3] :   the message\n")).ToStdString(),
              "\x1b[31mException occurred in [A.cpp:3] :\x1b[0m\nthe message\n");
}

TEST(ConsoleLog, StandardErrorAddsOneLineBreakAtMost)
{
    // The number picks the log type; 1 writes to standard error.
    LogCapture log(1);
    // A line that already ends in a break gets no second one; a line without one gets exactly one.
    ConsoleLog::Print(String("first\n"));
    ConsoleLog::Print(String("second"));
    EXPECT_EQ(log.text(), "first\nsecond\n");
}

TEST(ConsoleLog, StandardOutputAndSilence)
{
    testing::internal::CaptureStdout();
    {
        LogCapture log(2);
        ConsoleLog::Print(String("to stdout"));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");

    LogCapture silent(3);
    ConsoleLog::Print(String("nowhere"));
    EXPECT_EQ(silent.text(), "");
}

TEST(ConsoleLog, SystemLogIsEchoedOnStandardError)
{
    LogCapture log(0);
    ConsoleLog::Print(String("to the system log"));
    // The echo puts the process id in brackets after "kvx".
    EXPECT_EQ(log.text(), "kvx[" + std::to_string(getpid()) + "]: to the system log\n");
}

TEST(ConsoleLog, LinesFromSeveralThreadsNeverInterleave)
{
    LogCapture log(1);
    std::string const a(500, 'a');
    std::string const b(500, 'b');
    std::thread first([&] {
        for (int i = 0; i < 50; ++i)
            ConsoleLog::Print(String(a));
    });
    std::thread second([&] {
        for (int i = 0; i < 50; ++i)
            ConsoleLog::Print(String(b));
    });
    first.join();
    second.join();
    std::istringstream lines(log.text());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(line == a || line == b);
    // Two threads of 50 lines each must give exactly 100 lines, each made of a single letter.
    EXPECT_EQ(count, 100);
}
