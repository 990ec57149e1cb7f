// Writes the damaged and unusual files the player's tests play, made from a
// sine of a few dozen frames, into the folder named on the command line: seeds
// of the WAVE and AIFF readers' fuzz targets.
#include "DamagedSoundFiles.h"
#include "SeedFolder.h"

#include <filesystem>
#include <optional>

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> const seeds = testing_support::freshSeedFolder(argc, argv);
    if (!seeds)
        return 2;
    std::filesystem::path const& folder = *seeds;
    fixtures::Sine const sine = fixtures::writeSine(folder / "sine.wav", 0.002);
    return fixtures::writeDamagedFiles(folder, sine) ? 0 : 1;
}
