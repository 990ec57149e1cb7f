// Writes the damaged and unusual files the player's tests play, made from a
// sine of a few dozen frames, into the folder named on the command line: seeds
// of the WAVE and AIFF readers' fuzz targets.
#include "DamagedSoundFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path const folder = argv[1];
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fixtures::Sine const sine = fixtures::writeSine(folder / "sine.wav", 0.002);
    return fixtures::writeDamagedFiles(folder, sine) ? 0 : 1;
}
