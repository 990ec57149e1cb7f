#pragma once

// Sound files for the reader tests: real files written by sox, ffmpeg and
// libsndfile, libsndfile's own decoding of them as the reference, and a small
// writer of chunk images for the damaged and unusual files no tool writes.

#include "LogCapture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kvx {
class AudioFileReader;
}

namespace fixtures {

// Runs a fixture command quietly; fails the calling test when it fails.
void make(std::string const& command);

// A file that another program writes: sox or ffmpeg (the command, %s standing
// for its path) or, with a format, libsndfile's writer.
struct ToolFile {
    char const* name;
    std::string command;
    char const* extension;
    bool expectFloat;
    int libsndfileFormat = 0;

    void writeTo(std::filesystem::path const& path) const;
};
std::ostream& operator<<(std::ostream& out, ToolFile const& file);
std::string nameOf(testing::TestParamInfo<ToolFile> const& info);

// The file as libsndfile decodes it to float: interleaved frames.
struct Reference {
    int channels = 0;
    int64_t frames = 0;
    double sampleRate = 0;
    std::vector<float> samples;

    float at(int64_t frame, int channel) const { return samples[static_cast<size_t>(frame * channels + channel)]; }
};
Reference decodeWithLibsndfile(std::filesystem::path const& path);

// Reads blocks of blockFrames from every start frame, 0 to past the end, and
// checks each against the reference (zeros beyond its end).
void expectSameSamplesAtEveryStart(kvx::AudioFileReader& reader, Reference const& reference, uint64_t blockFrames);

// numFrames frames from start, channel after channel, as the reader delivers them.
std::vector<std::vector<float>> readChannels(kvx::AudioFileReader& reader, uint64_t start, uint64_t numFrames);
// The reader's warnings, each as the text that follows the file's quoted path.
std::vector<std::string> warningsOf(kvx::AudioFileReader const& reader);

// Writes a file through libsndfile's writer (major format | subtype | endianness)
// with deterministic full-scale content; returns false when libsndfile refuses.
bool writeWithLibsndfile(std::filesystem::path const& path, int format, int channels, int frames, int sampleRate);

// Bytes of a file image, built field by field.
class Bytes {
public:
    Bytes& text(std::string const& s);
    Bytes& u8(unsigned v);
    Bytes& le16(unsigned v);
    Bytes& le32(uint32_t v);
    Bytes& le64(uint64_t v);
    Bytes& be16(unsigned v);
    Bytes& be32(uint32_t v);
    Bytes& raw(std::vector<uint8_t> const& bytes);
    Bytes& zeros(size_t n);
    // A RIFF/AIFF-style chunk: four-character id, 32-bit size (little- or
    // big-endian) and the body, padded to an even length.
    Bytes& riffChunk(std::string const& id, Bytes const& body);
    Bytes& aiffChunk(std::string const& id, Bytes const& body);

    size_t size() const { return data.size(); }
    void patchLe32(size_t offset, uint32_t v);
    void patchBe32(size_t offset, uint32_t v);
    void writeTo(std::filesystem::path const& path) const;

    std::vector<uint8_t> data;
};

// A temporary folder to write files into, with the library log kept off the test output.
class FileTest : public testing::Test {
protected:
    std::string write(Bytes const& bytes, std::string const& name);

    testing_support::TempDir dir;
    LogCapture quiet;
};

// A plain PCM fmt body (format tag 1 unless given).
Bytes fmtBody(int channels, int sampleRate, int bits, unsigned formatTag = 1);
// A whole RIFF/WAVE image: "RIFF", size, "WAVE" and the chunks.
Bytes riffWave(Bytes const& chunks);
// A whole FORM image of the given form type.
Bytes form(std::string const& formType, Bytes const& chunks);
// A COMM body with the 80-bit rate written from its whole hertz.
Bytes commBody(int channels, uint32_t frames, int bits, uint32_t sampleRate, std::string const& compression = "");
// An SSND body: offset, block size, the bytes the offset skips, the samples.
Bytes ssndBody(Bytes const& samples, uint32_t offset = 0);

// The Wave64 GUID of a chunk whose first four bytes are its name.
Bytes w64Guid(std::string const& name);
// A Wave64 chunk: GUID, 64-bit size counting the header, body, padded to eight bytes.
Bytes w64Chunk(std::string const& name, Bytes const& body);
// A whole Wave64 image: the riff GUID, its size, the wave GUID and the chunks.
Bytes w64File(Bytes const& chunks);

} // namespace fixtures
