#pragma once

// Damaged and unusual WAVE, Wave64 and AIFF files, each made from one 16-bit
// mono sine at 44100 Hz written by sox: converted by sox into an encoding the
// player does not read, sox's file with a field patched, or rebuilt around the
// sine's samples by a small writer of the chunks no tool writes. Beside each,
// what the player must make of it: the sine, whole, or nothing, and one
// console line that says why where the file is not what its header says. The
// player's tests play them; the readers' fuzz targets start from them.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fixtures {

struct Sine {
    std::filesystem::path file;
    std::vector<int16_t> samples;
};

// sox's sine of the given length at half of full scale.
Sine writeSine(std::filesystem::path const& file, double seconds);

struct DamagedFile {
    char const* name;
    void (*write)(std::filesystem::path const& file, Sine const& sine);
    bool playsTheSine;
    // What follows the file's quoted path on the console; empty for nothing.
    char const* warning;
    // A piece of the metadata bundle the player must send when it opens the file, or empty.
    char const* metadataHolds;
};

std::vector<DamagedFile> const& damagedFiles();

// Every damaged file into the folder; false when one could not be written.
bool writeDamagedFiles(std::filesystem::path const& folder, Sine const& sine);

} // namespace fixtures
