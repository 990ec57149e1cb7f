/*
 * Builds the bytes of WAVE and AIFF chunks for the marker reader's tests and writes sound files
 * with libsndfile and sox. writeWave joins chunk strings behind a RIFF header, and
 * insertAfterHeader splices them into a file a tool already wrote. A stated size may differ from
 * the bytes given, so chunks can claim more than they hold.
 */
#include "MarkerFiles.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>

namespace cuedextest {

// Least significant byte first: 0x01020304 gives the bytes 04 03 02 01.
std::string le32(std::uint32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(value >> shift));
    return out;
}

namespace {

std::string le16(std::uint32_t value)
{
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string be32(std::uint32_t value)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
    return out;
}

std::string be16(std::uint32_t value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

} // namespace

std::string riffChunkSized(const std::string& id, std::uint32_t statedSize, const std::string& body)
{
    std::string chunk = id + le32(statedSize) + body;
    // The pad byte keeps the next chunk at an even offset and is not counted in the stated size:
    // body "abc" gives 12 bytes stating 3.
    if (body.size() % 2 != 0)
        chunk.push_back('\0');
    return chunk;
}

std::string riffChunk(const std::string& id, const std::string& body)
{
    return riffChunkSized(id, static_cast<std::uint32_t>(body.size()), body);
}

std::string fmtChunk(std::uint32_t sampleRate)
{
    // PCM, one channel, byte rate sampleRate * 2, block align 2, 16 bits; a rate of 0 gives a byte
    // rate of 0 too.
    return riffChunk("fmt ", le16(1) + le16(1) + le32(sampleRate) + le32(sampleRate * 2) + le16(2) + le16(16));
}

std::string cueChunk(const std::vector<CuePoint>& points)
{
    std::string body = le32(static_cast<std::uint32_t>(points.size()));
    for (const CuePoint& p : points)
        body += le32(p.id) + le32(p.position) + "data" + le32(0) + le32(0) + le32(p.position);
    return riffChunk("cue ", body);
}

std::string labelList(const std::vector<Label>& labels)
{
    std::string body = "adtl";
    for (const Label& l : labels)
        body += riffChunk("labl", le32(l.id) + l.text + std::string(1, '\0'));
    return riffChunk("LIST", body);
}

std::string infoList(const std::string& software)
{
    return riffChunk("LIST", "INFO" + riffChunk("ISFT", software + std::string(1, '\0')));
}

std::string smplChunk(const std::vector<Loop>& loops)
{
    // Seven header fields come first, then the loop count at byte 28 of the body and a zero
    // sampler-data size.
    std::string body = le32(0) + le32(0) + le32(22675) + le32(60) + le32(0) + le32(0) + le32(0);
    body += le32(static_cast<std::uint32_t>(loops.size())) + le32(0);
    std::uint32_t id = 0;
    for (const Loop& l : loops)
        body += le32(id++) + le32(0) + le32(l.start) + le32(l.end) + le32(0) + le32(0);
    return riffChunk("smpl", body);
}

std::string dataChunk(std::uint32_t frames)
{
    return riffChunk("data", std::string(frames * 2, '\0'));
}

void writeWave(const std::filesystem::path& file, const std::vector<std::string>& chunks)
{
    std::string body = "WAVE";
    for (const std::string& c : chunks)
        body += c;
    testing_support::writeFile(file, "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body);
}

void sndfileWave(const std::filesystem::path& file, int sampleRate, const std::vector<CuePoint>& points, const std::vector<Loop>& loops)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);

    SF_CUES cues {};
    // SF_CUES holds at most 100 points and SF_INSTRUMENT 16 loops, so larger inputs stop the test.
    ASSERT_LE(points.size(), 100u);
    cues.cue_count = static_cast<std::uint32_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SF_CUE_POINT& c = cues.cue_points[i];
        c.indx = static_cast<std::int32_t>(points[i].id);
        c.position = points[i].position;
        std::memcpy(&c.fcc_chunk, "data", 4);
        c.sample_offset = points[i].position;
    }
    if (!points.empty()) {
        EXPECT_EQ(sf_command(sf, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    }

    SF_INSTRUMENT instrument {};
    ASSERT_LE(loops.size(), 16u);
    instrument.basenote = 60;
    instrument.velocity_hi = 127;
    instrument.key_hi = 127;
    instrument.loop_count = static_cast<int>(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        instrument.loops[i].mode = SF_LOOP_FORWARD;
        instrument.loops[i].start = loops[i].start;
        instrument.loops[i].end = loops[i].end;
    }
    if (!loops.empty()) {
        EXPECT_EQ(sf_command(sf, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    }

    std::vector<short> silence(static_cast<size_t>(sampleRate) * 3);
    sf_write_short(sf, silence.data(), static_cast<sf_count_t>(silence.size()));
    EXPECT_EQ(sf_close(sf), 0);
}

void insertAfterHeader(const std::filesystem::path& file, const std::string& bytes)
{
    std::string data = testing_support::readFile(file);
    // The 12-byte header is the id, the size and the form type; anything shorter fails the test.
    ASSERT_GE(data.size(), 12u);
    data.insert(12, bytes);
    auto size = static_cast<std::uint32_t>(data.size() - 8);
    // The container size is the file length minus 8, big-endian for FORM and little-endian
    // otherwise: a 100-byte file with 20 bytes inserted states 112.
    data.replace(4, 4, data.compare(0, 4, "FORM") == 0 ? be32(size) : le32(size));
    testing_support::writeFile(file, data);
}

std::string markerChunk(const std::vector<Marker>& markers)
{
    std::string body = be16(static_cast<std::uint32_t>(markers.size()));
    for (const Marker& m : markers) {
        // A negative position is cast to unsigned, so -1 is written as 0xFFFFFFFF.
        body += be16(m.id) + be32(static_cast<std::uint32_t>(m.position));
        body.push_back(static_cast<char>(m.name.size()));
        body += m.name;
        // The name is a length byte and text padded to an even total: "a" takes 2 bytes and "bb"
        // takes 4.
        if (m.name.size() % 2 == 0)
            body.push_back('\0');
    }
    std::string chunk = "MARK" + be32(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() % 2 != 0)
        chunk.push_back('\0');
    return chunk;
}

void soxSine(const std::filesystem::path& file, int sampleRate, const std::string& extra)
{
    ASSERT_TRUE(testing_support::haveProgram("sox")) << "sox is needed to write the fixture";
    // extra holds output options placed before the file name, such as an encoding; sox takes the
    // format from the extension.
    std::string command = "sox -V1 -n -r " + std::to_string(sampleRate) + " -c 1 -b 16 " + extra + " '" + file.string() +
                          "' synth 0.1 sine 440 vol 0.5";
    ASSERT_EQ(testing_support::runCommand(command), 0) << command;
}

} // namespace cuedextest
