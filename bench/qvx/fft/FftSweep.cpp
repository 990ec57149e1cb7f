#include "FftSweep.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "FftwCalls.h"

namespace {

struct Ratio {
    const char* precision;
    Kind kind;
    int n;
    double ours, fftw;
    double value() const { return ours / fftw; }
};

// Seconds per call of f: the fastest of `rounds` batches, each of as many calls as make
// it last about 50 µs (so that the clock's resolution does not matter).
template <class F>
double perCall(F&& f, int calls, int rounds)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int c = 0; c < calls; ++c)
            f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls);
    }
    return best;
}

template <class F>
int callsFor(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return std::clamp(static_cast<int>(50e-6 / std::max(once, 1e-9)), 1, 10000);
}

// Ours and FFTW's time of one transform, in turns so that both see the same load.
template <class T>
Ratio measure(const char* precision, Kind kind, int n, int rounds)
{
    const std::size_t values = 2 * static_cast<std::size_t>(n) + 2;
    T* in = static_cast<T*>(Fftw<T>::alloc(values));
    T* out = static_cast<T*>(Fftw<T>::alloc(values));
    fill(in, values);
    fill(out, values);
    auto plan = Fftw<T>::plan(kind, n, in, out);
    fill(in, values);
    fill(out, values);
    fft_list_s* cache = lf_create_cache();
    ourTransform(kind, in, out, n, cache);
    auto ours = [&] { ourTransform(kind, in, out, n, cache); };
    auto theirs = [&] { Fftw<T>::execute(plan); };
    const int oursCalls = callsFor(ours), theirCalls = callsFor(theirs);
    Ratio r{precision, kind, n, 1e30, 1e30};
    for (int turn = 0; turn < rounds; ++turn) {
        r.ours = std::min(r.ours, perCall(ours, oursCalls, 1));
        r.fftw = std::min(r.fftw, perCall(theirs, theirCalls, 1));
        // FFTW's real inverse overwrites its input; fresh values keep it from drifting.
        fill(in, values);
        fill(out, values);
    }
    lf_free_cache(cache);
    Fftw<T>::destroy(plan);
    Fftw<T>::free(in);
    Fftw<T>::free(out);
    return r;
}

constexpr Kind kKinds[] = {Kind::RealForward, Kind::RealInverse, Kind::ComplexForward, Kind::ComplexInverse};

Ratio again(const Ratio& r, int rounds)
{
    if (std::string(r.precision) == "float")
        return measure<float>(r.precision, r.kind, r.n, rounds);
    return measure<double>(r.precision, r.kind, r.n, rounds);
}

void print(const Ratio& r)
{
    std::printf("%-7s %-16s %6d %12.1f %12.1f %8.2f\n", r.precision, kindName(r.kind), r.n, r.ours * 1e9,
                r.fftw * 1e9, r.value());
}

} // namespace

int runFftSweep(int first, int last, int every, int worst)
{
    std::vector<Ratio> ratios;
    for (int n = first; n <= last; n += every) {
        for (Kind kind : kKinds) {
            ratios.push_back(measure<float>("float", kind, n, 3));
            ratios.push_back(measure<double>("double", kind, n, 3));
        }
    }
    auto byRatio = [](const Ratio& a, const Ratio& b) { return a.value() > b.value(); };
    std::sort(ratios.begin(), ratios.end(), byRatio);
    // A ratio that a burst of load inflated falls back when measured again.
    const std::size_t checked = std::min(ratios.size(), static_cast<std::size_t>(4 * worst));
    for (std::size_t i = 0; i < checked; ++i)
        ratios[i] = again(ratios[i], 15);
    std::sort(ratios.begin(), ratios.begin() + checked, byRatio);
    std::printf("sizes %d to %d every %d: %zu transforms\n", first, last, every, ratios.size());
    std::printf("\n%-7s %-16s %6s %12s %12s %8s\n", "", "what", "size", "ours ns", "FFTW ns", "ratio");
    for (std::size_t i = 0; i < std::min(checked, static_cast<std::size_t>(worst)); ++i)
        print(ratios[i]);
    return 0;
}
