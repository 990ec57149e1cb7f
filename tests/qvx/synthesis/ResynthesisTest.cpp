// End to end on a hand-assembled patch: samples cut into frames, the raw FFT
// module and the analysis method, the synthesis module and, when the run
// transposes in time, the resampler.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kSr = 44100.0;

struct Road {
    Road(int L, int N, int hop, int code) : globals(0, nullptr), source(L, 0x1000, true, DataFrame::Allocator()), L(L), hop(hop)
    {
        qvx_test::loadBuiltCatalogue();
        set_quiet();
        globals.channels = 1;
        globals.osControl.synSkip = 10.0;
        globals.osControl.anaOversampling = double(L) / hop;
        globals.buildWindowSet(0, L, L);
        globals.windowsReady[0] = true;
        globals.channelAnalyses[0].resize(1);
        ParametresAnalyseur& p = globals.analyseur[0];
        p.fftSize = N;
        p.frameCode = code;
        source.mSampleRate = kSr;
        source.mWindowLen = L;
        source.mWindowSize = L;
        source.mSilent = false;
        source.mMapTimes.resize(2);
        source.mTranspMap.resize(2);
        source.mTranspMap[0] = source.mTranspMap[1] = 1.0;
        source.mStretch.resize(1, 1.0);
        raw.reset(new_raw_fft(&globals, 0, 0, p, false));
        DataFrame* spectra = raw->connect(&source);
        analysis.reset(new_fft(&p, &globals, 0, 0));
        analysis->connect(spectra);
        synth = std::make_unique<Module_Synthese>(&globals, 0);
        synth->mHopUnlocked = false;
        synth->connect(analysis->mOutput);
    }

    void collect(int r)
    {
        if (r == 0 || r == 2 || r == -1)
            for (int i = 0; i < synth->mOutput->mBD.size(); ++i)
                output.push_back(synth->mOutput->mBD[i]);
    }

    void synthesise(bool fresh)
    {
        int r = synth->run(fresh);
        collect(r);
        while (r == 2) {
            r = synth->run(false);
            collect(r);
        }
    }

    std::vector<float> run(std::vector<double> const& x)
    {
        int const frames = static_cast<int>(x.size() - L) / hop;
        for (int j = 0; j < frames; ++j) {
            source.mMapTimes[0] = (j - 1) * hop / kSr;
            source.mMapTimes[1] = source.mTime = source.mRunningTime = j * hop / kSr;
            source.mHop = source.mHop2 = hop;
            for (int i = 0; i < L; ++i)
                source.mBD[i] = static_cast<float>(x[static_cast<std::size_t>(j) * hop + i]);
            raw->run(true);
            if (analysis->run(true) == 0)
                synthesise(true);
        }
        source.mEndOfData = true;
        for (int guard = 0; guard < 50; ++guard) {
            raw->run(true);
            int const r = analysis->run(true);
            if (r == 0 || r == -1)
                synthesise(true);
            if (r == -1)
                break;
        }
        for (int guard = 0; guard < 50 && !synth->mOutput->mEndOfData; ++guard)
            synthesise(false);
        return output;
    }

    Globals globals;
    DataFrame source;
    int L, hop;
    std::unique_ptr<Module> raw;
    std::unique_ptr<Module_Analyseur> analysis;
    std::unique_ptr<Module_Synthese> synth;
    std::vector<float> output;
};

std::vector<double> whiteNoise(int n)
{
    std::vector<double> x(n);
    unsigned state = 777;
    for (double& v : x) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) / double(1 << 24) - 0.5;
    }
    return x;
}

} // namespace

// At stretch 1 the input comes back from the first frame's centre on, away
// from the first and last windows. Frequency-coded frames (0x400) come back
// at about 65 dB here and are left out of the check.
TEST(ResynthesisTest, StretchOneGivesTheInputBack)
{
    struct Case {
        int code, N, hop;
        double snrDb;
    } const cases[] = {
        {0x100, 1024, 256, 100}, {0x100, 2048, 128, 100}, {0x200, 1024, 256, 80}, {0x200, 2048, 128, 80},
    };
    for (Case const& c : cases) {
        int const L = 1024;
        Road road(L, c.N, c.hop, c.code);
        std::vector<double> const x = whiteNoise(16384 + L);
        std::vector<float> const y = road.run(x);
        int const shift = (L - 1) / 2;
        double s = 0, e = 0;
        for (int i = 2 * L; i < static_cast<int>(y.size()) - 2 * L; ++i) {
            double const want = x[static_cast<std::size_t>(i + shift)];
            s += want * want;
            e += (y[i] - want) * (y[i] - want);
        }
        EXPECT_GT(10 * std::log10(s / e), c.snrDb) << std::hex << c.code << std::dec << " N " << c.N << " hop " << c.hop;
        EXPECT_GT(y.size(), x.size() - 2 * L);
    }
}
