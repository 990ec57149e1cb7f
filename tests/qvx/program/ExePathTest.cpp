/*
 * Checks that getExePath ignores the name it is given and overwrites the output with the folder
 * that /proc/self/exe resolves to, ending in a slash.
 */
#include "program/ExePath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ExePathTest, FolderOfTheModuleWhateverThePathOfTheName)
{
    std::string const own = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    for (char const* name : {"tool", "/elsewhere/bin/tool", "qvx_program_tests"}) {
        std::string folder = "unchanged";
        ASSERT_TRUE(qvx_internal::getExePath(name, folder));
        EXPECT_EQ(folder, own) << name;
    }
}

} // namespace
