#include "utils/SystemInfos.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using kvx::String;
using kvx::SystemInfos;
using testing_support::commandOutput;
using testing_support::ScopedEnv;

TEST(SystemInfos, HostNameLosesItsLastLocalPart)
{
    struct Case {
        char const* name;
        char const* expected;
    } const cases[] = {
        {"studio.local", "studio"},
        {"studio", "studio"},
        {"studio.LOCAL", "studio"},
        {"a.local.b.local", "a.local.b"},
        {"", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(SystemInfos::withoutLocalDomain(c.name), String(c.expected)) << c.name;

    std::string machine = commandOutput("hostname");
    while (!machine.empty() && machine.back() == '\n')
        machine.pop_back();
    EXPECT_EQ(SystemInfos::GetHostName(), SystemInfos::withoutLocalDomain(String(machine)));
}

TEST(SystemInfos, LogonNameFromUserElseFromTheAccount)
{
    std::string const account = getpwuid(getuid())->pw_name;
    {
        ScopedEnv user("USER", "someone");
        EXPECT_EQ(SystemInfos::GetLogonName(), String("someone"));
    }
    ScopedEnv noUser("USER", std::nullopt);
    EXPECT_EQ(SystemInfos::GetLogonName(), String(account));
    EXPECT_FALSE(SystemInfos::GetFullUserName().IsEmpty());
}

TEST(SystemInfos, ProcessPathIsTheRunningExecutable)
{
    String const path = SystemInfos::GetFullpathOfTheCurrentProcess();
    EXPECT_TRUE(path.EndsWith(String("/foundation_tests"))) << path;
    EXPECT_EQ(access(path.GetCString(), X_OK), 0);
    EXPECT_FALSE(SystemInfos::IsRunningInsideAbletonLive());
}

TEST(SystemInfos, AbletonLiveIsRecognisedByItsProcessPath)
{
    struct Case {
        char const* path;
        bool expected;
    } const cases[] = {
        {"/Applications/Ableton Live 11 Suite.app/Contents/MacOS/Live\n", true},
        {"/Applications/Max.app/Contents/MacOS/Max\n", false},
        // Without "Ableton", the endings count only when nothing follows them.
        {"/opt/Some Suite\n", false},
        {"/opt/Live\n", false},
        {"/opt/Live", true},
        {"/opt/Some Suite", true},
        {"ERROR", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(SystemInfos::isAbletonLiveProcessPath(c.path), c.expected) << c.path;
}

TEST(SystemInfos, MachineFacts)
{
    EXPECT_EQ(SystemInfos::GetPageSize(), static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));

    std::string const flags = commandOutput("grep -m1 '^flags' /proc/cpuinfo");
    bool const cpuinfoSaysAvx = (" " + flags + " ").find(" avx ") != std::string::npos ||
                                flags.find(" avx\n") != std::string::npos;
    EXPECT_EQ(SystemInfos::SupportsAVX(), cpuinfoSaysAvx);

    EXPECT_EQ(SystemInfos::GetOperatingSystemName(), String("Linux " + commandOutput("uname -r | tr -d '\\n'")));
}
