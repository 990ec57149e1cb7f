// Times the Rd estimator per frame (defaults: grid of 521 candidates, N 2048,
// f0 200 Hz at 44.1 kHz) beside FFTW doing the same 521 inverse and 521
// forward real transforms of the residual's size, and the Viterbi decoding of
// a 200-frame segment. The estimator builds its minimum-phase map once per
// harmonic count; a second run alternates 200 Hz and 300 Hz frames (64- and
// 32-point residuals) so that every frame builds it anew, beside FFTW at the
// two sizes in turn. Each figure is the fastest of several repetitions.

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

// The residual transform sizes of the two frame kinds, found by the estimator's runs.
int gResidualFftSize[2] = {0, 0};

// Frames at f0 200 Hz, or alternately at 200 Hz and 300 Hz.
void rdPerFrame(benchmark::State& state, bool alternate)
{
    qvx_internal::EstimRdData estimator(1024);
    estimator.initParams("");
    estimator.setSize(kFftSize);
    VoicedFrame frame;
    float const f0s[2] = {kF0, alternate ? 1.5f * kF0 : kF0};
    double t = 0.0;
    int i = 0;
    for (auto _ : state) {
        float const f0 = f0s[i];
        benchmark::DoNotOptimize(
            estimator.getRdFromSpectrum(frame.ampSlice(), frame.phaseSlice(), frame.classes, t, 0.005, kRate, f0));
        gResidualFftSize[i] = 2 * estimator.mHarmSpec.size();
        i = 1 - i;
        t += 0.005;
    }
    state.counters["fft size"] = gResidualFftSize[0];
}

// One FFTW pair of plans on its own buffers.
struct FftwPair {
    explicit FftwPair(int n) : x(fftwf_alloc_real(n)), y(fftwf_alloc_complex(n / 2 + 1))
    {
        forward = fftwf_plan_dft_r2c_1d(n, x, y, FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(n, y, x, FFTW_MEASURE);
        for (int i = 0; i < n; ++i)
            x[i] = static_cast<float>((i * 7919 % 1000) / 500.0 - 1.0);
    }
    ~FftwPair()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(x);
        fftwf_free(y);
    }
    void run521()
    {
        for (int c = 0; c < 521; ++c) {
            fftwf_execute(inverse);
            fftwf_execute(forward);
        }
    }
    float* x;
    fftwf_complex* y;
    fftwf_plan forward, inverse;
};

void fftwSameTransforms(benchmark::State& state, bool alternate)
{
    int const first = gResidualFftSize[0] > 0 ? gResidualFftSize[0] : 64;
    int const second = alternate && gResidualFftSize[1] > 0 ? gResidualFftSize[1] : first;
    FftwPair a(first), b(second);
    int i = 0;
    for (auto _ : state) {
        (i == 0 ? a : b).run521();
        i = 1 - i;
        benchmark::ClobberMemory();
    }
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
    static void row(char const* name, double ours, double fftw)
    {
        if (ours > 0 && fftw > 0)
            std::printf("%-44s %12.0f %12.0f %16.2f\n", name, ours, fftw, ours / fftw);
    }
    void printRatios() const
    {
        std::printf("\n%-44s %12s %12s %16s\n", "per frame", "ours ns", "fftw ns", "ratio (goal<=2)");
        row("getRdFromSpectrum (521 Rd), f0 200 Hz", time("getRdFromSpectrum"), time("fftw-521-pairs"));
        row("getRdFromSpectrum, f0 200/300 Hz in turn", time("getRdFromSpectrum/alternating"),
            time("fftw-521-pairs/alternating"));
        double const decode = time("decodeRdSequence/200");
        if (decode > 0)
            std::printf("decodeRdSequence, 200 frames: %.0f ns (%.1f us per frame)\n", decode, decode / 200 / 1000);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The estimator first: FFTW runs the residual's transform size it found.
    benchmark::RegisterBenchmark("getRdFromSpectrum", rdPerFrame, false)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("fftw-521-pairs", fftwSameTransforms, false)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("getRdFromSpectrum/alternating", rdPerFrame, true)->Repetitions(5)->MinTime(0.1);
    benchmark::RegisterBenchmark("fftw-521-pairs/alternating", fftwSameTransforms, true)
        ->Repetitions(5)
        ->MinTime(0.1);
    benchmark::RegisterBenchmark("decodeRdSequence/200", decodeSegment)->Repetitions(3)->MinTime(0.1);
    return runWithRatioTable<RatioReporter>(argc, argv);
}
