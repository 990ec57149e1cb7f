// Writes the AIFF and AIFC seeds of cuedex~'s fuzz target into the folder
// named on the command line: sox's files with the marker chunks the tests
// give them, as the object reads them through the host, and the damaged files
// the player's tests play (marker chunks that say more than they hold, chunk
// sizes past the end of the file).
#include "DamagedSoundFiles.h"
#include "SeedFolder.h"
#include "MarkerFiles.h"

#include <filesystem>
#include <optional>
#include <string>

using cuedextest::insertAfterHeader;
using cuedextest::markerChunk;
using cuedextest::soxSine;

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> const seeds = testing_support::freshSeedFolder(argc, argv);
    if (!seeds)
        return 2;
    std::filesystem::path const& folder = *seeds;

    soxSine(folder / "plain.aif", 8000);
    soxSine(folder / "markers.aif", 8000);
    insertAfterHeader(folder / "markers.aif", markerChunk({{1, 800, "one tenth"}, {2, 0, ""}, {3, 41, "pad "}}));
    soxSine(folder / "markers.aifc", 8000, "-e signed-integer");
    insertAfterHeader(folder / "markers.aifc", markerChunk({{7, 799, "late"}, {8, -1, "before"}}));
    std::string beyond = markerChunk({{1, 10, "a"}, {2, 20, "bb"}});
    beyond[9] = 5;
    soxSine(folder / "count-beyond.aif", 8000);
    insertAfterHeader(folder / "count-beyond.aif", beyond);
    bool const damaged = fixtures::writeDamagedFiles(folder, fixtures::writeSine(folder / "sine.wav", 0.002));
    return damaged && std::filesystem::exists(folder / "count-beyond.aif") ? 0 : 1;
}
