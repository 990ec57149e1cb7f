#pragma once

// A home and working folder of one fuzz run's own, so that the presets, the
// snapshot exports and the Trash an input writes stay in it and go with it.

#include "OscInterfaceTestProcessor.h"
#include "files/File.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace osc_fuzz {

class FuzzFolder {
public:
    FuzzFolder() { std::filesystem::current_path(home.path()); }

    kvx::File write(char const* name, uint8_t const* data, size_t size) const
    {
        std::ofstream(home.path() / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
        return at(name);
    }

    kvx::File at(char const* name) const { return kvx::File(kvx::String((home.path() / name).string())); }

private:
    osc_test::TemporaryHome home;
};

} // namespace osc_fuzz
