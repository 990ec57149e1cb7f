#pragma once

// A home and working folder of the fuzz run's own, so that the presets, the
// snapshot exports and the Trash an input writes stay in it; what an input
// wrote goes with it. The home is the same folder for every input: each value
// ever given to HOME stays allocated in the C library, so a new folder per
// input would grow the run by its name. The working folder before it comes
// back when it goes: the fuzzer writes its corpus and findings to the folders
// it was given, which may be relative.

#include "OscInterfaceTestProcessor.h"
#include "files/File.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace osc_fuzz {

class FuzzFolder {
public:
    FuzzFolder() { std::filesystem::current_path(path()); }
    ~FuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(before, ignored);
        std::filesystem::remove_all(path(), ignored);
        std::filesystem::create_directory(path(), ignored);
    }
    FuzzFolder(FuzzFolder const&) = delete;
    FuzzFolder& operator=(FuzzFolder const&) = delete;

    kvx::File write(char const* name, uint8_t const* data, size_t size) const
    {
        std::ofstream(path() / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
        return at(name);
    }

    kvx::File at(char const* name) const { return kvx::File(kvx::String((path() / name).string())); }

private:
    static std::filesystem::path path()
    {
        static osc_test::TemporaryHome const home;
        return home.path();
    }

    std::filesystem::path const before = std::filesystem::current_path();
};

} // namespace osc_fuzz
