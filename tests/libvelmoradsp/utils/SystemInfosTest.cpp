/*
 * Checks SystemInfos against what the Linux host reports itself, through hostname, uname, sysconf,
 * /proc/cpuinfo and the password database. It also tests the pure helpers withoutLocalDomain,
 * isAbletonLiveProcessPath and formatMemorySize with fixed cases.
 */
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
    // Only a final ".local" is removed, in any case. "a.local.b.local" keeps its inner ".local",
    // and an empty name stays empty.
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
    // hostname ends its output with a newline. Stripping it lets the text match what GetHostName
    // returns.
    while (!machine.empty() && machine.back() == '\n')
        machine.pop_back();
    EXPECT_EQ(SystemInfos::GetHostName(), SystemInfos::withoutLocalDomain(String(machine)));
}

TEST(SystemInfos, LogonNameFromUserElseFromTheAccount)
{
    // The account name is read from the password database before USER is changed. It is the value
    // GetLogonName must fall back to once USER is unset below.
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
    // The test binary is expected to be named foundation_tests. access with X_OK checks that the
    // returned path is an executable file on disk.
    EXPECT_TRUE(path.EndsWith(String("/foundation_tests"))) << path;
    EXPECT_EQ(access(path.GetCString(), X_OK), 0);
    EXPECT_FALSE(SystemInfos::IsRunningInsideAbletonLive());
}

TEST(SystemInfos, AbletonLiveIsRecognisedByItsProcessPath)
{
    // With "Ableton" in the path, a trailing newline does not matter. Without it, the two "Live"
    // paths differ only by that newline.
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
    // The flag list is padded with blanks, so " avx " matches the flag at either end without
    // matching longer flags such as avx2. The second search catches avx as the last flag, directly
    // before the newline that commandOutput keeps.
    bool const cpuinfoSaysAvx = (" " + flags + " ").find(" avx ") != std::string::npos ||
                                flags.find(" avx\n") != std::string::npos;
    EXPECT_EQ(SystemInfos::SupportsAVX(), cpuinfoSaysAvx);

    EXPECT_EQ(SystemInfos::GetOperatingSystemName(), String("Linux " + commandOutput("uname -r | tr -d '\\n'")));
}

TEST(SystemInfos, MemorySizeText)
{
    // Sizes use 1024-based units with two decimals. 1048575 bytes is 1023.999 KB, which rounds to
    // "1024.00 KB" instead of moving up to MB. 17062543360 / 1073741824 ≈ 15.89 GB.
    struct Case {
        uint64_t bytes;
        char const* text;
    } const cases[] = {
        {0, "0.00 bytes"},
        {1023, "1023.00 bytes"},
        {1024, "1.00 KB"},
        {1048575, "1024.00 KB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {17062543360ull, "15.89 GB"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(SystemInfos::formatMemorySize(c.bytes), String(c.text)) << c.bytes;
}

TEST(SystemInfos, ProcessorAndMemoryFacts)
{
    EXPECT_EQ(SystemInfos::GetNumberOfCpus(), static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_LE(SystemInfos::GetNumberOfPhysicalCpus(), SystemInfos::GetNumberOfCpus());
    // The brand text of a virtual machine need not match what the kernel shows, so only its form is checked.
    String const brand = SystemInfos::GetCpuType();
    EXPECT_EQ(brand, brand.Trimmed());
    EXPECT_GT(SystemInfos::GetCpuSpeedInMegahertz(), 0);
    EXPECT_TRUE(SystemInfos::GetCpuSpeed().EndsWith(String("Hz")));
    auto const pages = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES));
    // The memory text is expected to be physical pages times page size, formatted by the same
    // helper.
    EXPECT_EQ(SystemInfos::GetMemorySize(), SystemInfos::formatMemorySize(pages * SystemInfos::GetPageSize()));
    EXPECT_EQ(SystemInfos::GetEndianness(), String("little endian"));
    EXPECT_EQ(SystemInfos::GetHostApplicationName(), String("???"));
}
