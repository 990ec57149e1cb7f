#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The analysis-only methods from an argument vector as a caller writes it:
// a tone read from memory, each method's frames taken out of the run.

namespace {

using namespace qvx_2_99_94;

constexpr double kRate = 44100.0;
constexpr double kF0 = 220.0;
constexpr int kWindow = 2048;
constexpr double kPi = 3.14159265358979323846;

// Ten harmonics of 1/h, 2 s.
std::vector<float> harmonicTone()
{
    std::vector<float> x(static_cast<std::size_t>(2 * kRate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        for (int h = 1; h <= 10; ++h)
            s += std::sin(2 * kPi * h * kF0 * i / kRate) / h;
        x[i] = static_cast<float>(0.3 * s);
    }
    return x;
}

std::vector<DataFrame*> analyse(std::vector<char const*> const& method, std::vector<float> const& x)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), setquiet(1), true);
    (void)once;
    auto argv = std::make_unique<ArgVector>(40);
    for (char const* a : {"qvx", "-quiet", "-nmt", "-numC", "1", "-M2048", "-N2048", "-R44100", "-Whanning", "-Imem"})
        argv->add(a);
    for (char const* a : method)
        argv->add(a);
    argv->add(Parametres::mcDataFrameMemOutput);
    std::unique_ptr<QVXConfigInfo> h(makeHandle(std::move(argv), 256, 0, QVXConfigInfo::kSpectral));
    char text[1000] = {};
    getErrorMessage(text, sizeof text);
    EXPECT_NE(h, nullptr) << text;
    std::vector<DataFrame*> frames;
    if (!h)
        return frames;
    qvx_test::forEachOutputFrame(h->run, x, [&](DataFrame const& f) { frames.push_back(copyDataFrame(&f, createDataFrame())); });
    return frames;
}

struct Frames {
    std::vector<DataFrame*> list;
    ~Frames()
    {
        for (DataFrame* f : list)
            destroyDataFrame(f);
    }
};

TEST(AnalysisOnlyRunTest, F0FramesFollowTheTone)
{
    Frames const frames{analyse({"-Af0", "fm150,fM400"}, harmonicTone())};
    ASSERT_GT(frames.list.size(), 300u);
    for (DataFrame const* f : frames.list) {
        // The first window is still filling.
        if (getInTime(f) < 2048 / kRate)
            continue;
        ASSERT_EQ(f->mInfoKind, 6);
        ASSERT_GE(f->mInfoValues.size(), 4);
        EXPECT_NEAR(f->mInfoValues[0], kF0, 0.01 * kF0) << getInTime(f);
    }
}

// The true envelope runs from an argument vector, whose output is analysis
// data: the envelope lies on the harmonic peaks, its inverse is its
// reciprocal, and the frames carry their cepstrum.
TEST(AnalysisOnlyRunTest, TrueEnvelopeAndItsInverse)
{
    std::vector<float> const x = harmonicTone();
    Frames const env{analyse({"-Atenv", "60"}, x)};
    Frames const inv{analyse({"-Atenv_inv", "60"}, x)};
    ASSERT_GT(env.list.size(), 300u);
    ASSERT_EQ(env.list.size(), inv.list.size());
    double const binHz = kRate / kWindow;
    for (std::size_t j = 40; j < env.list.size() - 40; j += 20) {
        auto const& a = getAmp<float>(env.list[j]);
        auto const& b = getAmp<float>(inv.list[j]);
        ASSERT_EQ(a.size(), 1025);
        EXPECT_EQ(env.list[j]->mInfoKind, 3);
        // Harmonic h has amplitude 1/h: the envelope falls with it, 3 dB either way.
        for (int h : {1, 2, 4, 8}) {
            int const k = static_cast<int>(std::lround(h * kF0 / binHz));
            double const ratio = 20 * std::log10(a[k] / a[static_cast<int>(std::lround(kF0 / binHz))]);
            EXPECT_NEAR(ratio, -20 * std::log10(h), 3.0) << "frame " << j << " harmonic " << h;
        }
        for (int k = 0; k < 1025; k += 64) {
            ASSERT_TRUE(std::isfinite(a[k]) && a[k] > 0) << k;
            EXPECT_NEAR(a[k] * b[k], 1.0, 1e-3) << "frame " << j << " bin " << k;
        }
    }
}

// A Hann-windowed tone of a few exact partials is predicted down to rounding
// level, which must still give usable envelopes in every frame.
// The bin of frequency f.
int bin(double f) { return static_cast<int>(std::lround(f * kWindow / kRate)); }

TEST(AnalysisOnlyRunTest, LinearPredictionOfAHarmonicTone)
{
    std::vector<float> const x = harmonicTone();
    struct Case {
        char const* method;
        char const* order;
    };
    for (Case c : {Case{"-Alpc", "30"}, Case{"-Alpc", "12"}, Case{"-Alpc_inv", "30"}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.order);
        Frames const run{analyse({c.method, c.order}, x)};
        std::vector<std::vector<float>> frames;
        for (DataFrame const* f : run.list) {
            auto const& amp = getAmp<float>(f);
            frames.emplace_back(amp.size());
            for (int i = 0; i < amp.size(); ++i)
                frames.back()[static_cast<std::size_t>(i)] = amp[i];
        }
        ASSERT_GT(frames.size(), 300u);
        bool const inverse = std::string(c.method) == "-Alpc_inv";
        int bad = 0;
        for (std::size_t j = 0; j < frames.size(); ++j) {
            std::vector<float> const& a = frames[j];
            ASSERT_EQ(a.size(), static_cast<std::size_t>(kWindow / 2 + 1));
            bool const usable = std::all_of(a.begin(), a.end(), [](float v) { return std::isfinite(v) && v > 0; });
            if (!usable) {
                ++bad;
                continue;
            }
            // The envelope carries the partials: its largest value lies among
            // them, far above the empty band beyond the tenth; the inverse
            // filter is smallest there instead.
            std::vector<float> e = a;
            if (inverse)
                std::transform(e.begin(), e.end(), e.begin(), [](float v) { return 1 / v; });
            auto const peak = std::max_element(e.begin(), e.end());
            EXPECT_LE(peak - e.begin(), bin(10.5 * kF0)) << "frame " << j;
            EXPECT_GT(*peak, 100 * e[static_cast<std::size_t>(bin(8000))]) << "frame " << j;
            // and falls with the partials' 1/h.
            EXPECT_GT(e[static_cast<std::size_t>(bin(kF0))], e[static_cast<std::size_t>(bin(10 * kF0))]) << "frame " << j;
        }
        EXPECT_EQ(bad, 0) << "frames with zero or non-finite amplitudes of " << frames.size();
    }
}

} // namespace
