#pragma once

#include <filesystem>
#include <vector>

namespace maxhost {

// Sound files for the host's own use (filling buffer~s), through libsndfile.
struct SoundData {
    int channels = 0;
    long frames = 0;
    double sampleRate = 0;
    std::vector<float> samples; // interleaved
};

// Throws HostError when the file cannot be read.
SoundData readSoundFile(const std::filesystem::path& file);

} // namespace maxhost
