#pragma once

// Sound files with markers for the marker reader's tests: WAVE files with cue
// points and loops written by libsndfile, AIFF and AIFC files written by sox,
// and the chunks neither tool writes (label lists, marker chunks, malformed
// sizes) built here byte by byte.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cuedextest {

struct CuePoint {
    std::uint32_t id;
    std::uint32_t position;
};

struct Label {
    std::uint32_t id;
    std::string text;
};

struct Loop {
    std::uint32_t start;
    std::uint32_t end;
};

struct Marker {
    std::uint16_t id;
    std::int32_t position;
    std::string name;
};

std::string le32(std::uint32_t value);

// A RIFF chunk: identifier, little-endian size (the body's unless given), body, pad byte.
std::string riffChunk(const std::string& id, const std::string& body);
std::string riffChunkSized(const std::string& id, std::uint32_t statedSize, const std::string& body);
std::string fmtChunk(std::uint32_t sampleRate);
std::string cueChunk(const std::vector<CuePoint>& points);
// A "LIST" chunk of type "adtl" with one "labl" sub-chunk per label.
std::string labelList(const std::vector<Label>& labels);
std::string infoList(const std::string& software);
std::string smplChunk(const std::vector<Loop>& loops);
std::string dataChunk(std::uint32_t frames);

// A WAVE file of the given chunks after its RIFF header.
void writeWave(const std::filesystem::path& file, const std::vector<std::string>& chunks);

// A 16-bit mono WAVE file of 3 seconds written by libsndfile with its cue
// points and sampler loops.
void sndfileWave(const std::filesystem::path& file, int sampleRate, const std::vector<CuePoint>& points, const std::vector<Loop>& loops);

// Inserts bytes right after the 12-byte RIFF or FORM header and corrects the
// container's size in its own byte order.
void insertAfterHeader(const std::filesystem::path& file, const std::string& bytes);

// An AIFF marker chunk, big-endian.
std::string markerChunk(const std::vector<Marker>& markers);

// A short sine written by sox in the format of the file's extension.
void soxSine(const std::filesystem::path& file, int sampleRate, const std::string& extra = "");

} // namespace cuedextest
