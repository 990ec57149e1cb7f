#pragma once

// What the host's tests share: a session with the probe module's folder, and
// sound files written by sox with a marker chunk added by our own writer.

#include "maxhost/Session.h"

#include "TestEnvironment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

maxhost::Settings probeSettings();

// The texts the probe sent out of its rightmost (dump) outlet.
std::vector<std::string> dumped(const maxhost::Box& probe);

struct Marker {
    unsigned short id;
    int position;
    std::string name;
};

// The bytes of an AIFF marker chunk ("MARK", size, count, markers), big-endian.
std::vector<unsigned char> markerChunk(const std::vector<Marker>& markers);

// Inserts a chunk right after the FORM header (before the sound data) and
// corrects the FORM size.
void insertChunk(const std::filesystem::path& file, const std::vector<unsigned char>& chunk);

// Writes a short sine with sox; fails the test when sox is missing.
void soxSine(const std::filesystem::path& file, int sampleRate, int channels, const std::string& extra = "");

} // namespace hosttest
