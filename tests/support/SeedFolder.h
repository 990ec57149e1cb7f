#pragma once

// The folder a fuzz target's seed writer fills: the one named on its command
// line, emptied first so that no seed of an earlier build stays behind.

#include <cstdio>
#include <filesystem>
#include <optional>

namespace testing_support {

// None, with the usage on standard error, when no single folder is named.
inline std::optional<std::filesystem::path> freshSeedFolder(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return std::nullopt;
    }
    std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace testing_support
