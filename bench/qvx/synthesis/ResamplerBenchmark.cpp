// Times the temporal resampler on 60 s of a mono signal beside the sinc
// converters of libsamplerate (fastest and medium quality) and libsoxr
// (medium quality), for four ratios of output to input samples: 2^(7/12)
// and 2 (read slower), 2^(-7/12) (read faster) and 44100/48000 (a fixed
// rate change). Ours follows a time map (a constant transposition, or a rate
// change without it) at 50 and 70 dB stop-band attenuation; a glide that
// doubles the reading speed over the minute compares it with libsoxr's
// variable-rate mode and libsamplerate's changing ratio. Each figure is the
// fastest of three whole runs, in ns per input sample; the alias floor is
// the level of the image that a tone past the output band leaves, where a
// ratio narrows the band. Then one synthesis step (decoding a complex
// spectrum, the inverse FFT, the window and the overlap-add of a hop) beside
// FFTW's inverse real transform of the same size, in 25 alternating runs of
// 1000 steps each, the fastest of each side counting. With the argument
// "step" (and optionally a size, 1024 or 4096), only the synthesis step runs.

#include <fftw3.h>
#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FastestOf.h"
#include "ToneFit.h"
#include "analysis/Module_Resampler.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kFrame = 1024;

std::vector<float> noiseAndTones(int n, double sr)
{
    std::vector<float> x(n);
    unsigned state = 4711;
    for (int i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        x[i] = static_cast<float>(0.3 * std::sin(2 * kPi * 440 * i / sr) + 0.1 * ((state >> 8) / double(1 << 24) - 0.5));
    }
    return x;
}

std::vector<float> tone(int n, double f, double sr)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(2 * kPi * f * i / sr));
    return x;
}

// Level in dB (re amplitude 1) of a tone of frequency f in the middle half of y.
double toneLevel(std::vector<float> const& y, double f, double sr)
{
    auto const fit = qvx_test::fitTone(y, static_cast<int>(y.size() / 4), static_cast<int>(3 * y.size() / 4), f, sr);
    return 20 * std::log10(std::max(fit.amplitude, 1e-12));
}

// speed(t): input samples read per output sample at input position t.
using Speed = std::function<double(double)>;

struct Job {
    double inRate, outRate;
    // Input samples per output sample, by input position (1 for a plain rate change).
    Speed speed;
    bool transposition;
};

std::vector<float> runOurs(std::vector<float> const& x, Job const& job, float A)
{
    Globals g(0, nullptr);
    g.channels = 1;
    double const d0 = job.speed(0), d1 = job.speed(static_cast<double>(x.size()));
    g.breakPointDesc.initBP(BP_TRANSPOSITION, 1200 * std::log2(std::max(d0, d1)));
    g.breakPointDesc.initBP(BP_TRANSPOSITION_NC, 0.0);
    Module_Resampler m(&g, 0);
    m.init(job.transposition ? 0.0 : job.outRate, job.transposition, A, static_cast<float>(1200 * std::log2(std::min(d0, d1))), 0);
    std::unique_ptr<DataFrame> in(new_connexion(kFrame, 0x1000, false, DataFrame::Allocator{}));
    in->mSampleRate = job.inRate;
    m.connect(in.get());
    std::vector<float> y;
    y.reserve(static_cast<std::size_t>(x.size() * 2.2 + 10000));
    auto collect = [&] {
        DataFrame const& out = *m.mOutput;
        y.insert(y.end(), out.mBD.begin(), out.mBD.end());
    };
    in->mMapTimes.resize(2);
    in->mTranspMap.resize(2);
    in->mStretch.resize(1);
    in->mStretch[0] = 1.0;
    int const frames = static_cast<int>(x.size()) / kFrame;
    for (int j = 0; j < frames; ++j) {
        std::copy(x.begin() + j * kFrame, x.begin() + (j + 1) * kFrame, in->mBD.begin());
        in->mMapTimes[0] = j * kFrame / job.inRate;
        in->mMapTimes[1] = in->mRunningTime = (j + 1) * kFrame / job.inRate;
        in->mTranspMap[0] = job.speed(j * kFrame);
        in->mTranspMap[1] = job.speed((j + 1) * kFrame);
        m.run(true);
        collect();
    }
    in->resize(0, false);
    in->mEndOfData = true;
    for (int guard = 0; guard < 100 && m.run(true) != -1; ++guard)
        collect();
    return y;
}

std::vector<float> runSrc(std::vector<float> const& x, Job const& job, int converter)
{
    int error = 0;
    SRC_STATE* s = src_new(converter, 1, &error);
    std::vector<float> y(static_cast<std::size_t>(x.size() * 2.2 + 10000));
    SRC_DATA d{};
    std::size_t in = 0, out = 0;
    while (in < x.size()) {
        std::size_t const n = std::min<std::size_t>(kFrame, x.size() - in);
        d.data_in = x.data() + in;
        d.input_frames = static_cast<long>(n);
        d.data_out = y.data() + out;
        d.output_frames = static_cast<long>(y.size() - out);
        d.end_of_input = in + n >= x.size();
        d.src_ratio = job.transposition ? 1.0 / job.speed(static_cast<double>(in)) : job.outRate / job.inRate;
        src_process(s, &d);
        in += static_cast<std::size_t>(d.input_frames_used);
        out += static_cast<std::size_t>(d.output_frames_gen);
        if (d.input_frames_used == 0 && d.output_frames_gen == 0)
            break;
    }
    src_delete(s);
    y.resize(out);
    return y;
}

std::vector<float> runSoxr(std::vector<float> const& x, Job const& job)
{
    std::vector<float> y(static_cast<std::size_t>(x.size() * 2.2 + 10000));
    // A changing speed takes the variable-rate mode; a constant one is a plain ratio.
    bool const glide = job.speed(0) != job.speed(static_cast<double>(x.size()));
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_MQ, glide ? SOXR_VR : 0);
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_error_t error = nullptr;
    double const inRate = glide ? 2.0 : job.transposition ? job.speed(0) : job.inRate;
    double const outRate = glide ? 1.0 : job.transposition ? 1.0 : job.outRate;
    soxr_t s = soxr_create(inRate, outRate, 1, &error, &io, &q, nullptr);
    std::size_t in = 0, out = 0;
    if (glide)
        soxr_set_io_ratio(s, job.speed(0), 0);
    while (in < x.size()) {
        std::size_t const n = std::min<std::size_t>(kFrame, x.size() - in);
        if (glide)
            soxr_set_io_ratio(s, job.speed(static_cast<double>(in)), n);
        std::size_t used = 0, done = 0;
        soxr_process(s, x.data() + in, n, &used, y.data() + out, y.size() - out, &done);
        in += used;
        out += done;
    }
    std::size_t done = 0;
    do {
        soxr_process(s, nullptr, 0, nullptr, y.data() + out, y.size() - out, &done);
        out += done;
    } while (done > 0);
    soxr_delete(s);
    y.resize(out);
    return y;
}

struct Method {
    char const* name;
    std::function<std::vector<float>(std::vector<float> const&, Job const&)> run;
};

// One synthesis step per hop of complex spectra at stretch 1, beside FFTW's c2r of the size.
void synthesisStep(int N)
{
    Globals g(0, nullptr);
    g.channels = 1;
    g.osControl.synSkip = 10.0;
    g.buildWindowSet(0, N, N);
    g.windowsBuilt[0].markBuilt();
    Module_Synthese m(&g, 0);
    std::unique_ptr<DataFrame> in(new_connexion(N + 2, 0x100, true, DataFrame::Allocator{}));
    in->mSampleRate = 44100;
    m.connect(in.get());
    int const hop = N / 4;
    unsigned state = 99;
    for (float& v : in->mBD) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>((state >> 8) / double(1 << 24) - 0.5);
    }
    in->mWindowSize = N;
    in->mHop = in->mHop2 = hop;
    in->mMapTimes.resize(2);
    in->mTranspMap.resize(2);
    in->mTranspMap[0] = in->mTranspMap[1] = 1.0;
    in->mStretch.resize(1);
    in->mStretch[0] = 1.0;
    int const frames = 1000;
    auto feed = [&](int j) {
        in->mMapTimes[0] = (j - 1) * hop / 44100.0;
        in->mMapTimes[1] = in->mRunningTime = j * hop / 44100.0;
        for (int r = m.run(true); r == 2; r = m.run(false)) {
        }
    };
    std::vector<float> data(N + 2), out(N);
    fftwf_plan plan = fftwf_plan_dft_c2r_1d(N, reinterpret_cast<fftwf_complex*>(data.data()), out.data(), FFTW_MEASURE);
    // Short runs of each in turn, so that both meet the same load; the fastest of each counts.
    int j = 0;
    double ours = 1e30, ref = 1e30;
    for (int round = 0; round < 25; ++round) {
        ours = std::min(ours, fastestOf(1, [&] {
                            for (int k = 0; k < frames; ++k)
                                feed(j++);
                        }));
        ref = std::min(ref, fastestOf(1, [&] {
                           for (int k = 0; k < frames; ++k)
                               fftwf_execute(plan);
                       }));
    }
    fftwf_destroy_plan(plan);
    std::printf("%-8d %16.0f %16.0f %18.2f\n", N, ours / frames * 1e9, ref / frames * 1e9, ours / ref);
}

void synthesisSteps(int onlyN = 0)
{
    std::printf("%-8s %16s %16s %18s\n", "N", "synthesis ns", "fftw c2r ns", "ratio (goal <= 2)");
    for (int N : {1024, 4096})
        if (onlyN == 0 || N == onlyN)
            synthesisStep(N);
}

} // namespace

int main(int argc, char** argv)
{
    set_quiet();
    if (argc > 1 && std::string(argv[1]) == "step") {
        synthesisSteps(argc > 2 ? std::atoi(argv[2]) : 0);
        return 0;
    }
    double const sr = 44100;
    int const n = static_cast<int>(60 * sr);
    std::vector<float> const x = noiseAndTones(n, sr);
    struct Ratio {
        char const* name;
        Job job;
    } const ratios[] = {
        {"2^(7/12)", {sr, sr, [](double) { return std::pow(2.0, -7.0 / 12); }, true}},
        {"2", {sr, sr, [](double) { return 0.5; }, true}},
        {"2^(-7/12)", {sr, sr, [](double) { return std::pow(2.0, 7.0 / 12); }, true}},
        {"44100/48000", {48000, 44100, [](double) { return 1.0; }, false}},
        {"glide 1 to 2", {sr, sr, [n](double t) { return 1.0 + t / n; }, true}},
    };
    Method const methods[] = {
        {"SRC_SINC_FASTEST", [](auto const& v, Job const& j) { return runSrc(v, j, SRC_SINC_FASTEST); }},
        {"SRC_SINC_MEDIUM", [](auto const& v, Job const& j) { return runSrc(v, j, SRC_SINC_MEDIUM_QUALITY); }},
        {"soxr MQ", [](auto const& v, Job const& j) { return runSoxr(v, j); }},
        {"ours A50", [](auto const& v, Job const& j) { return runOurs(v, j, 50); }},
        {"ours A70", [](auto const& v, Job const& j) { return runOurs(v, j, 70); }},
    };
    std::printf("%-14s %-18s %12s %22s %16s\n", "ratio", "converter", "ns/sample", "ratio to SINC_FASTEST",
                "alias floor dB");
    for (Ratio const& r : ratios) {
        double fastestSrc = 0;
        for (Method const& m : methods) {
            double const seconds = fastestOf(3, [&] { m.run(x, r.job); });
            double const ns = seconds / n * 1e9;
            if (std::string(m.name) == "SRC_SINC_FASTEST")
                fastestSrc = ns;
            // A tone in the part of the input band that the output cannot hold: its image is the alias.
            double const inBand = r.job.inRate / 2;
            double const outBand = r.job.transposition ? r.job.inRate / 2 / r.job.speed(n) : r.job.outRate / 2;
            std::string floor = "-";
            if (outBand < inBand) {
                double const f = (outBand + inBand) / 2;
                Job fixed = r.job;
                double const speed = r.job.speed(n);
                fixed.speed = [speed](double) { return speed; };
                std::vector<float> const y = m.run(tone(n / 6, f, r.job.inRate), fixed);
                double const outRate = r.job.transposition ? r.job.inRate : r.job.outRate;
                double const image = std::fabs((r.job.transposition ? f * speed : f) - outRate);
                char text[32];
                std::snprintf(text, sizeof text, "%.1f", toneLevel(y, image, outRate));
                floor = text;
            }
            std::printf("%-14s %-18s %12.2f %22s %16s\n", r.name, m.name, ns,
                        fastestSrc > 0 ? std::to_string(ns / fastestSrc).substr(0, 5).c_str() : "(first)", floor.c_str());
        }
    }
    std::printf("\n");
    synthesisSteps();
    return 0;
}
