/*
 * Checks the F0 analysis method through a chain in which a rig's source frame is transformed by
 * the raw FFT module and the resulting spectrum is read by the F0 analysis module. F0Chain builds
 * the F0 module from an option string. connect then builds the FFT module and links the two, and
 * step fills one frame and runs both modules in that order, so connect must come before any step.
 * The tests cover option parsing and refusal, limits fixed at connection, estimates on tones,
 * glides, noise and silence, confidence rating with and without demodulation, several candidates,
 * and median smoothing. Each result carries four values per candidate: the F0 first, a third value
 * of 2A for a sinusoid of amplitude A, and, with a rater, a confidence fourth.
 */
#include "envelope/analyseurf0.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AnalysisRig.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "TestEnvironment.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "envelope/AnalysisFactories.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::AnalysisRig;

// Frame size in samples, used as the FFT size and as the number of samples each step writes; 2048
// samples is about 46.4 ms at kSr.
constexpr int kL = 2048;
constexpr double kSr = 44100.0;
// Samples between frame starts, so frame f starts at sample 256·f and is timed at 256·f/44100 s,
// about 5.8 ms per frame.
constexpr int kHop = 256;

// The raw FFT module and the F0 analysis module on a rig's source frame.
struct F0Chain {
    // The catalogue is loaded and the analyser's parameters and channel analysis list are set
    // before new_f0 runs, since the F0 module is made from them. method is then taken from the
    // module so the tests can read the parsed settings directly. Refused options throw from here,
    // before connect.
    explicit F0Chain(std::string const& options) : rig(kL, kSr)
    {
        qvx_test::loadBuiltCatalogue();
        ParametresAnalyseur& p = rig.globals.analyseur[0];
        p.fftSize = kL;
        p.f0Param = options;
        rig.globals.channelAnalyses[0].resize(1);
        module.reset(static_cast<Module_Analyseur*>(new_f0(&p, &rig.globals, 0, 0)));
        method = static_cast<analyseurf0*>(module->mMethod);
    }

    void connect()
    {
        // The raw FFT module reads the same analyser settings as the F0 module. It is connected to
        // the rig's source first, and the F0 module to whatever that connection returns, so data
        // flows from the source through the FFT to the F0 module.
        raw.reset(static_cast<Fft_Module*>(new_raw_fft(&rig.globals, 0, 0, rig.globals.analyseur[0], false)));
        module->connect(raw->connect(&rig.source));
    }

    // Frame f of signal(t) through both modules: the method's status and the values out.
    template <class Signal>
    int step(int f, Signal const& signal, bool end = false)
    {
        // Frame f holds the signal sampled at (256·f + i)/44100 for i below 2048, so consecutive
        // frames overlap by 1792 samples; for f = 3 the window starts at sample 768, about 17.4
        // ms.
        for (int i = 0; i < kL; ++i)
            rig.source.mBD[i] = static_cast<float>(signal((f * kHop + i) / kSr));
        // The end flag, hop and frame time go onto the source before the FFT runs. Only the F0
        // module's status is returned; the FFT module's is ignored.
        rig.source.mEndOfData = end;
        rig.source.mHop2 = kHop;
        rig.source.mTime = f * kHop / kSr;
        raw->run(true);
        return module->run(true);
    }

    std::vector<float> values() const
    {
        // Copies the output's values, so a later step cannot change a vector already taken.
        auto const& v = module->mOutput->mInfoValues;
        return std::vector<float>(v.begin(), v.end());
    }

    AnalysisRig rig;
    std::unique_ptr<Module_Analyseur> module;
    std::unique_ptr<Fft_Module> raw;
    // Taken from the module's mMethod; F0Chain never deletes it.
    analyseurf0* method = nullptr;
};

double harmonicTone(double t)
{
    // Ten harmonics of 220 Hz, the h-th with amplitude 1/h, scaled by 0.2; the highest harmonic is
    // 2200 Hz.
    double v = 0.0;
    for (int h = 1; h <= 10; ++h)
        v += std::sin(2 * std::numbers::pi * 220.0 * h * t) / h;
    return 0.2 * v;
}

// Worked rows: "sm4" and "smooth5" both give a length of 5, and "sm0" gives 1. "n3,sm5" keeps
// three candidates but warns and leaves smoothing at 1. "n7" warns yet gives three, while "n0"
// warns and keeps one. "Ex" switches the histogram off at the default weight 0.14, and "E0.3" also
// sets the weight.
TEST(analyseurf0, OptionStrings)
{
    // Each row holds: the option string, the smoothing length, the candidate count, whether the
    // estimator uses its histogram, the ERB frequency, the envelope weight, the amplitude
    // threshold, whether a rater is requested, and a warning that must appear in the captured
    // messages (empty for none).
    struct Case {
        char const* options;
        int smooth, candidates;
        bool histogram;
        double erb, envWeight, threshold;
        bool rater;
        char const* warning;
    } const cases[] = {
        {"", 1, 1, true, 229, 0.14, 50, false, ""},
        {"sm4", 5, 1, true, 229, 0.14, 50, false, ""},
        {"smooth5", 5, 1, true, 229, 0.14, 50, false, ""},
        {"sm0", 1, 1, true, 229, 0.14, 50, false, ""},
        {"n3,sm5", 1, 3, true, 229, 0.14, 50, false, "smoothing over 5 frames is switched off"},
        {"erb300", 1, 1, true, 300, 0.14, 50, false, ""},
        {"erbfreq=300", 1, 1, true, 300, 0.14, 50, false, ""},
        {"Ex", 1, 1, false, 229, 0.14, 50, false, ""},
        {"E0.3", 1, 1, false, 229, 0.3, 50, false, ""},
        {"sn-3", 1, 1, true, 229, 0.14, 50, false, ""},
        {"sn30", 1, 1, true, 229, 0.14, 30, false, ""},
        {"C", 1, 1, true, 229, 0.14, 50, true, ""},
        {"Cx", 1, 1, true, 229, 0.14, 50, false, "unknown or unusable parameter <Cx>"},
        {"n7", 1, 3, true, 229, 0.14, 50, false, "unknown or unusable parameter <n7>"},
        {"n0", 1, 1, true, 229, 0.14, 50, false, "unknown or unusable parameter <n0>"},
    };
    // A fresh capture and chain per case, so warnings from one option string cannot show up in
    // another's check.
    for (auto const& c : cases) {
        qvx_test::MessageCapture capture;
        F0Chain chain(c.options);
        analyseurf0 const& m = *chain.method;
        EXPECT_EQ(m.smoothLength(), c.smooth) << c.options;
        EXPECT_EQ(m.candidates(), c.candidates) << c.options;
        EXPECT_EQ(m.estimator().getUseHistoFlag(), c.histogram) << c.options;
        EXPECT_EQ(m.options().erbFreq, c.erb) << c.options;
        EXPECT_EQ(m.options().envWeight, c.envWeight) << c.options;
        // The threshold read back from the estimator is compared with a 1e-4 tolerance rather than
        // exactly.
        EXPECT_NEAR(m.estimator().getAmpThreshParam(), c.threshold, 1e-4) << c.options;
        EXPECT_EQ(m.raterSettings().requested, c.rater) << c.options;
        // "C" alone must give the rater's defaults: window factor 4, quantisation step 1.2, ten
        // partials and no demodulation.
        if (c.rater) {
            EXPECT_EQ(m.raterSettings().windowFactor, 4);
            EXPECT_EQ(m.raterSettings().quantStep, 1.2);
            EXPECT_EQ(m.raterSettings().partials, 10);
            EXPECT_FALSE(m.raterSettings().demodulate);
        }
        // An empty warning means the capture may contain no "f0 analysis" text at all.
        if (*c.warning)
            EXPECT_NE(capture.output().find(c.warning), std::string::npos) << c.options << ": " << capture.output();
        else
            EXPECT_EQ(capture.output().find("f0 analysis"), std::string::npos) << c.options << ": " << capture.output();
    }
}

// Malformed strings and values below their floors raise a parameter error naming the fault. "sm-3"
// fails as below 0 while "sm0" above is accepted, and "sub0" fails as below 1.
TEST(analyseurf0, RefusedOptionStrings)
{
    qvx_test::MessageCapture capture;
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::ParameterError>([] { F0Chain chain(",; /"); })
                  .find("bad parameter string for the f0 analysis: <,; />"),
              std::string::npos);
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::ParameterError>([] { F0Chain chain("sm-3"); }).find("below 0"),
              std::string::npos);
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::ParameterError>([] { F0Chain chain("sub0"); }).find("below 1"),
              std::string::npos);
    // The score needs the spectral match: without it every frame took the same wrong candidate.
    for (char const* weight : {"fm50,fM1000,M0", "M-0.5"})
        EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] { F0Chain chain(weight); })
                      .find("the spectral match weight of <"),
                  std::string::npos)
            << weight;
    // These option strings end in a kernel exit rather than a parameter error, detected by
    // comparing against the text the helper gives when nothing is thrown.
    for (char const* fatal : {"fm0", "fm500,fM400", "F100,fm150", "Cwf0", "Cws1"})
        EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::KernelExit>([&] { F0Chain chain(fatal); }), "(nothing thrown)")
            << fatal;
}

// Limits are settled by connect, not by parsing: an analysis maximum of 30000 Hz is cut to 22050,
// half of kSr, while "F800,fM1000" keeps an F0 maximum of 800 with an analysis minimum of -1.
// Asking for fM22050 together with F30000 ends the kernel at connection.
TEST(analyseurf0, LimitsAtConnection)
{
    qvx_test::MessageCapture capture;
    {
        F0Chain chain("F30000");
        chain.connect();
        EXPECT_EQ(chain.method->estimator().getF0AnaMax(), 22050.0);
    }
    {
        F0Chain chain("F800,fM1000");
        chain.connect();
        EXPECT_EQ(chain.method->estimator().getF0Max(), 800.0);
        EXPECT_EQ(chain.method->estimator().getF0AnaMin(), -1.0);
    }
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::KernelExit>([] {
                  F0Chain chain("F30000,fM22050");
                  chain.connect();
              }),
              "(nothing thrown)");
}

// Over 24 frames of the harmonic tone, every step must return 0 with four values, an F0 within 1%
// of 220 Hz and the frame's own time.
TEST(analyseurf0, SteadyToneSilenceAndAmplitude)
{
    qvx_test::MessageCapture capture;
    F0Chain chain("fm150,fM400");
    chain.connect();
    long allocations = 0;
    for (int f = 0; f < 24; ++f) {
        // The counter lives only around step, so values() and the assertions below are not
        // counted; its own allocation happens before it starts counting.
        auto counter = std::make_unique<testing_support::AllocationCounter>();
        int const status = chain.step(f, harmonicTone);
        // Only frames 12 to 23 are counted, letting the first frames allocate what they need; the
        // steady state must then allocate nothing.
        if (f >= 12)
            allocations += counter->count();
        counter.reset();
        ASSERT_EQ(status, 0) << f;
        auto const v = chain.values();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_NEAR(v[0], 220.0f, 2.2f) << "frame " << f;
        EXPECT_EQ(chain.module->mOutput->mInfoKind, 6);
        EXPECT_NEAR(chain.module->mOutput->mTime, f * kHop / kSr, 1e-9);
    }
    EXPECT_EQ(allocations, 0);

    F0Chain quiet("fm150,fM400");
    quiet.connect();
    for (int f = 0; f < 4; ++f) {
        // Silence must give four zero values on each of four frames.
        quiet.step(f, [](double) { return 0.0; });
        auto const v = quiet.values();
        ASSERT_EQ(v.size(), 4u);
        for (float x : v)
            EXPECT_EQ(x, 0.0f);
    }

    // One sinusoid of amplitude A: the third value is 2A.
    F0Chain single("fm150,fM400");
    single.connect();
    // A single 233 Hz sinusoid of amplitude 0.3 must give an F0 within 2% and a third value of 0.6
    // within 3%.
    single.step(0, [](double t) { return 0.3 * std::sin(2 * std::numbers::pi * 233.0 * t); });
    auto const v = single.values();
    EXPECT_NEAR(v[0], 233.0f, 0.02f * 233.0f);
    EXPECT_NEAR(v[2], 0.6f, 0.03f * 0.6f);
}

TEST(analyseurf0, FollowsALinearGlideFromSox)
{
    // Two seconds of a sawtooth gliding linearly from 150 to 200 Hz, as raw floats.
    testing_support::TempDir dir;
    auto const path = dir.path() / "glide.f32";
    // The external synthesis command writes 88200 raw 32-bit floats (2 s at 44100 Hz); a non-zero
    // exit fails the test at the assertion below.
    std::string const command =
        "sox -n -r 44100 -t f32 '" + path.string() + "' synth 2 sawtooth 150:200 vol 0.5 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<float> samples;
    // Reads floats until the stream fails, so a short final read is dropped.
    for (float x; in.read(reinterpret_cast<char*>(&x), sizeof x);)
        samples.push_back(x);
    ASSERT_EQ(samples.size(), 88200u);

    qvx_test::MessageCapture capture;
    F0Chain chain("fm100,fM400");
    chain.connect();
    // The glide's F0 at time t: 150 Hz rising by 50 Hz over 2 s.
    auto glide = [](double t) { return 150.0 + 25.0 * t; };
    // Windows start 16 hops apart, at multiples of 4096 samples, and the last must end inside the
    // file. Since 21·4096 + 2048 = 88064 ≤ 88200, frames 0 to 21 run.
    for (int f = 0; (f * kHop * 16) + kL <= static_cast<int>(samples.size()); ++f) {
        int const start = f * kHop * 16;
        for (int i = 0; i < kL; ++i)
            chain.rig.source.mBD[i] = samples[static_cast<std::size_t>(start + i)];
        // Frames are filled by hand rather than by step, with the hop set to 4096 samples to match
        // their spacing.
        chain.rig.source.mHop2 = kHop * 16;
        chain.raw->run(true);
        ASSERT_EQ(chain.module->run(true), 0);
        float const f0 = chain.values()[0];
        // The estimate must lie between 0.98 times the F0 at the window's start and 1.02 times the
        // F0 at its end. For frame 1, samples 4096 to 6144, that is about 149.3 to 156.5 Hz.
        double const low = glide(start / kSr), high = glide((start + kL) / kSr);
        EXPECT_GE(f0, 0.98 * low) << "frame " << f;
        EXPECT_LE(f0, 1.02 * high) << "frame " << f;
    }
}

// With "C" a rater is attached and the fourth value is a confidence. On each of eight frames it
// must be at least 0.9 for the harmonic tone, at most 0.3 for noise and exactly 0 for silence,
// with output times matching the frames.
TEST(analyseurf0, ConfidenceOfToneNoiseAndSilence)
{
    qvx_test::MessageCapture capture;
    struct Case {
        char const* name;
        double (*signal)(double);
        float low, high;
    } const cases[] = {
        {"steady tone", harmonicTone, 0.9f, 1.0f},
        {"white noise",
         [](double t) {
             // A fixed pseudo-random sequence indexed by the sample.
             unsigned long n = static_cast<unsigned long>(std::llround(t * kSr)) * 2654435761ul + 12345ul;
             // The index comes from rounding t·kSr, so each sample maps to one fixed value
             // whichever frame reads it; the lambda captures nothing, so it converts to the
             // function pointer in Case.
             n ^= n >> 13;
             n *= 0x5bd1e995ul;
             n ^= n >> 15;
             // n % 20001 lies in 0 to 20000, so the value runs from -1 to 1 in steps of 0.0001.
             return static_cast<double>(n % 20001ul) / 10000.0 - 1.0;
         },
         0.0f, 0.3f},
        {"silence", [](double) { return 0.0; }, 0.0f, 0.0f},
    };
    for (auto const& c : cases) {
        F0Chain chain("fm150,fM400,C");
        chain.connect();
        ASSERT_TRUE(chain.method->rater());
        for (int f = 0; f < 8; ++f) {
            ASSERT_EQ(chain.step(f, c.signal), 0) << c.name;
            auto const v = chain.values();
            ASSERT_EQ(v.size(), 4u) << c.name;
            EXPECT_GE(v[3], c.low) << c.name << " frame " << f;
            EXPECT_LE(v[3], c.high) << c.name << " frame " << f;
            EXPECT_NEAR(chain.module->mOutput->mTime, f * kHop / kSr, 1e-9) << c.name;
        }
    }
}

// Rated results of a run through to its end: every output of a step or of
// the draining after the end frame, with its time.
struct Rated {
    // Times of the kept results, in the order they came out.
    std::vector<double> times;
    // Fourth value of each kept result.
    std::vector<float> confidence;
};

// Runs frames steps, then one step flagged as the end at index frames, then calls run(false) to
// drain. A result is kept only when the status is 0 or 2 and four values are present. Draining
// stops at status -1 or after 4·frames calls, 360 for 90 frames.
template <class Signal>
Rated rateThrough(F0Chain& chain, int frames, Signal const& signal)
{
    Rated r;
    auto collect = [&](int status) {
        if ((status == 0 || status == 2) && chain.values().size() == 4) {
            r.times.push_back(chain.module->mOutput->mTime);
            r.confidence.push_back(chain.values()[3]);
        }
    };
    for (int f = 0; f < frames; ++f)
        collect(chain.step(f, signal));
    int status = chain.step(frames, signal, true);
    collect(status);
    for (int guard = 0; status != -1 && guard < 4 * frames; ++guard) {
        status = chain.module->run(false);
        collect(status);
    }
    return r;
}

// A harmonic tone gliding 200 -> 400 Hz over 0.3 s, steady before and after.
double glidingTone(double t)
{
    // The phase integrates the F0 piecewise.
    double cycles;
    // Phase in cycles: 200 Hz up to 0.1 s. From 0.1 to 0.4 s the F0 rises by 200 Hz over 0.3 s,
    // whose integral adds (t − 0.1)²·200/0.6. At 0.4 s that gives 20 + 60 + 30 = 110 cycles, where
    // the last branch starts at 400 Hz, so the phase stays continuous.
    if (t < 0.1)
        cycles = 200.0 * t;
    else if (t < 0.4)
        cycles = 20.0 + 200.0 * (t - 0.1) + (t - 0.1) * (t - 0.1) * 200.0 / 0.6;
    else
        cycles = 110.0 + 400.0 * (t - 0.4);
    double v = 0.0;
    for (int h = 1; h <= 10; ++h)
        v += std::sin(2 * std::numbers::pi * h * cycles) / h;
    return 0.2 * v;
}

// Demodulated ("Cdem"), a glide is rated as a steady tone would be: no lower
// than without, and every result still comes out, in order, once the
// results reach half a window past its frame.
TEST(analyseurf0, DemodulatedRatingFollowsAGlide)
{
    qvx_test::MessageCapture capture;
    int const frames = 90;
    // A frame's time is its window's centre.
    auto centred = [](double t) { return glidingTone(t - kL / 2 / kSr); };
    F0Chain plain("fm150,fM500,C");
    plain.connect();
    Rated const a = rateThrough(plain, frames, centred);
    F0Chain demod("fm150,fM500,Cdem");
    demod.connect();
    // "Cdem" must set the rater's demodulate flag.
    ASSERT_TRUE(demod.method->rater()->mDemodulate);
    Rated const b = rateThrough(demod, frames, centred);
    // Both runs must give one result per frame, 90 in all, at the same times.
    ASSERT_EQ(a.times.size(), static_cast<std::size_t>(frames));
    ASSERT_EQ(b.times, a.times);
    double sumA = 0, sumB = 0;
    int glide = 0;
    for (std::size_t i = 0; i < a.times.size(); ++i) {
        double const t = a.times[i];
        // Only frames more than a window length, about 46.4 ms, inside the 0.1 to 0.4 s glide
        // count, roughly 0.146 to 0.354 s.
        if (t < 0.1 + kL / kSr || t > 0.4 - kL / kSr)
            continue;
        ++glide;
        sumA += a.confidence[i];
        sumB += b.confidence[i];
        // Per frame, demodulation may lose at most 0.02; summed over the glide it must score
        // higher.
        EXPECT_GE(b.confidence[i], a.confidence[i] - 0.02f) << "at " << t;
    }
    // Frames 5.8 ms apart give about 35 inside that range.
    ASSERT_GT(glide, 10);
    EXPECT_GT(sumB, sumA);
}

// Frames without an F0 (a silent gap) inside a rated frame's window leave
// its curve unknown: the frame is rated on its own signal, never dividing
// by a zero F0 or a zero of the warped window.
TEST(analyseurf0, DemodulationAroundASilentGap)
{
    qvx_test::MessageCapture capture;
    int const frames = 60;
    // The gap uses the uncentred time, so samples between 0.15 and 0.2 s are zero and every frame
    // whose window reaches them sees part of the silence.
    auto gapped = [](double t) { return t > 0.15 && t < 0.2 ? 0.0 : glidingTone(t - kL / 2 / kSr); };
    F0Chain demod("fm150,fM500,Cdem");
    demod.connect();
    Rated const r = rateThrough(demod, frames, gapped);
    // The gap must not drop or repeat results: 60 results, strictly increasing in time, each
    // confidence between 0 and 1.
    ASSERT_EQ(r.times.size(), static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < r.times.size(); ++i) {
        EXPECT_GE(r.confidence[i], 0.0f) << "at " << r.times[i];
        EXPECT_LE(r.confidence[i], 1.0f) << "at " << r.times[i];
        if (i > 0) {
            EXPECT_GT(r.times[i], r.times[i - 1]);
        }
    }
    // Every frame went back to the pool but the few that later curves need.
    EXPECT_LT(demod.method->rater()->mFrames.count, 12u);
}

TEST(analyseurf0, ThreeCandidatesAndSmoothing)
{
    qvx_test::MessageCapture capture;
    // With three candidates each result has twelve values, four per candidate, and the second
    // value must not increase from the first candidate to the third.
    F0Chain three("n3,sm5");
    three.connect();
    three.step(0, harmonicTone);
    auto const v = three.values();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_GE(v[1], v[5]);
    EXPECT_GE(v[5], v[9]);

    // A one-frame octave error among steady frames: the median removes it, the
    // first two and the last two come out unchanged.
    F0Chain smooth("fm100,fM500,sm5");
    smooth.connect();
    // Builds a ten-harmonic tone at a given F0, shaped like harmonicTone.
    auto tone = [](double f0) {
        return [f0](double t) {
            double v = 0.0;
            for (int h = 1; h <= 10; ++h)
                v += std::sin(2 * std::numbers::pi * f0 * h * t) / h;
            return 0.2 * v;
        };
    };
    // Frame 3 is an octave jump; a five-frame median over 200, 200, 400, 200, 200 gives 200.
    std::vector<double> const truth = {200, 200, 200, 400, 200, 200, 200, 200};
    std::vector<float> out;
    std::vector<double> times;
    int f = 0;
    for (; f < static_cast<int>(truth.size()); ++f) {
        int const status = smooth.step(f, tone(truth[static_cast<std::size_t>(f)]));
        // A result is taken here only when the step returns 0; the rest must come from the drain
        // below, and every output must carry the time of its own frame, i·256/44100.
        if (status == 0) {
            out.push_back(smooth.values()[0]);
            times.push_back(smooth.module->mOutput->mTime);
        }
    }
    // The end frame adds no result of its own: with the drain, exactly eight outputs must appear,
    // one per frame of truth.
    EXPECT_EQ(smooth.step(f, tone(200), true), 0);
    // The values left by the end step are read before each run(false). Draining stops when no
    // values remain, when a non-zero status comes back, or after ten rounds.
    for (int guard = 0; guard < 10; ++guard) {
        if (smooth.values().empty())
            break;
        out.push_back(smooth.values()[0]);
        times.push_back(smooth.module->mOutput->mTime);
        if (smooth.module->run(false) != 0)
            break;
    }
    ASSERT_EQ(out.size(), truth.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i], 200.0f, 4.0f) << "output " << i;
        EXPECT_NEAR(times[i], static_cast<double>(i) * kHop / kSr, 1e-9) << i;
    }
}

} // namespace
