#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "QvxRunDriver.h"
#include "api/QVXConfigInfo.h"
#include "api/TransformBuilder.h"

// Runs that convert the rate give out every input sample, each at its own
// time: the output of a ramp of frequency is the same ramp at the output's
// rate from its first sample to its last, after the input has been ended.

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kBlock = 64;
// Whole blocks, so that the driver feeds every sample.
constexpr int kLength = 689 * kBlock;

// A sine gliding from 200 Hz up by 600 Hz a second: no two stretches of it
// look alike, so an output a block early or late cannot pass.
double glide(double t) { return 0.5 * std::sin(2 * kPi * (200 * t + 300 * t * t)); }

std::vector<float> glideAt(int rate)
{
    std::vector<float> x(kLength);
    for (int i = 0; i < kLength; ++i)
        x[i] = static_cast<float>(glide(static_cast<double>(i) / rate));
    return x;
}

// The output holds the input's length at the output's rate and, but for the
// filter's reach at the two ends, the glide at each of its samples.
void expectTheGlideAt(std::vector<float> const& out, int inRate, int outRate)
{
    double const expected = static_cast<double>(kLength) * outRate / inRate;
    EXPECT_NEAR(static_cast<double>(out.size()), expected, 1.0);
    int const edge = 200;
    double worst = 0;
    long at = -1;
    for (long j = edge; j + edge < static_cast<long>(out.size()); ++j) {
        double const e = std::fabs(out[static_cast<std::size_t>(j)] - glide(static_cast<double>(j) / outRate));
        if (e > worst) {
            worst = e;
            at = j;
        }
    }
    EXPECT_LT(worst, 2e-3) << "at output sample " << at << " of " << out.size();
}

struct Rates {
    int window, inRate, outRate;
};

std::vector<Rates> everyRate()
{
    std::vector<Rates> rows;
    for (int window : {256, 1024, 4096})
        for (int inRate : {22050, 44100, 48000})
            for (int outRate : {22050, 44100, 48000})
                rows.push_back({window, inRate, outRate});
    return rows;
}

// The run that the transformations put before themselves to convert the
// rate, built alone (-M<window> -nmt -H<rate> -resS 70 -Imem).
TEST(ResampleRunTest, TheRateConversionGivesOutEveryInputSampleInPlace)
{
    qvx_test::TransformHandle catalogue(0x2, 0);
    for (Rates const& r : everyRate()) {
        SCOPED_TRACE(testing::Message() << "window " << r.window << ", " << r.inRate << " -> " << r.outRate);
        std::unique_ptr<qvx_2_99_94::QVXConfigInfo> run(
            qvx_2_99_94::initResample(1, r.window, r.inRate, r.outRate, 70));
        ASSERT_NE(run, nullptr) << qvx_test::storedErrorText();
        expectTheGlideAt(qvx_test::runThrough(run->handle(), glideAt(r.inRate), kBlock), r.inRate, r.outRate);
    }
}

// The same through a whole transformation at 44100 Hz, with and without
// transient preservation: its output is the input at the output's rate, to
// the input's last sample.
TEST(ResampleRunTest, ATransformationThatConvertsTheRateEndsWithTheInput)
{
    qvx_test::TransformHandle catalogue(0x2, 0);
    for (Rates const& r : everyRate()) {
        if (r.inRate != 44100)
            continue;
        for (int flags : {0x0, 0x2}) {
            SCOPED_TRACE(testing::Message() << "window " << r.window << ", 44100 -> " << r.outRate << ", flags "
                                            << flags);
            QVX_handleS* h = qvx_init_cf_transform(1, r.window, 0, 44100, r.outRate, kBlock, 1200, 4, flags, 0);
            ASSERT_NE(h, nullptr) << qvx_test::storedErrorText();
            expectTheGlideAt(qvx_test::runThrough(h, glideAt(44100), kBlock), 44100, r.outRate);
            qvx_deinit(h);
        }
    }
}

} // namespace
