#pragma once

// A resampler fed with frames of a known signal, as the synthesis module
// hands them on: each frame's time map covers its samples (source time
// advancing by the frame's duration) with the dilations the test asks for.
// Collects the output samples.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "analysis/Module_Resampler.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"

namespace qvx_test {

struct ResamplerStream {
    // cents: the run's constant transposition (0 without); rate: requested output rate (0: the input's).
    ResamplerStream(double inputRate, double outputRate, bool transposition, double cents, float attenuation,
                    bool publish = true, int frameSize = 256)
        : globals(0, nullptr), sr(inputRate), hop(frameSize)
    {
        loadBuiltCatalogue();
        globals.channels = 1;
        globals.breakPointDesc.initBP(BP_TRANSPOSITION, cents);
        globals.breakPointDesc.initBP(BP_TRANSPOSITION_NC, 0.0);
        module = std::make_unique<Module_Resampler>(&globals, 0);
        module->init(outputRate, transposition, attenuation, 0.f, 0);
        module->mPublishKernels = publish;
        input.reset(new_connexion(hop, 0x1000, false, DataFrame::Allocator{}));
        input->mSampleRate = sr;
        module->connect(input.get());
    }

    // Feeds samples [from, from + count) of x with dilations d(first sample), d(end).
    void feed(std::vector<double> const& x, int from, int count, std::function<double(double)> const& d)
    {
        DataFrame& in = *input;
        in.resize(count, false);
        in.mWindowLen = count;
        for (int i = 0; i < count; ++i)
            in.mBD[i] = static_cast<float>(x[from + i]);
        in.mEndOfData = false;
        in.mMapTimes.resize(2);
        in.mMapTimes[0] = from / sr;
        in.mMapTimes[1] = (from + count) / sr;
        in.mTranspMap.resize(2);
        in.mTranspMap[0] = d(from);
        in.mTranspMap[1] = d(from + count);
        in.mStretch.resize(1);
        in.mStretch[0] = 1.0;
        in.mRunningTime = (from + count) / sr;
        collect(module->run(true));
    }

    void collect(int r)
    {
        last = r;
        DataFrame const& out = *module->mOutput;
        for (int i = 0; i < out.mBD.size(); ++i)
            output.push_back(out.mBD[i]);
    }

    // The whole signal in frames, then the end of the input until the resampler ends.
    void process(std::vector<double> const& x, std::function<double(double)> const& d)
    {
        int const frames = static_cast<int>(x.size()) / hop;
        for (int j = 0; j < frames; ++j)
            feed(x, j * hop, hop, d);
        input->resize(0, false);
        input->mWindowLen = 0;
        input->mEndOfData = true;
        for (int guard = 0; guard < 1000 && last != -1; ++guard)
            collect(module->run(true));
    }

    Globals globals;
    double sr;
    int hop;
    std::unique_ptr<Module_Resampler> module;
    std::unique_ptr<DataFrame> input;
    std::vector<float> output;
    int last = 0;
};

} // namespace qvx_test
