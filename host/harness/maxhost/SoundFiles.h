#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace maxhost {

// Sound files for the host's own use (filling buffer~s, writing the
// runner's output), through libsndfile.
struct SoundData {
    int channels = 0;
    long frames = 0;
    double sampleRate = 0;
    std::vector<float> samples; // interleaved
};

// Throws HostError when the file cannot be read.
SoundData readSoundFile(const std::filesystem::path& file);

// A 32-bit float WAVE file written block by block. Each write brings the
// header's sizes up to date, so that a file never closed (its process
// killed) holds a valid WAVE file of what was written.
class WavWriter {
public:
    // Throws HostError when the file cannot be created.
    WavWriter(const std::filesystem::path& file, int channels, double sampleRate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(const float* interleaved, long frames);
    // Throws HostError when the file could not be completed.
    void close();

private:
    struct File;
    std::unique_ptr<File> file;
};

} // namespace maxhost
