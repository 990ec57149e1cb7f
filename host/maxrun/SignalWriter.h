#pragma once

#include "maxhost/Session.h"

#include "WavWriter.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace maxhost {

// Writes the signal outlets of a run to a WAVE file as the run goes: one
// channel of the file per channel of the first block, from the leftmost
// outlet on. It holds about a second of audio at most before writing it, and
// the file's header counts what was written, so that a long run's memory
// stays flat and a run killed halfway leaves a file of what it wrote.
class SignalWriter {
public:
    SignalWriter(std::filesystem::path file, double sampleRate);

    // The first block creates the file. A channel that a later block lacks
    // is silent there; one that the first lacked is a HostError, as is a
    // failed write.
    void add(const std::vector<Session::SignalChannel>& channels, int frames);
    // Writes what is held and completes the file. Throws HostError.
    void close();
    // Whether a block came, and with it the file.
    bool wrote() const { return file != nullptr; }
    // The room held for samples not written yet: what the writer's memory
    // grows with.
    std::size_t heldSamples() const { return pending.capacity(); }

private:
    void open(const std::vector<Session::SignalChannel>& channels, int frames);
    std::size_t columnOf(const Session::SignalChannel& channel) const;
    void writeHeld();

    std::filesystem::path path;
    double sampleRate;
    std::vector<std::pair<int, int>> columns; // (outlet, channel), in the file's order
    std::size_t writeAt = 0;                  // samples held that make a write
    std::vector<float> pending;               // interleaved
    std::unique_ptr<WavWriter> file;
};

} // namespace maxhost
