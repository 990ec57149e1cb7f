// Times the analysis road per frame (raw FFT module plus the Fft method in
// direct mode, amplitude/frequency with phase locking, hop N/4) beside a
// reference analysis on FFTW (fftwf r2c with FFTW_MEASURE, hypot, atan2 and
// the phase-difference frequency), and the vector-unit conversions beside
// the portable ones. Each figure is the fastest of several repetitions.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"

namespace {

// Times one frame of the analysis chain built in Road: the raw FFT module fills a spectra frame
// from the source frame, then the analysis module reads that frame. Each size is measured with the
// vector path on and off, and beside an FFTW loop doing the amplitude, phase and frequency steps
// by hand. main registers the runs under names of the form "road/N". CollectingReporter finds each
// run by that name to print the ratio table.
int const kSizes[] = {1024, 2048, 4096};

struct Road {
    // The raw module has to be connected to the source first, because its connect call returns the
    // spectra frame that the analysis module is then connected to.
    Road(int n, bool vector) : globals(0, nullptr), source(n, 0x1000, true, DataFrame::Allocator())
    {
        globals.buildWindowSet(0, n, n);
        globals.windowsBuilt[0].markBuilt();
        globals.channels = 1;
        globals.channelAnalyses[0].resize(1);
        globals.vectorPaths[0] = vector;
        ParametresAnalyseur& p = globals.analyseur[0];
        p.fftSize = n;
        p.frameCode = 0x800;
        source.mSampleRate = 48000.0;
        source.mWindowLen = n;
        source.mSilent = false;
        source.mHop2 = n / 4;
        // The signal is two sines plus a repeatable pseudo-noise term. The expression i*7919%1000,
        // divided by 500 and minus 1, always falls in [-1, 1).
        for (int i = 0; i < n; ++i)
            source.mBD[i] = static_cast<float>(0.3 * std::sin(0.05 * i) + 0.2 * std::sin(0.31 * i + 1.0) +
                                               0.01 * ((i * 7919 % 1000) / 500.0 - 1.0));
        raw.reset(new_raw_fft(&globals, 0, 0, p, false));
        DataFrame* spectra = raw->connect(&source);
        analysis.reset(new_fft(&p, &globals, 0, 0));
        analysis->connect(spectra);
    }
    Globals globals;
    DataFrame source;
    std::unique_ptr<Module> raw;
    std::unique_ptr<Module_Analyseur> analysis;
};

void ours(benchmark::State& state, int n, bool vector)
{
    Road road(n, vector);
    // Every iteration analyses the same source frame again, so the time is per frame in steady
    // state.
    for (auto _ : state) {
        road.raw->run(true);
        benchmark::DoNotOptimize(road.analysis->run(true));
        benchmark::ClobberMemory();
    }
}

void fftwReference(benchmark::State& state, int n)
{
    float* x = fftwf_alloc_real(n);
    fftwf_complex* y = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, x, y, FFTW_MEASURE);
    std::vector<float> window(n), input(n), amp(n / 2 + 1), freq(n / 2 + 1), prev(n / 2 + 1, 0.0f);
    for (int i = 0; i < n; ++i) {
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / n));
        input[i] = static_cast<float>(0.3 * std::sin(0.05 * i) + 0.2 * std::sin(0.31 * i + 1.0));
    }
    // Example for n = 1024: hop is 256, and toHz = 48000 / (2π·256) ≈ 29.84. Bin k expects a phase
    // advance of πk/2, so with no deviation freq = k·46.875 Hz, which is k·sr/n.
    float const hop = n / 4.0f, sr = 48000.0f;
    float const toHz = sr / (2.0f * static_cast<float>(M_PI) * hop);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            x[i] = input[i] * window[i];
        fftwf_execute(plan);
        for (int k = 0; k <= n / 2; ++k) {
            amp[k] = std::hypot(y[k][0], y[k][1]);
            float const phase = std::atan2(y[k][1], y[k][0]);
            float const expected = 2.0f * static_cast<float>(M_PI) * k * hop / n;
            // Subtracting the nearest multiple of 2π wraps the deviation into [-π, π]. prev keeps
            // the last phases across iterations.
            float d = phase - prev[k] - expected;
            d -= 2.0f * static_cast<float>(M_PI) * std::nearbyint(d / (2.0f * static_cast<float>(M_PI)));
            freq[k] = (d + expected) * toHz;
            prev[k] = phase;
        }
        benchmark::DoNotOptimize(freq.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(x);
    fftwf_free(y);
}

class CollectingReporter : public FastestRunReporter {
public:
    void printRatios() const
    {
        std::printf("\n%6s %14s %14s %14s %18s %14s\n", "N", "ours ns", "scalar ns", "fftw ref ns",
                    "ours/fftw (<=1.5)", "vector/scalar");
        for (int n : kSizes) {
            std::string const s = std::to_string(n);
            double const vec = time("analysis-vector/" + s);
            double const sca = time("analysis-scalar/" + s);
            double const ref = time("fftw-reference/" + s);
            // A size is skipped when any of its three runs has no time, which covers runs that are
            // filtered out or missing.
            if (vec <= 0 || sca <= 0 || ref <= 0)
                continue;
            std::printf("%6d %14.1f %14.1f %14.1f %18.2f %14.2f\n", n, vec, sca, ref, vec / ref, vec / sca);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (int n : kSizes) {
        std::string const s = std::to_string(n);
        // These names must match the strings that printRatios looks up, or those rows are skipped.
        benchmark::RegisterBenchmark(("analysis-vector/" + s).c_str(), ours, n, true)->Repetitions(5)->MinTime(0.05);
        benchmark::RegisterBenchmark(("analysis-scalar/" + s).c_str(), ours, n, false)->Repetitions(5)->MinTime(0.05);
        benchmark::RegisterBenchmark(("fftw-reference/" + s).c_str(), fftwReference, n)->Repetitions(5)->MinTime(0.05);
    }
    return runWithRatioTable<CollectingReporter>(argc, argv);
}
