/*
 * Gives the host tests their shared helpers. probeSettings points module loading at the probe's
 * build folder, and dumped reads the messages of the probe's last outlet. markerChunk serializes
 * markers big-endian through put16 and put32. insertChunk splices those bytes into an existing
 * sound file and rewrites the FORM size. soxSine writes the sound file first by running sox and
 * fails the calling test when sox is absent or exits non-zero.
 */
#include "HostFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace hosttest {

maxhost::Settings probeSettings()
{
    maxhost::Settings settings;
    settings.moduleFolders = {MAXHOST_PROBE_DIR};
    return settings;
}

std::vector<std::string> dumped(const maxhost::Box& probe)
{
    return probe.messagesAt(probe.outletCount() - 1);
}

namespace {

// Most significant byte first, so 0x01020304 is pushed as 01 02 03 04.
void put32(std::vector<unsigned char>& out, unsigned value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

} // namespace

std::vector<unsigned char> markerChunk(const std::vector<Marker>& markers)
{
    std::vector<unsigned char> body;
    put16(body, static_cast<unsigned>(markers.size()));
    for (const Marker& m : markers) {
        put16(body, m.id);
        put32(body, static_cast<unsigned>(m.position));
        // The name is one length byte followed by its characters; an even name length makes that
        // pair odd (2 + 1 = 3 for "ab"), so a zero pads it to an even size.
        body.push_back(static_cast<unsigned char>(m.name.size()));
        body.insert(body.end(), m.name.begin(), m.name.end());
        if (m.name.size() % 2 == 0)
            body.push_back(0);
    }
    std::vector<unsigned char> chunk {'M', 'A', 'R', 'K'};
    put32(chunk, static_cast<unsigned>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    // The pad byte follows the body but is left out of the size written above, so a 7-byte body is
    // declared as 7 and stored as 8.
    if (body.size() % 2)
        chunk.push_back(0);
    return chunk;
}

void insertChunk(const std::filesystem::path& file, const std::vector<unsigned char>& chunk)
{
    std::string bytes = testing_support::readFile(file);
    ASSERT_GE(bytes.size(), 12u);
    // Twelve bytes are "FORM", its four-byte size and the form type; the new size counts
    // everything after the first eight bytes and is rewritten big-endian into bytes 4 to 7.
    bytes.insert(12, std::string(chunk.begin(), chunk.end()));
    unsigned size = static_cast<unsigned>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>(size >> (24 - 8 * i));
    testing_support::writeFile(file, bytes);
}

void soxSine(const std::filesystem::path& file, int sampleRate, int channels, const std::string& extra)
{
    ASSERT_TRUE(testing_support::haveProgram("sox")) << "sox is needed to write the fixture";
    // The path is single-quoted for the shell, and extra sits just before the output file so its
    // options apply to what sox writes.
    std::string command = "sox -V1 -n -r " + std::to_string(sampleRate) + " -c " + std::to_string(channels) + " -b 16 " + extra +
                          " '" + file.string() + "' synth 0.1 sine 440 vol 0.5";
    ASSERT_EQ(testing_support::runCommand(command), 0) << command;
}

} // namespace hosttest
