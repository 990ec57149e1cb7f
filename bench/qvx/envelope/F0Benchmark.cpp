// Times the F0 estimator per frame (f0_sur_un_spectre on the magnitude
// spectrum of a Hann-windowed 2048-point frame at 44.1 kHz, "fm150,fM400")
// on the histogram route and in score and DIP modes, beside aubio's "yinfft"
// pitch on the same 2048-point frames (hop 2048, so that every call sees a
// whole new frame). The estimator is given the spectrum (copied, since it
// rescales it in place); aubio is given the samples and makes its own
// spectrum, as it must. The frames hold a 10-harmonic tone (amplitudes 1/h)
// gliding from 200 to 240 Hz over 16 frames. Each figure is the fastest of
// several repetitions.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"
#include <aubio/aubio.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "F0TestSpectra.h"

namespace {

using namespace f0_test;

constexpr int kFrames = 16;

struct Frames {
    std::vector<std::vector<float>> samples;
    std::vector<std::vector<VelmoraF0::struct_fft>> spectra;

    Frames()
    {
        double phase[11] = {};
        for (int f = 0; f < kFrames; ++f) {
            double const f0 = 200.0 + 40.0 * f / (kFrames - 1);
            std::vector<float> x(kFft);
            for (int n = 0; n < kFft; ++n) {
                double v = 0.0;
                for (int h = 1; h <= 10; ++h) {
                    phase[h] += 2.0 * std::numbers::pi * h * f0 / kRate;
                    v += std::sin(phase[h]) / h;
                }
                x[static_cast<std::size_t>(n)] = static_cast<float>(0.3 * v);
            }
            // The magnitude spectrum of the Hann-windowed frame, by a plain DFT.
            std::vector<VelmoraF0::struct_fft> X(kBins);
            for (int k = 0; k < kBins; ++k) {
                double re = 0.0, im = 0.0;
                for (int n = 0; n < kFft; ++n) {
                    double const w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kFft);
                    double const a = -2.0 * std::numbers::pi * k * n / kFft;
                    re += w * x[static_cast<std::size_t>(n)] * std::cos(a);
                    im += w * x[static_cast<std::size_t>(n)] * std::sin(a);
                }
                X[static_cast<std::size_t>(k)] = {static_cast<float>(std::hypot(re, im) / (kFft / 2)), 0.0f};
            }
            samples.push_back(std::move(x));
            spectra.push_back(std::move(X));
        }
    }
};

Frames const& frames()
{
    static Frames const instance;
    return instance;
}

void ours(benchmark::State& state, Route route)
{
    auto f0 = estimator(route);
    Frames const& in = frames();
    std::vector<VelmoraF0::struct_fft> X(kBins);
    VelmoraF0::ResultRow res[3], res2[3];
    int i = 0;
    for (auto _ : state) {
        X = in.spectra[static_cast<std::size_t>(i)];
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        benchmark::DoNotOptimize(res[0][0].f0);
        i = (i + 1) % kFrames;
    }
}

void aubioYinFft(benchmark::State& state)
{
    aubio_pitch_t* pitch = new_aubio_pitch("yinfft", kFft, kFft, static_cast<uint_t>(kRate));
    aubio_pitch_set_unit(pitch, "Hz");
    fvec_t* frame = new_fvec(kFft);
    fvec_t* out = new_fvec(1);
    Frames const& in = frames();
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < kFft; ++n)
            frame->data[n] = in.samples[static_cast<std::size_t>(i)][static_cast<std::size_t>(n)];
        aubio_pitch_do(pitch, frame, out);
        benchmark::DoNotOptimize(out->data[0]);
        i = (i + 1) % kFrames;
    }
    del_fvec(out);
    del_fvec(frame);
    del_aubio_pitch(pitch);
}

class RatioReporter : public FastestRunReporter {
public:
    void printRatios() const
    {
        double const peer = time("aubio-yinfft");
        std::printf("\n%-40s %12s %12s %10s %6s\n", "per 2048-point frame", "ours ns", "aubio ns", "ratio", "goal");
        struct Row {
            char const* name;
            char const* label;
            char const* goal;
        } const rows[] = {
            {"f0_sur_un_spectre/histogram", "f0_sur_un_spectre, histogram route", "<=1"},
            {"f0_sur_un_spectre/score", "f0_sur_un_spectre, score mode", "<=2"},
            {"f0_sur_un_spectre/dip", "f0_sur_un_spectre, DIP mode", "-"},
        };
        for (Row const& r : rows) {
            double const t = time(r.name);
            if (t > 0 && peer > 0)
                std::printf("%-40s %12.0f %12.0f %10.2f %6s\n", r.label, t, peer, t / peer, r.goal);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    frames();
    benchmark::RegisterBenchmark("f0_sur_un_spectre/histogram", ours, Route::histogram)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("f0_sur_un_spectre/score", ours, Route::score)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("f0_sur_un_spectre/dip", ours, Route::dip)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("aubio-yinfft", aubioYinFft)->Repetitions(5)->MinTime(0.1);
    return runWithRatioTable<RatioReporter>(argc, argv);
}
