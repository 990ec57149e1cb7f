// Times the true-envelope estimator per frame (order 44, mode 513) on a vowel
// and on a noise frame beside one FFTW r2c + c2r pair of the frame's size
// (FFTW_MEASURE), and prints the cost of a frame in FFTW pairs with the
// iterations it took. Each figure is the fastest of several repetitions.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <string>

#include "TrueEnvTestSpectra.h"
#include "envelope/TrueEnvData.h"

namespace {

// Times the true-envelope estimator on a vowel and a noise spectrum at each size in kSizes, beside
// one FFTW real forward and inverse pair of that size, all registered with Google Benchmark. Each
// estimator run stores its final iteration count both as a benchmark counter and in gIterations
// under "kind/N". After the runs, CollectingReporter looks up each fastest time by benchmark name
// and prints ours over the pair for each frame and size.
int const kSizes[] = {1024, 2048};
char const* const kFrames[] = {"vowel", "noise"};

// Any kind other than "vowel" gets the noise frame.
grelm::Container::GrelmVectorDC<float> frame(std::string const& kind, int n)
{
    return kind == "vowel" ? true_env_test::vowelSpectrum(n, 150.0, n) : true_env_test::noiseSpectrum(n, 11);
}

// Keyed like "noise/1024"; printRatios reads it with at(), and a row reaches that read only if its
// benchmark ran and stored an entry.
std::map<std::string, int> gIterations;

void trueEnvelope(benchmark::State& state, std::string kind, int n)
{
    grelm::sig_proc::TrueEnvData<float> e;
    true_env_test::configure(e, 513, n);
    auto const in = frame(kind, n);
    grelm::Container::GrelmVector<float> out;
    // One cache per benchmark run, kept across its iterations and freed after the loop.
    fft_list_s* cache = lf_create_cache();
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.getTrueEnvL(in, out, 2.0, 44, cache));
        benchmark::ClobberMemory();
    }
    state.counters["iterations"] = e.mLastIterations;
    gIterations[kind + "/" + std::to_string(n)] = e.mLastIterations;
    lf_free_cache(cache);
}

void fftwPair(benchmark::State& state, int n)
{
    float* x = fftwf_alloc_real(n);
    fftwf_complex* y = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, x, y, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, y, x, FFTW_MEASURE);
    // Filled after planning, since FFTW_MEASURE planning overwrites the arrays it is given.
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>((i * 7919 % 1000) / 500.0 - 1.0);
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(x);
    fftwf_free(y);
}

class CollectingReporter : public FastestRunReporter {
public:
    void printRatios() const
    {
        std::printf("\n%-6s %6s %12s %12s %11s %16s\n", "frame", "N", "ours ns", "fftw pair ns", "iterations",
                    "ratio (goal<=10)");
        for (int n : kSizes) {
            // One pair time per size is the divisor for both frame kinds.
            double const pair = time("fftw-pair/" + std::to_string(n));
            for (char const* kind : kFrames) {
                std::string const name = std::string(kind) + "/" + std::to_string(n);
                double const ours = time("getTrueEnvL/" + name);
                // A name with no figure, for example one left out by a benchmark filter, gives no
                // row.
                if (ours <= 0 || pair <= 0)
                    continue;
                std::printf("%-6s %6d %12.1f %12.1f %11d %16.2f\n", kind, n, ours, pair, gIterations.at(name),
                            ours / pair);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (int n : kSizes) {
        for (char const* kind : kFrames)
            benchmark::RegisterBenchmark(("getTrueEnvL/" + std::string(kind) + "/" + std::to_string(n)).c_str(),
                                         trueEnvelope, std::string(kind), n)
                ->Repetitions(5)
                ->MinTime(0.05);
        benchmark::RegisterBenchmark(("fftw-pair/" + std::to_string(n)).c_str(), fftwPair, n)
            ->Repetitions(5)
            ->MinTime(0.05);
    }
    return runWithRatioTable<CollectingReporter>(argc, argv);
}
