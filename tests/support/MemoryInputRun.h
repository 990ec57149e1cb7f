#pragma once

// A run whose main input is the memory sample input, fed the way the public
// interface feeds it: before each step, as many sample frames as the input
// requires are written into the ring at its write index.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/Canal_Num_Mem.h"
#include "framework/Globals.h"

namespace qvx_test {

struct MemoryInputRun {
    // Sample n of channel c; n counts from the start of the input.
    using Signal = std::function<float(int c, std::int64_t n)>;

    explicit MemoryInputRun(int channels, int window, double sampleRate = 1000.0) : g(0, nullptr)
    {
        g.channels = channels;
        ParametresCanal& p = g.canal[0];
        p.channelType = "num-mem";
        p.rParam = sampleRate;
        p.windowSamples = window;
        g.osControl.synOversampling = 7;
    }

    ~MemoryInputRun()
    {
        // The channels go before the run they point into.
        for (Canal_Num_Mem* c : owned)
            delete c;
    }

    // Builds one input channel per channel of the run.
    void build(int track = 0)
    {
        for (int c = 0; c < g.channels; ++c)
            owned.push_back(new_canal_num_mem(&g, &g.canal[track], c, track));
    }
    Canal_Num_Mem& channel(int c) { return *owned[static_cast<std::size_t>(c)]; }

    // Writes the frames the track requires, counting them off as the
    // interface does; a signal that runs out ends the input.
    void feed(int track = 0)
    {
        std::vector<float>& ring = g.inputRing[track];
        int const size = static_cast<int>(ring.size());
        int& index = g.inputWritePos[track];
        for (; g.requiredFrames[track] > 0; --g.requiredFrames[track], ++fed) {
            if (length >= 0 && fed >= length) {
                g.inputEnded = true;
                return;
            }
            for (int c = 0; c < g.channels; ++c) {
                ring[static_cast<std::size_t>(index)] = signal(c, fed);
                if (++index >= size) {
                    index -= size;
                    ++g.inputWraps[track];
                }
            }
        }
    }

    Globals g;
    std::vector<Canal_Num_Mem*> owned;
    Signal signal = [](int c, std::int64_t n) { return static_cast<float>(n + 1 + 100000 * c); };
    // Frames the signal has; negative: endless.
    std::int64_t length = -1;
    std::int64_t fed = 0;
};

} // namespace qvx_test
