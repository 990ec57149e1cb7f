#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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
    DataFrame* frame = createDataFrame();
    auto take = [&] {
        int level = 0;
        while (getOutput<DataFrame*>(h->run, &frame, 1, &level) == 1)
            frames.push_back(copyDataFrame(frame, createDataFrame()));
    };
    for (std::size_t i = 0; i + 256 <= x.size(); i += 256) {
        EXPECT_GE((process<float, float>(h->run, x.data() + i, 256, nullptr, 0)), 0);
        take();
    }
    processToEOF(h->run, 0);
    take();
    destroyDataFrame(frame);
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
    double const binHz = kRate / 2048;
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

} // namespace
