#pragma once

// Loads, once per process, the message catalogue that the build installs
// beside the test programs, so that looked-up texts are the shipped ones.

#include <filesystem>
#include <optional>
#include <string>

#include "TestEnvironment.h"
#include "grelm/LangMessages.h"

namespace qvx_test {

inline void loadBuiltCatalogue()
{
    testing_support::ScopedEnv admin("QVXADMIN", std::nullopt);
    std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    LoadMessages(folder, "english");
}

} // namespace qvx_test
