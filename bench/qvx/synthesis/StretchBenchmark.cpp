// Times a stretch by 2 of 30 s of a tone with noise (window 2048, output
// step 512: overlap 4) with forced phase randomisation, beside the offline
// stretcher of the reference library at time ratio 2 with its default
// options. Ours is the whole road: raw FFT, analysis with the voiced/unvoiced
// cut-off, synthesis with locked and randomised phases, overlap-add. Each
// figure is the fastest of several whole runs; the table gives the
// real-time factor of each and the ratio.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "FastestOf.h"
#include "HarmonicToneWithNoise.h"
#include "OfflineStretchReference.h"
#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kSr = 44100.0;
constexpr double kSeconds = 30.0;
constexpr int kWindow = 2048;
constexpr double kStretch = 2.0;
constexpr int kHop = 256;

std::vector<float> toneWithNoise() { return harmonicToneWithNoise(kSr, kSeconds, 2024, 0.05); }

// Frames of the input at the analysis step, each stretched by kStretch, through
// the raw FFT module, the analysis and the synthesis; the output samples.
struct StretchRoad {
    StretchRoad() : globals(0, nullptr), source(kWindow, 0x1000, true, DataFrame::Allocator())
    {
        set_quiet();
        globals.channels = 1;
        globals.parametres.rndForce = true;
        globals.osControl.synSkip = 10.0;
        globals.osControl.anaOversampling = double(kWindow) / kHop;
        globals.buildWindowSet(0, kWindow, kWindow);
        globals.windowsBuilt[0].markBuilt();
        globals.channelAnalyses[0].resize(1);
        ParametresAnalyseur& p = globals.analyseur[0];
        p.fftSize = kWindow;
        p.frameCode = 0x800;
        source.mSampleRate = kSr;
        source.mWindowLen = kWindow;
        source.mWindowSize = kWindow;
        source.mSilent = false;
        source.mMapTimes.resize(2);
        source.mTranspMap.resize(2);
        source.mTranspMap[0] = source.mTranspMap[1] = 1.0;
        source.mStretch.resize(1, kStretch);
        raw.reset(new_raw_fft(&globals, 0, 0, p, false));
        analysis.reset(new_fft(&p, &globals, 0, 0));
        analysis->connect(raw->connect(&source));
        globals.canal[0].defaultShift = false;
        synth = std::make_unique<Module_Synthese>(&globals, 0);
        synth->connect(analysis->mOutput);
    }

    void synthesise(bool fresh)
    {
        for (int r = synth->run(fresh);; r = synth->run(false)) {
            if (r == 0 || r == 2 || r == -1)
                produced += synth->mOutput->mBD.size();
            if (r != 2)
                break;
        }
    }

    void analyse()
    {
        raw->run(true);
        for (int r = analysis->run(true); r == 0 || r == 2 || r == -1; r = analysis->run(false)) {
            synthesise(true);
            if (r != 2)
                break;
        }
    }

    void run(std::vector<float> const& x)
    {
        int const frames = static_cast<int>(x.size() - kWindow) / kHop;
        for (int j = 0; j < frames; ++j) {
            source.mMapTimes[0] = (j - 1) * kHop / kSr;
            source.mMapTimes[1] = source.mTime = source.mRunningTime = j * kHop / kSr;
            source.mHop = source.mHop2 = kHop;
            source.mVuf = -4;
            std::copy_n(x.data() + static_cast<std::size_t>(j) * kHop, kWindow, source.mBD.data());
            analyse();
        }
        source.mEndOfData = true;
        for (int guard = 0; guard < 64 && !analysis->mOutput->mEndOfData; ++guard)
            analyse();
        for (int guard = 0; guard < 64 && !synth->mOutput->mEndOfData; ++guard)
            synthesise(false);
    }

    Globals globals;
    DataFrame source;
    std::unique_ptr<Module> raw;
    std::unique_ptr<Module_Analyseur> analysis;
    std::unique_ptr<Module_Synthese> synth;
    std::size_t produced = 0;
};

double ours(std::vector<float> const& x)
{
    return fastestOf(3, [&] {
        StretchRoad road;
        road.run(x);
        if (road.produced < kStretch * (x.size() - 4 * kWindow))
            std::printf("ours: only %zu samples\n", road.produced);
    });
}

double reference(std::vector<float> const& x) { return offlineStretchSeconds(x, kSr, kStretch, 1.0, 3); }

} // namespace

int main()
{
    std::vector<float> const x = toneWithNoise();
    double const a = ours(x), b = reference(x);
    std::printf("%-12s %10s %10s %16s %16s %18s\n", "stretch", "ours s", "ref s", "ours x realtime",
                "ref x realtime", "ours/ref (<= 1.5)");
    std::printf("%-12.1f %10.3f %10.3f %16.1f %16.1f %18.2f\n", kStretch, a, b, kSeconds / a, kSeconds / b, a / b);
    return 0;
}
