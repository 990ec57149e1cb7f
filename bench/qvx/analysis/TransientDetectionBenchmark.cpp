// Times the analysis of 10 s of a two-channel signal (tones with clicks and
// noise bursts; window 2048, hop 256) with transient detection and
// preservation on beside the same analysis with it off, both driven as the
// run's patch drives two channels. As a yardstick from the same run it
// prints the reference library's cost of crisp transients over smooth ones
// (its offline stretcher at ratio 1, stereo). Each figure is the fastest of
// several whole runs.

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "FastestOf.h"
#include "analysis/AnaFrame.h"
#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"

namespace {

constexpr double kSr = 44100.0;
constexpr double kSeconds = 10.0;
constexpr int kWindow = 2048;
constexpr int kHop = 256;

std::vector<float> channel(double tone, double clickEvery, unsigned seed)
{
    int const n = static_cast<int>(kSeconds * kSr);
    std::vector<float> x(n);
    unsigned state = seed;
    for (int i = 0; i < n; ++i) {
        double const t = i / kSr;
        double s = 0.2 * std::sin(2 * M_PI * tone * t) + 0.1 * std::sin(2 * M_PI * 2.5 * tone * t);
        double const since = std::fmod(t, clickEvery);
        state = state * 1664525u + 1013904223u;
        if (since < 0.004)
            s += 0.6 * ((state >> 8) / double(1 << 24) - 0.5) * (1 - since / 0.004);
        x[i] = static_cast<float>(s);
    }
    return x;
}

struct TwoChannelAnalysis {
    explicit TwoChannelAnalysis(bool transients) : globals(0, nullptr)
    {
        globals.channels = 2;
        globals.buildWindowSet(0, kWindow, kWindow);
        globals.windowsBuilt[0].markBuilt();
        globals.channelAnalyses[0].resize(2);
        ParametresAnalyseur& p = globals.analyseur[0];
        p.fftSize = kWindow;
        p.frameCode = 0x800;
        p.transientPreserve = transients ? 1 : 0;
        for (int c = 0; c < 2; ++c) {
            sources[c] = std::make_unique<DataFrame>(kWindow, 0x1000, true, DataFrame::Allocator());
            sources[c]->mSampleRate = kSr;
            sources[c]->mWindowLen = kWindow;
            raw[c].reset(new_raw_fft(&globals, c, 0, p, false));
            DataFrame* spectra = raw[c]->connect(sources[c].get());
            analysis[c].reset(new_fft(&p, &globals, c, 0));
            analysis[c]->connect(spectra);
        }
    }

    // The frames given out; with a hash, every given frame's values enter it.
    int run(std::vector<float> const (&x)[2], std::uint64_t* hash = nullptr)
    {
        int out = 0;
        int const frames = static_cast<int>((x[0].size() - kWindow) / kHop);
        for (int j = 0; j < frames; ++j) {
            for (int c = 0; c < 2; ++c) {
                DataFrame& s = *sources[c];
                s.mTime = s.mRunningTime = (j * kHop + (kWindow - 1) / 2.0) / kSr;
                s.mHop = s.mHop2 = kHop;
                for (int i = 0; i < kWindow; ++i)
                    s.mBD[i] = x[c][static_cast<std::size_t>(j) * kHop + i];
                raw[c]->run(true);
                // 4: waits for the other channel; 2: a further frame is ready.
                for (int status = analysis[c]->run(true);; status = analysis[c]->run(false)) {
                    bool const given = status == 0 || status == 2;
                    out += given;
                    if (given && hash)
                        hashFrame(*analysis[c]->mOutput, *hash);
                    if (status != 2 && status != 4)
                        break;
                }
            }
        }
        return out;
    }

    template <class V>
    static void hashValues(V const& v, std::uint64_t& h)
    {
        auto const* bytes = reinterpret_cast<unsigned char const*>(v.data());
        for (std::size_t i = 0; i < sizeof(*v.data()) * static_cast<std::size_t>(v.size()); ++i)
            h = (h ^ bytes[i]) * 1099511628211u;
    }

    // FNV-1a over the frame's time, spectrum, frequencies, classes, lock
    // offsets, channel pairing and transient bins and record.
    static void hashFrame(DataFrame const& f, std::uint64_t& h)
    {
        auto const& a = static_cast<AnaFrame const&>(f);
        std::vector<double> const head = {a.mRunningTime, a.mHop, static_cast<double>(a.mInfoKind)};
        hashValues(head, h);
        hashValues(a.mBD, h);
        hashValues(a.mFreq, h);
        hashValues(a.mBinClass, h);
        hashValues(a.mSyncOffset, h);
        hashValues(a.mChanSync, h);
        hashValues(a.mTransBins, h);
        hashValues(a.mInfoValues, h);
    }

    Globals globals;
    std::unique_ptr<DataFrame> sources[2];
    std::unique_ptr<Module> raw[2];
    std::unique_ptr<Module_Analyseur> analysis[2];
};

struct OursTimed {
    double seconds[2] = {1e30, 1e30}; // off, on
    int frames[2] = {0, 0};
};

// The fastest of seven runs each, on and off taking turns so that both see
// the same load. A run's set-up (connecting the modules, which sizes their
// queues) stays outside the clock: the goal is frames per second.
OursTimed ours(std::vector<float> const (&x)[2])
{
    OursTimed t;
    for (int r = 0; r < 7; ++r)
        for (int transients : {1, 0}) {
            TwoChannelAnalysis a(transients != 0);
            double const s = fastestOf(1, [&] { t.frames[transients] = a.run(x); });
            t.seconds[transients] = std::min(t.seconds[transients], s);
        }
    return t;
}

std::uint64_t outputHash(std::vector<float> const (&x)[2], bool transients)
{
    std::uint64_t h = 14695981039346656037u;
    TwoChannelAnalysis a(transients);
    a.run(x, &h);
    return h;
}

double reference(std::vector<float> const (&x)[2], RubberBand::RubberBandStretcher::Options transients)
{
    return fastestOf(3, [&] {
        RubberBand::RubberBandStretcher s(static_cast<size_t>(kSr), 2,
                                          RubberBand::RubberBandStretcher::OptionProcessOffline | transients, 1.0, 1.0);
        float const* in[2] = {x[0].data(), x[1].data()};
        s.setExpectedInputDuration(x[0].size());
        s.study(in, x[0].size(), true);
        s.process(in, x[0].size(), true);
        std::vector<float> y[2] = {std::vector<float>(x[0].size() + 8192), std::vector<float>(x[0].size() + 8192)};
        std::size_t got = 0;
        for (int avail; (avail = s.available()) > 0;) {
            std::size_t const take = std::min<std::size_t>(avail, y[0].size() - got);
            float* out[2] = {y[0].data() + got, y[1].data() + got};
            if (take == 0)
                break;
            got += s.retrieve(out, take);
        }
        if (got == 0)
            std::printf("reference: no output\n");
    });
}

} // namespace

int main()
{
    std::vector<float> const x[2] = {channel(220.0, 0.25, 1), channel(330.0, 0.4, 2)};
    OursTimed const t = ours(x);
    double const on = t.seconds[1], off = t.seconds[0];
    int const framesOn = t.frames[1], framesOff = t.frames[0];
    double const crisp = reference(x, RubberBand::RubberBandStretcher::OptionTransientsCrisp);
    double const smooth = reference(x, RubberBand::RubberBandStretcher::OptionTransientsSmooth);
    std::printf("%-34s %10s %14s\n", "", "s", "frames/s");
    std::printf("%-34s %10.3f %14.0f\n", "ours, transients on", on, framesOn / on);
    std::printf("%-34s %10.3f %14.0f\n", "ours, transients off", off, framesOff / off);
    std::printf("%-34s %10.3f\n", "reference, crisp transients", crisp);
    std::printf("%-34s %10.3f\n", "reference, smooth transients", smooth);
    // Changes meant only for speed keep these.
    std::printf("%-34s %016llx\n", "hash of the frames, on",
                static_cast<unsigned long long>(outputHash(x, true)));
    std::printf("%-34s %016llx\n", "hash of the frames, off",
                static_cast<unsigned long long>(outputHash(x, false)));
    std::printf("\n%-34s %10s\n", "ratio", "value");
    std::printf("%-34s %10.2f  (goal <= 1.3)\n", "ours on/off", on / off);
    std::printf("%-34s %10.2f  (yardstick)\n", "reference crisp/smooth", crisp / smooth);
    return 0;
}
