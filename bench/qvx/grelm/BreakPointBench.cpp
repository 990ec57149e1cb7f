// Sequential evaluation of a 10^4-point break-point function (BPF, with its
// cursor) and of a parameter handler (with its remembered index), beside a
// binary search (std::upper_bound) plus interpolation on the same points.
// Ends with a table of ratios, ours over the search; each figure is the
// fastest of several repetitions.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "grelm/BPF.h"
#include "grelm/ParameterHandler.h"

namespace {

constexpr int kPoints = 10000;

// Holds one point set in three forms: double vectors for the search, the BPF and handler read back
// from a file, and float copies for the search that the handler is paired with. ascending and
// descending are the queries.
struct Data {
    std::vector<double> x, y;
    std::vector<double> ascending, descending;
    BPF function;
    ParameterHandler<false> handler;
    ParameterHandler<false>::Local local;
    std::vector<float> xf, yf;

    Data()
    {
        std::string const path = (std::filesystem::temp_directory_path() / "qvx_bpf_bench.txt").string();
        std::FILE* f = std::fopen(path.c_str(), "w");
        for (int i = 0; i < kPoints; ++i) {
            // single-precision points, as the file holds them
            double const t = static_cast<float>(i * 0.01 + (i % 7) * 0.001);
            double const v = static_cast<float>((i * 7919 % 1000) * 0.1);
            x.push_back(t);
            y.push_back(v);
            xf.push_back(static_cast<float>(t));
            yf.push_back(static_cast<float>(v));
            std::fprintf(f, "%.9g %.9g\n", xf.back(), yf.back());
        }
        std::fclose(f);
        // Read as a run reads them: the function's nodes are made one after another.
        function.init(path.c_str());
        handler.mText = path;
        handler.init_nosc_from_local(local, 0, 0.0f);
        // Removed only after both the function and the handler have read it.
        std::filesystem::remove(path);
        for (int i = 0; i < kPoints; ++i)
            ascending.push_back(x.front() - 1.0 + (x.back() - x.front() + 2.0) * i / kPoints);
        descending.assign(ascending.rbegin(), ascending.rend());
    }
};

Data& data()
{
    // Built once, on the first call, which each benchmark makes before its timed loop, so writing
    // and reading the file is never timed.
    static Data d;
    return d;
}

template <class T>
double searched(std::vector<T> const& x, std::vector<T> const& y, double t)
{
    // upper_bound finds the first point past t. A t before the first point, or at or past the
    // last, gets the end value, so t == x.back() returns y.back().
    auto const it = std::upper_bound(x.begin(), x.end(), t);
    if (it == x.begin())
        return y.front();
    if (it == x.end())
        return y.back();
    std::size_t const i = static_cast<std::size_t>(it - x.begin());
    double const x0 = x[i - 1], x1 = x[i];
    // Linear interpolation: with x0 = 1, x1 = 3, y values 10 and 20, and t = 2, the result is (10
    // + 20) / 2 = 15. x1 - x0 is never zero, since the points strictly increase.
    return ((x1 - t) * y[i - 1] + (t - x0) * y[i]) / (x1 - x0);
}

void bpfAscending(benchmark::State& state)
{
    Data& d = data();
    // One iteration is all 10^4 queries, so the times reported are per 10^4 queries.
    for (auto _ : state)
        for (double t : d.ascending)
            benchmark::DoNotOptimize(d.function(t, true));
}

void bpfDescending(benchmark::State& state)
{
    Data& d = data();
    // The same queries in reverse, so each query steps backward from the previous one.
    for (auto _ : state)
        for (double t : d.descending)
            benchmark::DoNotOptimize(d.function(t, true));
}

void handlerAscending(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state)
        for (double t : d.ascending)
            benchmark::DoNotOptimize(d.handler(t, d.local));
}

void searchAscending(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state)
        for (double t : d.ascending)
            benchmark::DoNotOptimize(searched(d.x, d.y, t));
}

void searchDescending(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state)
        for (double t : d.descending)
            benchmark::DoNotOptimize(searched(d.x, d.y, t));
}

void searchFloatAscending(benchmark::State& state)
{
    Data& d = data();
    // Float points, because the handler is compared with this search rather than the double one.
    for (auto _ : state)
        for (double t : d.ascending)
            benchmark::DoNotOptimize(searched(d.xf, d.yf, t));
}

// The comparisons of the table: (ours, the search), named as registered.
struct Pair {
    char const* what;
    char const* ours;
    char const* search;
};
// The second and third names must match registered names, since the table looks up their times by
// them.
Pair const kPairs[] = {
    {"BPF ascending", "bpf_ascending", "upper_bound_ascending"},
    {"BPF descending", "bpf_descending", "upper_bound_descending"},
    {"ParameterHandler ascending", "handler_ascending", "upper_bound_float_ascending"},
};

class FastestReporter : public FastestRunReporter {
public:

    void table() const
    {
        std::printf("\n%-28s %14s %14s %8s\n", "10^4 queries on 10^4 points", "ours ns", "upper_bound ns", "ratio");
        for (Pair const& p : kPairs) {
            double const ours = time(p.ours);
            double const search = time(p.search);
            // A ratio below 1 means ours is faster than the search.
            std::printf("%-28s %14.0f %14.0f %8.2f\n", p.what, ours, search, ours / search);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    using Function = void (*)(benchmark::State&);
    struct Named {
        char const* name;
        Function fn;
    } const all[] = {{"bpf_ascending", bpfAscending},
                     {"bpf_descending", bpfDescending},
                     {"handler_ascending", handlerAscending},
                     {"upper_bound_ascending", searchAscending},
                     {"upper_bound_descending", searchDescending},
                     {"upper_bound_float_ascending", searchFloatAscending}};
    for (Named const& b : all)
        benchmark::RegisterBenchmark(b.name, b.fn)->Repetitions(5)->MinTime(0.05);
    // Initialize reads the benchmark flags after registration, so a filter can leave out some of
    // the registered benchmarks.
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after all runs, once the reporter holds every time.
    reporter.table();
    benchmark::Shutdown();
    return 0;
}
