#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace maxhost {

// A 32-bit float WAVE file written block by block. Each write brings the
// header's sizes up to date, so that a file never closed (its process
// killed) holds a valid file of what was written.
//
// The file is a RIFF WAVE while its sizes fit the form's 32 bits and becomes
// an RF64 file past that, as long recorders write them: the RIFF header's
// padding chunk keeps room for the ds64 chunk from the start, so that the
// header changes form in place and the samples never move.
class WavWriter {
public:
    // The largest size a RIFF form holds.
    static constexpr std::uint64_t riffSizeLimit = 0xFFFFFFFF;

    // Throws HostError when the file cannot be created or its header cannot
    // hold the channels and rate. `largestRiffSize` is where the file turns
    // RF64; tests lower it to see that form on small files.
    WavWriter(const std::filesystem::path& file, int channels, double sampleRate,
              std::uint64_t largestRiffSize = riffSizeLimit);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Throws HostError when the samples or the header cannot be written.
    void write(const float* interleaved, long frames);
    // Throws HostError when the file could not be completed.
    void close();

private:
    std::uint64_t dataBytes() const;
    std::vector<unsigned char> header() const;
    void writeHeader();
    void put(const void* bytes, std::size_t count, std::uint64_t at);
    [[noreturn]] void fail(const std::string& cause) const;

    std::string name;
    int fd = -1;
    std::uint16_t channels;
    std::uint32_t sampleRate;
    std::uint64_t largestRiffSize;
    std::uint64_t frames = 0;
};

} // namespace maxhost
