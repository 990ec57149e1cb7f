#pragma once

// A synthesis module fed by hand-made analysis frames of a known signal:
// complex spectra of the windowed signal, their phase referred to the window
// centre, one frame per hop, with the time map that an input channel gives
// a stream at stretch 1. Collects what the module emits.

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "synthesis/Module_Synthese.h"

namespace qvx_test {

struct SynthStream {
    static constexpr double kPi = 3.141592653589793;

    SynthStream(int windowLength, int fftSize, int hopSize, std::vector<double> signal,
                void (*configure)(Globals&) = nullptr)
        : globals(0, nullptr), L(windowLength), N(fftSize), hop(hopSize), x(std::move(signal))
    {
        loadBuiltCatalogue();
        globals.channels = 1;
        globals.osControl.synSkip = 10.0;
        if (configure)
            configure(globals);
        globals.buildWindowSet(0, L, L);
        globals.windowsBuilt[0].markBuilt();
        module = std::make_unique<Module_Synthese>(&globals, 0);
        input.reset(new_connexion(N + 2, 0x100, true, DataFrame::Allocator{}));
        input->mSampleRate = sr;
        module->connect(input.get());
        auto const& w = globals.windows[0][0].window();
        window.assign(w.begin(), w.end());
    }

    // Fills the input with frame j: the signal from j hops on, windowed.
    void makeFrame(int j)
    {
        DataFrame& in = *input;
        in.mCode = 0x100;
        in.mSilent = false;
        in.mEndOfData = false;
        in.mWindowSize = L;
        in.mHop = in.mHop2 = hop;
        double const t = (j * hop) / sr;
        in.mRunningTime = t;
        in.mTime = t;
        in.mMapTimes.resize(2);
        in.mMapTimes[0] = ((j - 1) * hop) / sr;
        in.mMapTimes[1] = t;
        in.mTranspMap.resize(2);
        in.mTranspMap[0] = in.mTranspMap[1] = dilation;
        in.mStretch.resize(1);
        in.mStretch[0] = stretch;
        std::vector<std::complex<double>> S(N / 2 + 1);
        for (int k = 0; k <= N / 2; ++k) {
            std::complex<double> sum = 0;
            for (int n = 0; n < L; ++n) {
                std::size_t const at = static_cast<std::size_t>(j) * hop + n;
                double const v = at < x.size() ? x[at] : 0.0;
                sum += v * window[n] * std::polar(1.0, -2 * kPi * k * n / N);
            }
            S[k] = k < N / 2 ? sum * std::polar(1.0, k * (L - 1) * kPi / N) : sum;
        }
        in.resize(N + 2, false);
        in.mBD[0] = static_cast<float>(S[0].real());
        in.mBD[1] = static_cast<float>(S[N / 2].real());
        for (int k = 1; k < N / 2; ++k) {
            in.mBD[2 * k] = static_cast<float>(S[k].real());
            in.mBD[2 * k + 1] = static_cast<float>(S[k].imag());
        }
    }

    // Runs the module as the part runner does for one new input frame;
    // returns the last status.
    int step(bool newInput)
    {
        int r = module->run(newInput);
        collect(r);
        while (r == 2) {
            r = module->run(false);
            collect(r);
        }
        return r;
    }

    void collect(int r)
    {
        if (r != 0 && r != 2 && r != -1)
            return;
        DataFrame const& out = *module->mOutput;
        for (int i = 0; i < out.mBD.size(); ++i)
            output.push_back(out.mBD[i]);
        blocks.push_back(out.mBD.size());
        factorCounts.push_back(out.mAuxD.size());
    }

    // Frames 0 to count - 1, then the end of the input; the last status.
    int runFrames(int count)
    {
        for (int j = 0; j < count; ++j) {
            makeFrame(j);
            step(true);
        }
        input->mEndOfData = true;
        int r = step(true);
        for (int guard = 0; r != -1 && guard < 100; ++guard)
            r = step(false);
        return r;
    }

    Globals globals;
    int L, N, hop;
    std::vector<double> x;
    double sr = 16000.0;
    double dilation = 1.0;
    double stretch = 1.0;
    std::vector<float> window;
    std::unique_ptr<DataFrame> input;
    std::unique_ptr<Module_Synthese> module;
    std::vector<float> output;
    std::vector<int> blocks;
    std::vector<int> factorCounts;
};

} // namespace qvx_test
