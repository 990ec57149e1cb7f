#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QvxRunDriver.h"
#include "QvxTestSupport.h"
#include "api/FrameAccess.h"
#include "api/HandleFunctions.h"
#include "api/QVXConfigInfo.h"
#include "api/RunInterface.h"
#include "api/TransformBuilder.h"
#include "framework/Parametres.h"
#include "transform/LFGlottModel.h"

// The glottal source end to end: a train of LF pulses of one Rd through a
// two-formant filter goes through a run that estimates each voiced frame's
// Rd (smoothed over the sequence) and its glottal closure instant, and the
// frames the run gives out are read.

namespace {

using namespace qvx_2_99_94;

constexpr double kRate = 44100.0;
constexpr double kF0 = 150.0;
constexpr int kPeriod = 294; // 44100 / 150 samples
constexpr double kPi = 3.141592653589793;
constexpr double kSeconds = 1.5;

// One period (length 1) of the LF flow derivative of the given shape,
// negative peak 1 at te; its growth rate and return-phase constant solved
// here so that the period carries no net flow.
class LFPulse {
public:
    LFPulse(double te, double tp, double ta) : mTe(te), mTa(ta), mWg(kPi / tp)
    {
        mEps = 1.0 / ta;
        for (int i = 0; i < 200; ++i)
            mEps = (1.0 - std::exp(-mEps * (1.0 - te))) / ta;
        // The open phase's area falls as alpha grows; bisect for zero net flow.
        double lo = -200.0, hi = 400.0;
        for (int i = 0; i < 200; ++i) {
            double const mid = 0.5 * (lo + hi);
            (netFlow(mid) > 0 ? lo : hi) = mid;
        }
        mAlpha = 0.5 * (lo + hi);
        mE0 = -1.0 / (std::exp(mAlpha * te) * std::sin(mWg * te));
    }

    double operator()(double t) const
    {
        if (t <= mTe)
            return mE0 * std::exp(mAlpha * t) * std::sin(mWg * t);
        return -(std::exp(-mEps * (t - mTe)) - std::exp(-mEps * (1.0 - mTe))) / (mEps * mTa);
    }

    double te() const { return mTe; }

private:
    double netFlow(double alpha) const
    {
        double const w = mWg, e = std::exp(alpha * mTe);
        double const e0 = -1.0 / (e * std::sin(w * mTe));
        double const open =
            e0 * (e * (alpha * std::sin(w * mTe) - w * std::cos(w * mTe)) + w) / (alpha * alpha + w * w);
        double const tail = std::exp(-mEps * (1.0 - mTe));
        double const closing = -((1.0 - tail) / mEps - (1.0 - mTe) * tail) / (mEps * mTa);
        return open + closing;
    }

    double mTe, mTa, mWg, mEps = 0, mAlpha = 0, mE0 = 0;
};

// Resonances at 600 Hz (100 Hz wide) and 1700 Hz (150 Hz wide): an all-pole
// filter, minimum phase like the envelopes the run estimates.
std::complex<double> formants(double f)
{
    std::complex<double> h = 1.0;
    auto const z1 = std::polar(1.0, -2 * kPi * f / kRate);
    for (auto [centre, width] : {std::pair{600.0, 100.0}, std::pair{1700.0, 150.0}}) {
        double const r = std::exp(-kPi * width / kRate);
        h /= 1.0 - 2.0 * r * std::cos(2 * kPi * centre / kRate) * z1 + r * r * z1 * z1;
    }
    return h;
}

// Pulses of the shape of Rd, each opening at a multiple of the period, band
// limited (their Fourier series up to half the rate), filtered.
std::vector<float> pulseTrain(LFPulse const& pulse)
{
    constexpr int kFine = 64 * kPeriod;
    std::vector<double> one(kPeriod, 0.0);
    for (int k = 1; k * kF0 < kRate / 2; ++k) {
        std::complex<double> c = 0.0;
        for (int i = 0; i < kFine; ++i)
            c += pulse((i + 0.5) / kFine) * std::polar(1.0, -2 * kPi * k * (i + 0.5) / kFine);
        c *= formants(k * kF0) / static_cast<double>(kFine);
        for (int n = 0; n < kPeriod; ++n)
            one[n] += 2.0 * (c * std::polar(1.0, 2 * kPi * k * n / kPeriod)).real();
    }
    double const peak =
        *std::max_element(one.begin(), one.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    std::vector<float> x(static_cast<std::size_t>(kSeconds * kRate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * one[i % kPeriod] / std::fabs(peak));
    return x;
}

struct FrameResult {
    double time;
    double rd;
    double gci;
};

// The whole train through a run of the true envelope with phase, Rd
// estimated ("-envrd -1") and smoothed ("-envrd_par vit"), closures marked
// and F0 given; the frames it gives out. A run that gives out analysis data
// transforms envelopes only for a transposition that keeps them, so the
// frames carry one ("-transke"): the estimates are made on the analysed
// spectrum before any transformation.
std::vector<FrameResult> analyse(std::vector<float> const& x)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), setquiet(1), true);
    (void)once;
    std::string const f0File =
        qvx_test::writeFile(std::filesystem::temp_directory_path() / "qvx_glottal_run_f0.txt", "0 150\n10 150\n");
    auto argv = std::make_unique<ArgVector>(40);
    for (char const* a :
         {"qvx",       "-quiet",     "-nmt",  "-numC",     "1",         "-M2048",   "-N2048", "-R44100", "-Imem",
          "-oversamp", "4",          "-Afft", "1t,2",      "-envf0max", "160",      "-envp",  "1",       "-envrd",
          "-1",        "-envrd_par", "vit",   "-envglmrk", "1",         "-transke", "100",    "-F0"})
        argv->add(a);
    argv->add(f0File.c_str());
    argv->add(Parametres::mcDataFrameMemOutput);
    std::unique_ptr<QVXConfigInfo> h(makeHandle(std::move(argv), 256, 0, QVXConfigInfo::kSpectral));
    char text[1000] = {};
    getErrorMessage(text, sizeof text);
    EXPECT_NE(h, nullptr) << text;
    if (!h)
        return {};
    // A run reading memory takes its F0 from the caller; the file is only named.
    double const times[2] = {0.0, 10.0}, values[2] = {kF0, kF0};
    setMBpF0(h->handle(), 0, 2, times, values);
    std::vector<FrameResult> frames;
    qvx_test::forEachOutputFrame(h->run, x, [&](DataFrame const& f) {
        frames.push_back({getInTime(&f), getRd(&f), getGCI(&f)});
    });
    return frames;
}

TEST(GlottalSourceRunTest, RdAndClosuresOfAnLFPulseTrain)
{
    for (double rd : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "Rd " << rd);
        // The shape's timing from the model's regressions (checked against
        // their published values elsewhere); the pulse itself is solved here.
        qvx_internal::LFGlottModel model;
        float asym, te, ta, epsTa;
        model.getGlottParsFromRd(static_cast<float>(rd), asym, te, ta, epsTa);
        LFPulse const pulse(te, asym * te, ta);
        std::vector<FrameResult> const frames = analyse(pulseTrain(pulse));
        ASSERT_GT(frames.size(), 20u);
        std::vector<double> rds, errors;
        for (FrameResult const& f : frames) {
            if (f.time < 0.1 || f.time > kSeconds - 0.1)
                continue;
            rds.push_back(f.rd);
            double const closures = f.gci * kF0 - pulse.te();
            errors.push_back(std::fabs(closures - std::nearbyint(closures)) / kF0);
        }
        ASSERT_GT(rds.size(), 80u);
        std::sort(rds.begin(), rds.end());
        EXPECT_NEAR(rds[rds.size() / 2], rd, 0.2);
        EXPECT_LE(*std::max_element(errors.begin(), errors.end()), 0.5e-3);
    }
}

// A pause ends one voiced sequence and the voice after it opens another:
// each is decoded into its own frames when it ends, the first at the pause,
// the second at the end of the data, and the silent frames between them
// have no source (Rd 0).
TEST(GlottalSourceRunTest, EachVoicedSequenceIsDecodedIntoItsOwnFrames)
{
    qvx_internal::LFGlottModel model;
    float asym, te, ta, epsTa;
    model.getGlottParsFromRd(1.5f, asym, te, ta, epsTa);
    LFPulse const pulse(te, asym * te, ta);
    std::vector<float> x = pulseTrain(pulse);
    double const pause[2] = {0.6, 0.9};
    for (std::size_t i = 0; i < x.size(); ++i)
        if (i / kRate > pause[0] && i / kRate < pause[1])
            x[i] = 0.0f;
    std::vector<double> before, after, silent;
    for (FrameResult const& f : analyse(x)) {
        if (f.time > 0.1 && f.time < pause[0] - 0.1)
            before.push_back(f.rd);
        else if (f.time > pause[0] + 0.1 && f.time < pause[1] - 0.1)
            silent.push_back(f.rd);
        else if (f.time > pause[1] + 0.1 && f.time < kSeconds - 0.1)
            after.push_back(f.rd);
    }
    ASSERT_GT(before.size(), 20u);
    ASSERT_GT(after.size(), 20u);
    ASSERT_GT(silent.size(), 5u);
    for (std::vector<double>* part : {&before, &after}) {
        std::sort(part->begin(), part->end());
        EXPECT_NEAR((*part)[part->size() / 2], 1.5, 0.2);
        EXPECT_GT(part->front(), 0.0);
    }
    for (double rd : silent)
        EXPECT_EQ(rd, 0.0);
}

} // namespace
