// Times the library's transforms beside FFTW's (planned with FFTW_MEASURE) and prints the
// ratios, ours over FFTW's, as a table after the individual figures: what, our time, FFTW's
// time, ratio. Each figure is the fastest of several repetitions, which keeps the ratios
// steady on a busy machine; pin the run to one core (taskset) for steadier figures still.
//
//   qvx_fft_bench [benchmark options]
//   qvx_fft_bench sweep FIRST LAST [EVERY [WORST]]
//
// The second form times every EVERY-th size from FIRST to LAST instead and prints the
// WORST (default 20) ratios.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"
#include "FftSweep.h"
#include "FftwCalls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The last three have a large prime factor or several small odd ones.
const int kSizes[] = {256, 1024, 4096, 65536, 1000, 1536, 4099, 8191, 2 * 3 * 5 * 7 * 11 * 13};

// Ours through a one-entry cache (the path of repeated transforms of one size: no lock),
// or through the process-wide tables when `shared`.
template <class T>
void ours(benchmark::State& state, Kind kind, int n, bool shared)
{
    std::vector<T> in(2 * n + 2), out(2 * n + 2);
    fill(in.data(), in.size());
    fft_list_s* cache = shared ? nullptr : lf_create_cache();
    for (auto _ : state) {
        int done = ourTransform(kind, in.data(), out.data(), n, cache);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
    lf_free_cache(cache);
}

template <class T>
void fftw(benchmark::State& state, Kind kind, int n)
{
    const std::size_t values = 2 * static_cast<std::size_t>(n) + 2;
    T* in = static_cast<T*>(Fftw<T>::alloc(values));
    T* out = static_cast<T*>(Fftw<T>::alloc(values));
    auto plan = Fftw<T>::plan(kind, n, in, out);
    fill(in, values);
    for (auto _ : state) {
        Fftw<T>::execute(plan);
        benchmark::ClobberMemory();
    }
    Fftw<T>::destroy(plan);
    Fftw<T>::free(in);
    Fftw<T>::free(out);
}

std::string key(const char* precision, Kind kind, int n, const char* who)
{
    return std::string(precision) + "/" + kindName(kind) + "/" + std::to_string(n) + "/" + who;
}

template <class T>
void registerAll(const char* precision)
{
    for (Kind kind : {Kind::RealForward, Kind::RealInverse, Kind::ComplexForward}) {
        for (int n : kSizes) {
            for (auto* b : {benchmark::RegisterBenchmark(key(precision, kind, n, "ours").c_str(), ours<T>, kind, n, false),
                            benchmark::RegisterBenchmark(key(precision, kind, n, "ours-shared").c_str(), ours<T>,
                                                         kind, n, true),
                            benchmark::RegisterBenchmark(key(precision, kind, n, "fftw").c_str(), fftw<T>, kind, n)})
                b->Repetitions(9)->MinTime(0.02);
        }
    }
}

class CollectingReporter : public FastestRunReporter {
public:

    // Our figures through a one-entry cache; those through the process-wide tables are
    // in the lines above the table.
    void printRatios() const
    {
        std::printf("\n%-30s %12s %12s %8s\n", "what", "ours ns", "FFTW ns", "ratio");
        for (const char* precision : {"float", "double"}) {
            for (Kind kind : {Kind::RealForward, Kind::RealInverse, Kind::ComplexForward}) {
                for (int n : kSizes) {
                    const double o = time(key(precision, kind, n, "ours"));
                    const double f = time(key(precision, kind, n, "fftw"));
                    if (o <= 0 || f <= 0)
                        continue;
                    const std::string what = std::string(precision) + " " + kindName(kind) + " " + std::to_string(n);
                    std::printf("%-30s %12.1f %12.1f %8.2f\n", what.c_str(), o, f, o / f);
                }
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "sweep") == 0) {
        const int every = argc >= 5 ? std::atoi(argv[4]) : 1;
        const int worst = argc >= 6 ? std::atoi(argv[5]) : 20;
        return runFftSweep(std::atoi(argv[2]), std::atoi(argv[3]), std::max(every, 1), std::max(worst, 1));
    }
    registerAll<float>("float");
    registerAll<double>("double");
    return runWithRatioTable<CollectingReporter>(argc, argv);
}
