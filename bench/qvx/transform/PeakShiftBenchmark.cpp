// Times transposition in the spectrum of 30 s of a tone with noise by +12
// and -7 semitones (window 2048, hop 512: oversampling 4), beside the
// offline stretcher of the reference library with the same pitch scales and
// its default options. Ours is the analysis road up to its peak stage in
// frequency mode (raw FFT, analysis, peak shifting, polar rebuild): the
// synthesis of phase-synchronised frames is not part of the library yet, so
// the figure leaves out the inverse transforms and the overlap-add. Each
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

namespace {

constexpr double kSr = 44100.0;
constexpr double kSeconds = 30.0;
constexpr int kWindow = 2048;
constexpr int kHop = 512;

std::vector<float> toneWithNoise() { return harmonicToneWithNoise(kSr, kSeconds, 12345, 0.02); }

// Samples cut into frames at stretch 1 with one transposition factor, through
// the raw FFT module and the analysis in transposition mode 2.
struct AnalysisRoad {
    AnalysisRoad(double factor) : globals(0, nullptr), source(kWindow, 0x1000, true, DataFrame::Allocator())
    {
        globals.channels = 1;
        globals.buildWindowSet(0, kWindow, kWindow);
        globals.windowsReady[0] = true;
        globals.channelAnalyses[0].resize(1);
        ParametresAnalyseur& p = globals.analyseur[0];
        p.transpositionMode = 2;
        p.fftSize = kWindow;
        p.frameCode = 0x800;
        source.mMapTimes.resize(2);
        source.mSampleRate = kSr;
        source.mWindowLen = kWindow;
        source.mSilent = false;
        source.mTranspMap.resize(2);
        source.mStretch.resize(1, 1.0);
        source.mTranspMap[0] = source.mTranspMap[1] = factor;
        raw.reset(new_raw_fft(&globals, 0, 0, p, false));
        DataFrame* spectra = raw->connect(&source);
        analysis.reset(new_fft(&p, &globals, 0, 0));
        analysis->connect(spectra);
    }

    // Frames of x; the count of analysed frames.
    int run(std::vector<float> const& x)
    {
        int done = 0;
        int const frames = static_cast<int>(x.size()) / kHop;
        for (int j = 0; j < frames; ++j) {
            source.mMapTimes[0] = (j - 1) * kHop / kSr;
            source.mMapTimes[1] = source.mTime = j * kHop / kSr;
            source.mHop = source.mHop2 = kHop;
            for (int i = 0; i < kWindow; ++i) {
                std::size_t const at = static_cast<std::size_t>(j) * kHop + i;
                source.mBD[i] = at < x.size() ? x[at] : 0.0f;
            }
            raw->run(true);
            done += analysis->run(true) == 0;
        }
        return done;
    }

    Globals globals;
    DataFrame source;
    std::unique_ptr<Module> raw;
    std::unique_ptr<Module_Analyseur> analysis;
};

double ours(std::vector<float> const& x, double factor)
{
    return fastestOf(3, [&] {
        AnalysisRoad road(factor);
        if (road.run(x) <= 0)
            std::printf("ours: no frame analysed\n");
    });
}

double reference(std::vector<float> const& x, double factor) { return offlineStretchSeconds(x, kSr, 1.0, factor, 3); }

} // namespace

int main()
{
    std::vector<float> const x = toneWithNoise();
    std::printf("%-10s %12s %12s %14s %14s %18s\n", "semitones", "ours s", "ref s", "ours x realtime",
                "ref x realtime", "ours/ref (<= 1.5)");
    for (int semitones : {12, -7}) {
        double const f = std::pow(2.0, semitones / 12.0);
        double const a = ours(x, f), b = reference(x, f);
        std::printf("%-10d %12.3f %12.3f %14.1f %14.1f %18.2f\n", semitones, a, b, kSeconds / a, kSeconds / b, a / b);
    }
    return 0;
}
