// Times the library's transforms beside FFTW's (planned with FFTW_MEASURE) and prints the
// ratios, ours over FFTW's, as a table after the individual figures: what, our time, FFTW's
// time, ratio. Each figure is the fastest of several repetitions, which keeps the ratios
// steady on a busy machine; pin the run to one core (taskset) for steadier figures still.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fft/libfft.h"

namespace {

const int kSizes[] = {256, 1024, 4096, 65536, 1000, 1536, 4099};

enum class Kind { RealForward, RealInverse, ComplexForward };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::RealForward:
        return "real forward";
    case Kind::RealInverse:
        return "real inverse";
    default:
        return "complex forward";
    }
}

// FFTW's calls of one precision.
template <class T>
struct Fftw;

template <>
struct Fftw<float> {
    using Plan = fftwf_plan;
    static void* alloc(std::size_t values) { return fftwf_malloc(values * sizeof(float)); }
    static void free(void* p) { fftwf_free(p); }
    static Plan plan(Kind kind, int n, float* in, float* out)
    {
        auto* cin = reinterpret_cast<fftwf_complex*>(in);
        auto* cout = reinterpret_cast<fftwf_complex*>(out);
        if (kind == Kind::RealForward)
            return fftwf_plan_dft_r2c_1d(n, in, cout, FFTW_MEASURE);
        if (kind == Kind::RealInverse)
            return fftwf_plan_dft_c2r_1d(n, cin, out, FFTW_MEASURE);
        return fftwf_plan_dft_1d(n, cin, cout, FFTW_FORWARD, FFTW_MEASURE);
    }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct Fftw<double> {
    using Plan = fftw_plan;
    static void* alloc(std::size_t values) { return fftw_malloc(values * sizeof(double)); }
    static void free(void* p) { fftw_free(p); }
    static Plan plan(Kind kind, int n, double* in, double* out)
    {
        auto* cin = reinterpret_cast<fftw_complex*>(in);
        auto* cout = reinterpret_cast<fftw_complex*>(out);
        if (kind == Kind::RealForward)
            return fftw_plan_dft_r2c_1d(n, in, cout, FFTW_MEASURE);
        if (kind == Kind::RealInverse)
            return fftw_plan_dft_c2r_1d(n, cin, out, FFTW_MEASURE);
        return fftw_plan_dft_1d(n, cin, cout, FFTW_FORWARD, FFTW_MEASURE);
    }
    static void execute(Plan p) { fftw_execute(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
};

template <class T>
void fill(T* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<T>((i * 7919 % 1000) / 500.0 - 1.0);
}

// Ours through a one-entry cache (the path of repeated transforms of one size: no lock),
// or through the process-wide tables when `shared`.
template <class T>
void ours(benchmark::State& state, Kind kind, int n, bool shared)
{
    std::vector<T> in(2 * n + 2), out(2 * n + 2);
    fill(in.data(), in.size());
    fft_list_s* cache = shared ? nullptr : lf_create_cache();
    for (auto _ : state) {
        int done;
        if (kind == Kind::RealForward)
            done = libfft::realfft(in.data(), out.data(), n, 1, cache);
        else if (kind == Kind::RealInverse)
            done = libfft::realfft(out.data(), in.data(), n, -1, cache);
        else
            done = libfft::complexfft(in.data(), out.data(), n, 1, cache);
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
    registerAll<float>("float");
    registerAll<double>("double");
    return runWithRatioTable<CollectingReporter>(argc, argv);
}
