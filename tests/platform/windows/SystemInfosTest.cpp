/*
 * Checks the system-information and clipboard helpers on Windows against facts taken from the
 * machine itself. The processor count is compared with a count of lines in the Linux kernel's
 * cpuinfo, seen through Wine's drive mapping. Facts that vary by machine are checked by their
 * form: non-empty, a suffix, or bounds. The clipboard test first probes whether a clipboard can be
 * opened at all. Without one, only the no-op path is checked and the test is skipped; with one,
 * text is copied and read back, and the raw CF_TEXT data left by an empty copy is inspected.
 */
#include "utils/SystemInfos.h"

#include "common/StringArray.h"
#include "utils/SystemClipboard.h"

#include "../../../platform/windows/WindowsHeaders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

using kvx::String;
using kvx::SystemInfos;

namespace {

// What Linux says about the processors' count, through Wine's view of the root folder.
struct LinuxCpuInfo {
    LinuxCpuInfo()
    {
        // If the file cannot be opened, the stream fails, the loop reads nothing and logical stays
        // 0, which the ASSERT_GT in the test then catches.
        std::ifstream in("Z:\\proc\\cpuinfo");
        for (std::string line; std::getline(in, line);) {
            // rfind from position 0 can only match at the start, so this is a prefix test: each
            // "processor : N" line counts one logical processor, and lines such as "model name"
            // are not counted.
            if (line.rfind("processor", 0) == 0)
                ++logical;
        }
    }
    int logical = 0;
};

} // namespace

TEST(WindowsSystemInfosTest, FactsOfTheMachine)
{
    std::set<std::string> const names = {"Windows 10", "Windows 8.1", "Windows 8",   "Windows 7",
                                         "Windows Vista", "Windows XP", "Windows 2000"};
    // count on a set is 0 or 1, so this checks that the name is exactly one of the listed
    // releases; the streamed text shows the actual name when it is not.
    EXPECT_EQ(names.count(SystemInfos::GetOperatingSystemName().ToStdString()), 1u)
        << SystemInfos::GetOperatingSystemName().GetCString();
    LinuxCpuInfo const cpuInfo;
    ASSERT_GT(cpuInfo.logical, 0);
    // The brand comes from the processor itself, by the code the Linux body
    // runs too; a virtual machine's brand may differ from the kernel's name.
    String const brand = SystemInfos::GetCpuType();
    EXPECT_TRUE(brand.IsNotEmpty());
    // Being equal to its trimmed self means the brand carries no leading or trailing whitespace.
    EXPECT_EQ(brand, brand.Trimmed());
    EXPECT_EQ(SystemInfos::GetNumberOfCpus(), cpuInfo.logical);
    EXPECT_GT(SystemInfos::GetNumberOfPhysicalCpus(), 0);
    // Physical processors may be fewer than logical ones but never more.
    EXPECT_LE(SystemInfos::GetNumberOfPhysicalCpus(), SystemInfos::GetNumberOfCpus());
    EXPECT_EQ(SystemInfos::GetEndianness(), String("little endian"));
    EXPECT_EQ(SystemInfos::GetHostApplicationName(), String("???"));
    EXPECT_TRUE(SystemInfos::GetMemorySize().EndsWith(String(" GB"))) << SystemInfos::GetMemorySize().GetCString();
    EXPECT_GT(SystemInfos::GetCpuSpeedInMegahertz(), 0);
    EXPECT_TRUE(SystemInfos::GetHostName().IsNotEmpty());
    EXPECT_TRUE(SystemInfos::GetLogonName().IsNotEmpty());
    EXPECT_EQ(SystemInfos::GetFullUserName(), SystemInfos::GetLogonName());
    EXPECT_TRUE(SystemInfos::GetFullpathOfTheCurrentProcess().EndsWith(String(".exe")));
    EXPECT_EQ(SystemInfos::GetPageSize(), 4096u);
}

TEST(WindowsSystemInfosTest, ClipboardTakesPlainText)
{
    // Opening with a null owner is only a probe: failure means this environment gives no
    // clipboard.
    if (!OpenClipboard(nullptr)) {
        // The headless prefix refuses the clipboard: copying is then a no-op.
        kvx::SystemClipboard::CopyTextToClipboard("abc");
        EXPECT_EQ(kvx::SystemClipboard::GetTextFromClipboard(), String());
        GTEST_SKIP() << "the prefix has no clipboard; only the no-op path was checked";
    }
    // Closed again straight away so that the helper under test opens the clipboard for itself.
    CloseClipboard();
    kvx::SystemClipboard::CopyTextToClipboard("abc");
    EXPECT_EQ(kvx::SystemClipboard::GetTextFromClipboard(), String("abc"));
    // Copying an empty string must still leave a CF_TEXT entry that holds only the terminator,
    // which the raw reads below check.
    kvx::SystemClipboard::CopyTextToClipboard(String());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE const data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    // GlobalLock turns the clipboard's memory handle into a readable pointer; it is unlocked
    // before the clipboard is closed.
    auto const* text = static_cast<char const*>(GlobalLock(data));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], '\0');
    GlobalUnlock(data);
    CloseClipboard();
}
