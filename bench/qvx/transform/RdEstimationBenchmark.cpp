// Times the Rd estimator per frame (defaults: grid of 521 candidates, N 2048,
// f0 200 Hz at 44.1 kHz) beside FFTW doing the same 521 inverse and 521
// forward real transforms of the residual's size, and the Viterbi decoding of
// a 200-frame segment. Each figure is the fastest of several repetitions.

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "transform/EstimRdData.h"

namespace {

constexpr int kFftSize = 2048;
constexpr int kBins = kFftSize / 2 + 1;
constexpr float kRate = 44100.0f;
constexpr float kF0 = 200.0f;

// Amplitude and phase of a voiced frame: LF harmonics of Rd 1.2 on three-bin peaks over a low floor.
struct VoicedFrame {
    std::vector<float> amp = std::vector<float>(kBins, 0.001f);
    std::vector<float> phase = std::vector<float>(kBins, 0.0f);
    grelm::Container::GrelmVectorDC<signed char> classes{kBins, 1};

    VoicedFrame()
    {
        qvx_internal::LFGlottModel model;
        float asym, te, ta, epsTa;
        float const alpha = model.getGlottParsFromRd(1.2f, asym, te, ta, epsTa);
        model.setWFreqs(grelm::grelm_indices::Range<int>(0, 60));
        grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>> H;
        model.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, H);
        for (int k = 1; k <= 60; ++k) {
            int const b = static_cast<int>(std::lround(k * kF0 * kFftSize / kRate));
            if (b + 1 >= kBins)
                break;
            float const m = std::hypot(H[k].re, H[k].im);
            amp[b] = m;
            amp[b - 1] = amp[b + 1] = 0.5f * m;
            for (int j = b - 1; j <= b + 1; ++j)
                phase[j] = std::atan2(H[k].im, H[k].re) - 0.37f * k;
        }
    }
    qvx_internal::EstimRdData::Slice ampSlice() { return {amp.data(), kBins, 1}; }
    qvx_internal::EstimRdData::Slice phaseSlice() { return {phase.data(), kBins, 1}; }
};

int gResidualFftSize = 0;

void rdPerFrame(benchmark::State& state)
{
    qvx_internal::EstimRdData estimator(1024);
    estimator.initParams("");
    estimator.setSize(kFftSize);
    VoicedFrame frame;
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            estimator.getRdFromSpectrum(frame.ampSlice(), frame.phaseSlice(), frame.classes, t, 0.005, kRate, kF0));
        t += 0.005;
    }
    gResidualFftSize = 2 * estimator.mResidual.size() - 2;
    state.counters["fft size"] = gResidualFftSize;
}

void fftwSameTransforms(benchmark::State& state)
{
    int const n = gResidualFftSize > 0 ? gResidualFftSize : 64;
    float* x = fftwf_alloc_real(n);
    fftwf_complex* y = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, x, y, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, y, x, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>((i * 7919 % 1000) / 500.0 - 1.0);
    for (auto _ : state) {
        for (int c = 0; c < 521; ++c) {
            fftwf_execute(inverse);
            fftwf_execute(forward);
        }
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(x);
    fftwf_free(y);
}

void decodeSegment(benchmark::State& state)
{
    qvx_internal::EstimRdData estimator(1024);
    estimator.initParams("vit");
    estimator.setSize(kFftSize);
    VoicedFrame frame;
    // One segment's observations, queued again (from the queue's own pool) before each decoding.
    std::vector<qvx_internal::EstimRdData::FloatVector> observations;
    for (int i = 0; i < 200; ++i) {
        estimator.getRdFromSpectrum(frame.ampSlice(), frame.phaseSlice(), frame.classes, 0.005 * i, 0.005, kRate,
                                    kF0 * (1.0f + 0.001f * (i % 7)));
        // Copies share storage; the observation is copied element by element.
        qvx_internal::EstimRdData::FloatVector copy(estimator.mObservations.back().second.size());
        copy = estimator.mObservations.back().second;
        observations.push_back(copy);
    }
    estimator.decodeRdSequence();
    for (auto _ : state) {
        state.PauseTiming();
        for (auto const& o : observations) {
            auto* spare = estimator.mObservations.take_free();
            spare->second = o;
            estimator.mObservations.push_back(*spare);
            estimator.mSteps.push_back(5.0);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(estimator.decodeRdSequence());
    }
}

class RatioReporter : public FastestRunReporter {
public:
    void printRatios() const
    {
        double const ours = time("getRdFromSpectrum");
        double const fftw = time("fftw-521-pairs");
        std::printf("\n%-28s %14s %14s %16s\n", "per frame", "ours ns", "fftw ns", "ratio (goal<=2)");
        if (ours > 0 && fftw > 0)
            std::printf("%-28s %14.0f %14.0f %16.2f\n", "getRdFromSpectrum (521 Rd)", ours, fftw, ours / fftw);
        double const decode = time("decodeRdSequence/200");
        if (decode > 0)
            std::printf("decodeRdSequence, 200 frames: %.0f ns (%.1f us per frame)\n", decode, decode / 200 / 1000);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The estimator first: FFTW runs the residual's transform size it found.
    benchmark::RegisterBenchmark("getRdFromSpectrum", rdPerFrame)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("fftw-521-pairs", fftwSameTransforms)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("decodeRdSequence/200", decodeSegment)->Repetitions(3)->MinTime(0.1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
