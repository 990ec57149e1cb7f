/*
 * Fixtures for the readers' tests: a file is made by a shell command or by libsndfile, libsndfile
 * decodes it into a Reference, and a reader's output is compared with that Reference block by
 * block. Bytes assembles files by hand in little- or big-endian order. fmtBody, commBody, ssndBody
 * and the Wave64 helpers build chunk bodies, and riffWave, form and w64File wrap them in a
 * container with its size filled in.
 */
#include "SoundFileFixtures.h"

#include "TestEnvironment.h"
#include "audiofiles/AudioFileReader.h"
#include "memory/AudioBuffer.h"

#include <sndfile.h>

#include <fstream>

namespace fixtures {

void make(std::string const& command)
{
    int const status = testing_support::runCommand(command + " >/dev/null 2>&1");
    // ASSERT inside a void helper ends only the helper; the test goes on with the failure
    // recorded.
    ASSERT_EQ(status, 0) << "fixture command failed: " << command;
}

void ToolFile::writeTo(std::filesystem::path const& path) const
{
    if (libsndfileFormat != 0) {
        // A nonzero format is written by libsndfile as 3 channels, 500 frames and 44100 Hz.
        ASSERT_TRUE(writeWithLibsndfile(path, libsndfileFormat, 3, 500, 44100));
        return;
    }
    std::string c = command;
    // The first "%s" in the command becomes the quoted path.
    make(c.replace(c.find("%s"), 2, "'" + path.string() + "'"));
}

std::ostream& operator<<(std::ostream& out, ToolFile const& file)
{
    return out << file.name;
}

std::string nameOf(testing::TestParamInfo<ToolFile> const& info)
{
    return info.param.name;
}

std::string FileTest::write(Bytes const& bytes, std::string const& name)
{
    std::string const path = (dir / name).string();
    bytes.writeTo(path);
    return path;
}

Reference decodeWithLibsndfile(std::filesystem::path const& path)
{
    Reference reference;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // On failure the returned Reference is empty, with no channels and no samples.
        ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
        return reference;
    }
    reference.channels = info.channels;
    reference.frames = info.frames;
    reference.sampleRate = info.samplerate;
    // libsndfile's samples are interleaved, frames times channels floats.
    reference.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_count_t const got = sf_readf_float(file, reference.samples.data(), info.frames);
    EXPECT_EQ(got, info.frames);
    sf_close(file);
    return reference;
}

std::vector<std::vector<float>> readChannels(kvx::AudioFileReader& reader, uint64_t start, uint64_t numFrames)
{
    unsigned const numChannels = reader.GetNumChannels();
    kvx::AudioBuffer<float> buffer(numChannels, static_cast<unsigned long>(numFrames));
    EXPECT_TRUE(reader.ReadSamples(buffer, 0, numFrames, start));
    std::vector<std::vector<float>> channels(numChannels);
    // Splits the reader's buffer into one vector per channel.
    for (unsigned c = 0; c < numChannels; ++c)
        channels[c].assign(buffer.GetReadPointer(c), buffer.GetReadPointer(c) + numFrames);
    return channels;
}

std::vector<std::string> warningsOf(kvx::AudioFileReader const& reader)
{
    std::vector<std::string> texts;
    for (kvx::String const& warning : reader.GetWarnings())
        texts.push_back(warning.ToStdString());
    return texts;
}

void expectSameSamplesAtEveryStart(kvx::AudioFileReader& reader, Reference const& reference, uint64_t blockFrames)
{
    ASSERT_EQ(reader.GetNumChannels(), static_cast<unsigned>(reference.channels));
    ASSERT_EQ(reader.GetLengthInSamples(), static_cast<uint64_t>(reference.frames));
    EXPECT_EQ(reader.GetSamplerate(), reference.sampleRate);
    unsigned const numChannels = reader.GetNumChannels();
    kvx::AudioBuffer<float> buffer(numChannels, static_cast<unsigned long>(blockFrames));
    int mismatches = 0;
    // Tries every start from 0 through frames + 1, which includes the end and one past it. Frames
    // past the end must read as zero; with 500 frames and 64-frame blocks, start 480 expects 20
    // samples followed by 44 zeros.
    for (int64_t start = 0; start <= reference.frames + 1; ++start) {
        // Stale values must not survive a read.
        for (unsigned c = 0; c < numChannels; ++c)
            std::fill_n(buffer.GetWritePointer(c), blockFrames, 123.0f);
        ASSERT_TRUE(reader.ReadSamples(buffer, 0, blockFrames, static_cast<uint64_t>(start)));
        for (unsigned c = 0; c < numChannels; ++c)
            for (uint64_t n = 0; n < blockFrames; ++n) {
                int64_t const frame = start + static_cast<int64_t>(n);
                float const expected = frame < reference.frames ? reference.at(frame, static_cast<int>(c)) : 0.0f;
                float const got = buffer.GetReadPointer(c)[n];
                // Counts every mismatch but reports only the first five.
                if (got != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "frame " << frame << " channel " << c << ": " << got << " instead of " << expected;
            }
    }
    EXPECT_EQ(mismatches, 0);
}

bool writeWithLibsndfile(std::filesystem::path const& path, int format, int channels, int frames, int sampleRate)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // Full scale both ways and every step between, different on every channel.
    std::vector<double> samples(static_cast<size_t>(frames * channels));
    uint32_t state = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A linear congruential step. state / 2^31 - 1 maps the full 32-bit range onto [-1, 1).
        state = state * 1664525u + 1013904223u;
        // The first four samples are -1, 1, -1, 1, so both extremes appear on the first frames.
        samples[i] = i < 4 ? (i % 2 ? 1.0 : -1.0) : (static_cast<double>(state) / 2147483648.0 - 1.0);
    }
    sf_writef_double(file, samples.data(), frames);
    sf_close(file);
    return true;
}

Bytes& Bytes::text(std::string const& s)
{
    data.insert(data.end(), s.begin(), s.end());
    return *this;
}

Bytes& Bytes::u8(unsigned v)
{
    data.push_back(static_cast<uint8_t>(v));
    return *this;
}

Bytes& Bytes::le16(unsigned v)
{
    // Low byte first.
    return u8(v & 0xFF).u8((v >> 8) & 0xFF);
}

Bytes& Bytes::le32(uint32_t v)
{
    return le16(v & 0xFFFF).le16(v >> 16);
}

Bytes& Bytes::le64(uint64_t v)
{
    return le32(static_cast<uint32_t>(v)).le32(static_cast<uint32_t>(v >> 32));
}

Bytes& Bytes::be16(unsigned v)
{
    // High byte first.
    return u8((v >> 8) & 0xFF).u8(v & 0xFF);
}

Bytes& Bytes::be32(uint32_t v)
{
    return be16(v >> 16).be16(v & 0xFFFF);
}

Bytes& Bytes::raw(std::vector<uint8_t> const& bytes)
{
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes& Bytes::zeros(size_t n)
{
    data.insert(data.end(), n, 0);
    return *this;
}

Bytes& Bytes::riffChunk(std::string const& id, Bytes const& body)
{
    text(id).le32(static_cast<uint32_t>(body.size())).raw(body.data);
    // An odd body gets a zero pad byte that the size field does not count; a 3-byte body writes
    // size 3 and takes 4 bytes.
    return body.size() % 2 ? u8(0) : *this;
}

Bytes& Bytes::aiffChunk(std::string const& id, Bytes const& body)
{
    text(id).be32(static_cast<uint32_t>(body.size())).raw(body.data);
    return body.size() % 2 ? u8(0) : *this;
}

void Bytes::patchLe32(size_t offset, uint32_t v)
{
    // Overwrites four bytes in place, low byte first, so offset + 4 must lie within the data.
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Bytes::patchBe32(size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

void Bytes::writeTo(std::filesystem::path const& path) const
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes fmtBody(int channels, int sampleRate, int bits, unsigned formatTag)
{
    // For 2 channels at 16 bits and 44100 Hz, block align is 4 and the byte rate is 176400.
    int const blockAlign = channels * bits / 8;
    return Bytes()
        .le16(formatTag)
        .le16(static_cast<unsigned>(channels))
        .le32(static_cast<uint32_t>(sampleRate))
        .le32(static_cast<uint32_t>(sampleRate * blockAlign))
        .le16(static_cast<unsigned>(blockAlign))
        .le16(static_cast<unsigned>(bits));
}

Bytes riffWave(Bytes const& chunks)
{
    // The RIFF size counts the "WAVE" tag and the chunks.
    return Bytes().text("RIFF").le32(static_cast<uint32_t>(4 + chunks.size())).text("WAVE").raw(chunks.data);
}

Bytes form(std::string const& formType, Bytes const& chunks)
{
    return Bytes().text("FORM").be32(static_cast<uint32_t>(4 + chunks.size())).text(formType).raw(chunks.data);
}

Bytes commBody(int channels, uint32_t frames, int bits, uint32_t sampleRate, std::string const& compression)
{
    // Extended float: exponent 16383 + e, mantissa with its top bit at bit 63.
    int exponent = 31;
    uint32_t mantissa = sampleRate;
    // Shifts the rate until its top bit is set. 44100 needs 16 shifts, which gives e = 15, a
    // stored exponent of 16398 and a mantissa of 44100 << 16; the low 32 mantissa bits are zero.
    while (mantissa != 0 && (mantissa & 0x80000000u) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    Bytes body;
    body.be16(static_cast<unsigned>(channels)).be32(frames).be16(static_cast<unsigned>(bits));
    // A rate of 0 writes an all-zero exponent and mantissa.
    body.be16(sampleRate == 0 ? 0 : static_cast<unsigned>(16383 + exponent)).be32(mantissa).be32(0);
    if (!compression.empty())
        body.text(compression).u8(0).u8(0);
    return body;
}

Bytes ssndBody(Bytes const& samples, uint32_t offset)
{
    // The offset, a block size of 0, then offset zero bytes ahead of the samples.
    return Bytes().be32(offset).be32(0).zeros(offset).raw(samples.data);
}

Bytes w64Guid(std::string const& name)
{
    // Each GUID is the name's four bytes followed by a fixed 12-byte tail, and "riff" uses a tail
    // of its own.
    if (name == "riff")
        return Bytes().text("riff").raw({0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00});
    return Bytes().text(name).raw({0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
}

Bytes w64Chunk(std::string const& name, Bytes const& body)
{
    Bytes b = w64Guid(name);
    // The size counts the 16-byte GUID, the 8-byte size field and the body, but not the padding: a
    // 10-byte body writes 34 and adds 6 zeros.
    b.le64(24 + body.size()).raw(body.data);
    return b.zeros((8 - body.size() % 8) % 8);
}

Bytes w64File(Bytes const& chunks)
{
    Bytes b = w64Guid("riff");
    // 40 is the riff GUID, its size field and the wave GUID: 16 + 8 + 16.
    b.le64(40 + chunks.size()).raw(w64Guid("wave").data).raw(chunks.data);
    return b;
}

} // namespace fixtures
