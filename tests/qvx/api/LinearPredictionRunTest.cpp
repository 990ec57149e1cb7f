#include <gtest/gtest.h>

#include <algorithm>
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

// The LPC methods run from an argument vector: a Hann-windowed tone of a few
// exact partials is predicted down to rounding level, which must still give
// usable envelopes in every frame.

namespace {

using namespace qvx_2_99_94;

constexpr double kRate = 44100.0;
constexpr double kF0 = 220.0;
constexpr int kWindow = 2048;
constexpr double kPi = 3.14159265358979323846;

// Ten harmonics of amplitude 1/h, 2 s.
std::vector<float> harmonicTone()
{
    std::vector<float> x(static_cast<std::size_t>(2 * kRate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        for (int h = 1; h <= 10; ++h)
            s += std::sin(2 * kPi * h * kF0 * static_cast<double>(i) / kRate) / h;
        x[i] = static_cast<float>(0.3 * s);
    }
    return x;
}

// The amplitudes of every frame the method gives for x.
std::vector<std::vector<float>> amplitudes(char const* method, char const* order, std::vector<float> const& x)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), setquiet(1), true);
    (void)once;
    auto argv = std::make_unique<ArgVector>(20);
    for (char const* a : {"qvx", "-quiet", "-nmt", "-numC", "1", "-M2048", "-N2048", "-R44100", "-Whanning", "-Imem",
                          method, order})
        argv->add(a);
    argv->add(Parametres::mcDataFrameMemOutput);
    std::unique_ptr<QVXConfigInfo> h(makeHandle(std::move(argv), 256, 0, QVXConfigInfo::kSpectral));
    char text[1000] = {};
    getErrorMessage(text, sizeof text);
    EXPECT_NE(h, nullptr) << text;
    std::vector<std::vector<float>> frames;
    if (!h)
        return frames;
    DataFrame* frame = createDataFrame();
    auto take = [&] {
        int level = 0;
        while (getOutput<DataFrame*>(h->run, &frame, 1, &level) == 1) {
            auto const& a = getAmp<float>(frame);
            std::vector<float>& v = frames.emplace_back(static_cast<std::size_t>(a.size()));
            for (int i = 0; i < a.size(); ++i)
                v[static_cast<std::size_t>(i)] = a[i];
        }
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
        std::vector<std::vector<float>> const frames = amplitudes(c.method, c.order, x);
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
