// End to end on a hand-assembled patch: samples cut into frames, the raw FFT
// module and the analysis method, the synthesis module and, when the run
// transposes in time, the resampler.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "PartialSpectrum.h"
#include "QvxTestSupport.h"
#include "ToneFit.h"
#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kSr = 44100.0;

struct Road {
    using Configure = void (*)(Globals&);

    Road(int L, int N, int hop, int code, Configure configure = nullptr)
        : globals(0, nullptr), source(L, 0x1000, true, DataFrame::Allocator()), L(L), hop(hop)
    {
        qvx_test::loadBuiltCatalogue();
        set_quiet();
        if (configure)
            configure(globals);
        globals.channels = 1;
        globals.osControl.synSkip = 10.0;
        globals.osControl.anaOversampling = double(L) / hop;
        globals.buildWindowSet(0, L, L);
        globals.windowsBuilt[0].markBuilt();
        globals.channelAnalyses[0].resize(1);
        ParametresAnalyseur& p = globals.analyseur[0];
        p.fftSize = N;
        p.frameCode = code;
        source.mSampleRate = kSr;
        source.mWindowLen = L;
        source.mWindowSize = L;
        source.mSilent = false;
        source.mMapTimes.resize(2);
        source.mTranspMap.resize(2);
        source.mTranspMap[0] = source.mTranspMap[1] = 1.0;
        source.mStretch.resize(1, 1.0);
        raw.reset(new_raw_fft(&globals, 0, 0, p, false));
        DataFrame* spectra = raw->connect(&source);
        analysis.reset(new_fft(&p, &globals, 0, 0));
        analysis->connect(spectra);
        globals.canal[0].defaultShift = false;
        synth = std::make_unique<Module_Synthese>(&globals, 0);
        synth->connect(analysis->mOutput);
    }

    void collect(int r)
    {
        if (r == 0 || r == 2 || r == -1)
            for (int i = 0; i < synth->mOutput->mBD.size(); ++i)
                output.push_back(synth->mOutput->mBD[i]);
    }

    void synthesise(bool fresh)
    {
        int r = synth->run(fresh);
        collect(r);
        while (r == 2) {
            r = synth->run(false);
            collect(r);
        }
    }

    // One input frame into the analysis; every frame it gives out (status 0,
    // or 2 while it has more) is synthesised.
    int analyse()
    {
        int r = analysis->run(true);
        while (r == 0 || r == 2 || r == -1) {
            synthesise(true);
            if (r != 2)
                break;
            r = analysis->run(false);
        }
        return r;
    }

    std::vector<float> run(std::vector<double> const& x)
    {
        int const frames = static_cast<int>(x.size() - L) / hop;
        for (int j = 0; j < frames; ++j) {
            source.mMapTimes[0] = (j - 1) * hop / kSr;
            source.mMapTimes[1] = source.mTime = source.mRunningTime = j * hop / kSr;
            source.mHop = source.mHop2 = hop;
            source.mStretch[0] = stretch;
            source.mVuf = requestedVuf;
            if (f0Track) {
                // The frame's F0 at the start, centre and end of its window.
                source.mExtVec.resize(3);
                for (int k = 0; k < 3; ++k)
                    source.mExtVec[k] = f0Track((j * hop + k * (L - 1) / 2.0) / kSr);
                source.mF0 = source.mExtVec[1];
            }
            for (int i = 0; i < L; ++i)
                source.mBD[i] = static_cast<float>(x[static_cast<std::size_t>(j) * hop + i]);
            raw->run(true);
            analyse();
        }
        source.mEndOfData = true;
        for (int guard = 0; guard < 50; ++guard) {
            raw->run(true);
            if (analyse() == -1)
                break;
        }
        for (int guard = 0; guard < 50 && !synth->mOutput->mEndOfData; ++guard)
            synthesise(false);
        return output;
    }

    Globals globals;
    DataFrame source;
    int L, hop;
    double stretch = 1.0;
    double requestedVuf = -4.0;
    // The input's F0 at a time (s), given to each frame when set.
    double (*f0Track)(double) = nullptr;
    std::unique_ptr<Module> raw;
    std::unique_ptr<Module_Analyseur> analysis;
    std::unique_ptr<Module_Synthese> synth;
    std::vector<float> output;
};

std::vector<double> whiteNoise(int n)
{
    std::vector<double> x(n);
    unsigned state = 777;
    for (double& v : x) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) / double(1 << 24) - 0.5;
    }
    return x;
}

} // namespace

// At stretch 1 the input comes back from the first frame's centre on, away
// from the first and last windows. Frequency-coded frames (0x400) come back
// only if the synthesis integrates the frequencies exactly as the analysis
// built its phase reference from them, also where the analysis moved a
// frequency by whole turns of its hop (at hop L/4 the error then grew with
// the length: 88, 81, 70 dB at 16k, 64k, 262k samples).
TEST(ResynthesisTest, StretchOneGivesTheInputBack)
{
    struct Case {
        int code, N, hop;
        double snrDb;
        int length = 16384;
    } const cases[] = {
        {0x100, 1024, 256, 100}, {0x100, 2048, 128, 100}, {0x200, 1024, 256, 80}, {0x200, 2048, 128, 80},
        {0x400, 1024, 256, 70},  {0x400, 1024, 128, 70},  {0x400, 2048, 256, 70}, {0x400, 2048, 128, 70},
        {0x400, 1024, 256, 88, 262144},
        // Locked phases rebuild the analysis phases.
        {0x800, 1024, 256, 60}, {0x800, 2048, 128, 60},
    };
    for (Case const& c : cases) {
        int const L = 1024;
        Road road(L, c.N, c.hop, c.code);
        std::vector<double> const x = whiteNoise(c.length + L);
        std::vector<float> const y = road.run(x);
        int const shift = (L - 1) / 2;
        double s = 0, e = 0;
        for (int i = 2 * L; i < static_cast<int>(y.size()) - 2 * L; ++i) {
            double const want = x[static_cast<std::size_t>(i + shift)];
            s += want * want;
            e += (y[i] - want) * (y[i] - want);
        }
        EXPECT_GT(10 * std::log10(s / e), c.snrDb)
            << std::hex << c.code << std::dec << " N " << c.N << " hop " << c.hop << ", " << c.length << " samples";
        EXPECT_GT(y.size(), x.size() - 2 * L);
    }
}

double rms(std::vector<double> const& x, std::size_t from, std::size_t to)
{
    double s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += x[i] * x[i];
    return std::sqrt(s / double(to - from));
}

// Pink noise: white noise through Kellet's economical three-pole filter.
std::vector<double> pinkNoise(int n)
{
    std::vector<double> x = whiteNoise(n);
    double b0 = 0, b1 = 0, b2 = 0;
    for (double& v : x) {
        b0 = 0.99765 * b0 + v * 0.0990460;
        b1 = 0.96300 * b1 + v * 0.2965164;
        b2 = 0.57000 * b2 + v * 1.0526913;
        v = b0 + b1 + b2 + v * 0.1848;
    }
    return x;
}

// Noise keeps its level when stretched with its phases randomised above an
// estimated cut-off: the compensation gains make up for the overlap of
// decorrelated frames.
TEST(ResynthesisTest, StretchedNoiseKeepsItsLevelWithRandomisedPhases)
{
    struct Case {
        char const* name;
        std::vector<double> (*make)(int);
        double stretch;
    } const cases[] = {
        {"white x2", whiteNoise, 2}, {"white x4", whiteNoise, 4}, {"pink x2", pinkNoise, 2}, {"pink x4", pinkNoise, 4},
    };
    for (Case const& c : cases) {
        int const L = 2048;
        // The output step stays an eighth of the window.
        int const hop = static_cast<int>(256 / c.stretch);
        Road road(L, L, hop, 0x800, [](Globals& g) { g.parametres.rndForce = true; });
        road.stretch = c.stretch;
        std::vector<double> const x = c.make(32768 + L);
        std::vector<float> const y = road.run(x);
        std::vector<double> const out(y.begin(), y.end());
        ASSERT_GT(out.size(), 4u * L) << c.name;
        double const in = rms(x, L, x.size() - L);
        double const level = rms(out, 2 * L, out.size() - 2 * L);
        EXPECT_NEAR(20 * std::log10(level / in), 0.0, 1.5) << c.name;
    }
}

std::vector<double> partials(int n, double f0, std::vector<double> const& amps)
{
    std::vector<double> x(n, 0.0);
    for (std::size_t h = 0; h < amps.size(); ++h)
        for (int i = 0; i < n; ++i)
            x[i] += amps[h] * std::cos(2 * M_PI * f0 * double(h + 1) * i / kSr + double(h));
    return x;
}

// Stretched by 2 with locked phases, a sinusoid stays one: fitted per 100 ms
// block it leaves little else, and the partials of a tone keep their
// frequencies and levels.
TEST(ResynthesisTest, StretchedTonesKeepTheirPartials)
{
    int const L = 2048;
    {
        Road road(L, L, 128, 0x800);
        road.stretch = 2;
        std::vector<double> const x = partials(44100 + L, 440, {0.5});
        std::vector<float> const y = road.run(x);
        int const block = 4410;
        ASSERT_GT(static_cast<int>(y.size()), 6 * block);
        for (int from = 2 * L; from + block < static_cast<int>(y.size()) - 2 * L; from += block)
            EXPECT_LE(qvx_test::fitTone(y, from, from + block, 440, kSr).restDb, -40) << "block at " << from;
    }
    std::vector<double> const amps{0.3, 0.2, 0.15, 0.1, 0.05};
    Road road(L, L, 128, 0x800);
    road.stretch = 2;
    std::vector<float> const y = road.run(partials(44100 + L, 220, amps));
    int const from = 2 * L, to = static_cast<int>(y.size()) - 2 * L;
    ASSERT_GT(to - from, 44100);
    for (std::size_t h = 0; h < amps.size(); ++h) {
        double const f = 220.0 * double(h + 1);
        double bestCents = 0, best = 0;
        for (double cents = -3; cents <= 3; cents += 0.25) {
            double const a = qvx_test::fitTone(y, from, to, f * std::pow(2.0, cents / 1200), kSr).amplitude;
            if (a > best) {
                best = a;
                bestCents = cents;
            }
        }
        EXPECT_LE(std::fabs(bestCents), 1.0) << "partial " << h + 1;
        EXPECT_NEAR(20 * std::log10(best / amps[h]), 0.0, 0.5) << "partial " << h + 1;
    }
}

// Stretched by 2, frames coded by frequency (0x400) or with locked phases
// (0x800) give twice the span their centres cover (the input less a window,
// as the patch starts at the first frame's centre), and each partial of a 220 Hz tone of 12
// partials a/k keeps its frequency within 1 cent and its level within 0.5 dB.
TEST(ResynthesisTest, StretchedByTwoATwelvePartialToneKeepsItsPartials)
{
    struct Case {
        int code, N;
    } const cases[] = {{0x400, 1024}, {0x400, 2048}, {0x800, 1024}, {0x800, 2048}};
    int const L = 1024;
    std::vector<double> amps;
    for (int k = 1; k <= 12; ++k)
        amps.push_back(0.1 / k);
    std::vector<double> const x = partials(44100 + L, 220, amps);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code << std::dec << ", N " << c.N);
        Road road(L, c.N, L / 8, c.code);
        road.stretch = 2;
        std::vector<float> const y = road.run(x);
        EXPECT_NEAR(static_cast<double>(y.size()), 2.0 * static_cast<double>(x.size() - L), L);
        ASSERT_GT(y.size(), 2u * L + 65536u);
        qvx_test::PartialSpectrum const spectrum(y, 2 * L, 65536, kSr);
        for (std::size_t h = 0; h < amps.size(); ++h) {
            double const f = 220.0 * double(h + 1);
            qvx_test::Partial const p = spectrum.peakNear(f, 5);
            EXPECT_NEAR(1200 * std::log2(p.frequency / f), 0.0, 1.0) << "partial " << h + 1;
            EXPECT_NEAR(20 * std::log10(p.amplitude / amps[h]), 0.0, 0.5) << "partial " << h + 1;
        }
    }
}

// A tone with vibrato over quiet noise: the F0 at time t, and the tone of 10
// partials of 1/k.
double vibratoF0(double t) { return 220.0 * (1.0 + 0.06 * std::sin(2 * M_PI * 6.0 * t)); }

std::vector<double> vibratoTone(int n)
{
    std::vector<double> x(n);
    std::vector<double> noise = whiteNoise(n);
    for (double& v : noise)
        v *= 0.003;
    double cycles = 0.0;
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        for (int k = 1; k <= 10; ++k)
            v += std::sin(2 * M_PI * k * cycles) / k;
        x[i] = 0.2 * v + noise[static_cast<std::size_t>(i)];
        cycles += vibratoF0(i / kSr) / kSr;
    }
    return x;
}

// Randomised phases above the cut-off, which each frame estimates on a copy
// flattened along its F0 track ("-vu_dem"): every mode runs to the end and
// gives the tone back as the plain estimate does, at its level.
TEST(ResynthesisTest, DemodulatedCutOffRunsToTheEnd)
{
    int const L = 2048, hop = 256;
    std::vector<double> const x = vibratoTone(44100 + L);
    auto snr = [&](int mode) {
        static int demod;
        demod = mode;
        Road road(L, L, hop, 0x800, [](Globals& g) {
            g.parametres.rndForce = true;
            g.analyseur[0].vuDemod = demod;
        });
        road.f0Track = vibratoF0;
        std::vector<float> const y = road.run(x);
        EXPECT_GT(y.size(), x.size() - 2 * L) << "mode " << mode;
        auto const& fft = *static_cast<Fft*>(road.analysis->mMethod);
        // A re-analysed copy exists exactly when the mode demodulates.
        EXPECT_EQ(fft.demodulation().reanalysed().mWindowLen == L, mode != 0) << "mode " << mode;
        int const shift = (L - 1) / 2;
        double s = 0, e = 0, level = 0;
        for (int i = 2 * L; i < static_cast<int>(y.size()) - 2 * L; ++i) {
            double const want = x[static_cast<std::size_t>(i + shift)];
            s += want * want;
            e += (y[i] - want) * (y[i] - want);
            level += double(y[i]) * y[i];
        }
        EXPECT_NEAR(10 * std::log10(level / s), 0.0, 0.5) << "mode " << mode;
        return 10 * std::log10(s / e);
    };
    double const plain = snr(0);
    EXPECT_GT(plain, 40.0);
    for (int mode : {1, 2, 3})
        EXPECT_NEAR(snr(mode), plain, 3.0) << "mode " << mode;
}
