#pragma once

// Helpers for the phase-vocoder library's tests: the built message catalogue,
// the text of a thrown library exception, and small fixture files.

#include <filesystem>
#include <fstream>
#include <string>

#include "TestEnvironment.h"
#include "grelm/LangMessages.h"

namespace qvx_test {

// Loads the catalogue that the build installs beside the test programs.
inline void loadBuiltCatalogue()
{
    testing_support::ScopedEnv admin("QVXADMIN", std::nullopt);
    std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    LoadMessages(folder, "english");
}

// The text of the E that action throws, or "(nothing thrown)".
template <class E, class Action>
std::string thrownText(Action action)
{
    try {
        action();
    } catch (E const& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

inline std::string writeFile(std::filesystem::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

} // namespace qvx_test
