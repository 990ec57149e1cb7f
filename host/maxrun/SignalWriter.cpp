/*
 * Gathers each block of signal channels into one interleaved float buffer and hands it to a
 * WavWriter once about a second of samples is held. The first add opens the file and fixes its
 * columns. Later adds map each channel to its column by binary search. close writes whatever
 * remains and completes the file. The columns, the write threshold and the pending buffer are
 * shared across these calls, so open must run before columnOf or writeHeld.
 */
#include "SignalWriter.h"

#include "maxhost/HostError.h"

#include <algorithm>
#include <cmath>

namespace maxhost {

namespace {

// An object of thousands of channels would hold gigabytes in a second of
// audio: it writes more often instead.
constexpr std::size_t maxHeldSamples = std::size_t(1) << 20;

} // namespace

SignalWriter::SignalWriter(std::filesystem::path file, double rate) : path(std::move(file)), sampleRate(rate) {}

void SignalWriter::open(const std::vector<Session::SignalChannel>& channels, int frames)
{
    for (const Session::SignalChannel& c : channels)
        columns.emplace_back(c.outlet, c.channel);
    // Sorting puts the leftmost outlet first and makes columnOf's lower_bound valid; unique gives
    // a channel listed twice a single column.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // One second of samples per column, at least one frame: 2 columns at 44100 Hz make writeAt
    // 88200, while 4096 columns at 48000 Hz are capped at 1048576.
    auto const second = static_cast<std::size_t>(std::max(std::lround(sampleRate), 1L));
    writeAt = std::min(second * columns.size(), maxHeldSamples);
    // Room for the threshold plus one block lets the buffer reach writeAt without reallocating, as
    // long as blocks are no larger than the first.
    pending.reserve(writeAt + static_cast<std::size_t>(frames) * columns.size());
    file = std::make_unique<WavWriter>(path, static_cast<int>(columns.size()), sampleRate);
}

std::size_t SignalWriter::columnOf(const Session::SignalChannel& channel) const
{
    std::pair<int, int> const key {channel.outlet, channel.channel};
    // A channel that the first block lacked has no column and aborts the whole add.
    auto const it = std::lower_bound(columns.begin(), columns.end(), key);
    if (it == columns.end() || *it != key)
        throw HostError("the signal outlets changed during the run; " + path.string() + " cannot follow");
    return static_cast<std::size_t>(it - columns.begin());
}

void SignalWriter::add(const std::vector<Session::SignalChannel>& channels, int frames)
{
    if (channels.empty() || frames <= 0)
        return;
    if (!file)
        open(channels, frames);
    std::size_t const width = columns.size();
    std::size_t const start = pending.size();
    // The new frames start as zeros, so a column this block lacks is silent here.
    pending.resize(start + static_cast<std::size_t>(frames) * width, 0.0f);
    try {
        for (const Session::SignalChannel& c : channels) {
            // Sample i of column k sits at start + i * width + k, so out steps by width.
            float* out = pending.data() + start + columnOf(c);
            for (int i = 0; i < frames; ++i, out += width)
                *out = static_cast<float>(c.samples[i]);
        }
    } catch (const HostError&) {
        // A block refused leaves none of its samples to be written.
        pending.resize(start);
        throw;
    }
    if (pending.size() >= writeAt)
        writeHeld();
}

void SignalWriter::writeHeld()
{
    // pending holds whole frames only, so dividing by the column count gives the frame count.
    file->write(pending.data(), static_cast<long>(pending.size() / columns.size()));
    pending.clear();
}

void SignalWriter::close()
{
    if (!file)
        return;
    writeHeld();
    file->close();
}

} // namespace maxhost
