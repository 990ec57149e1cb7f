#pragma once

// A home and working folder of one fuzz run's own, so that the presets, the
// snapshot exports and the Trash an input writes stay in it and go with it.
// The working folder before it comes back when it goes: the fuzzer writes its
// corpus and findings to the folders it was given, which may be relative.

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
    FuzzFolder() { std::filesystem::current_path(home.path()); }
    ~FuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(before, ignored);
    }
    FuzzFolder(FuzzFolder const&) = delete;
    FuzzFolder& operator=(FuzzFolder const&) = delete;

    kvx::File write(char const* name, uint8_t const* data, size_t size) const
    {
        std::ofstream(home.path() / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
        return at(name);
    }

    kvx::File at(char const* name) const { return kvx::File(kvx::String((home.path() / name).string())); }

private:
    std::filesystem::path const before = std::filesystem::current_path();
    osc_test::TemporaryHome home;
};

} // namespace osc_fuzz
