#include "grelm/Lagrange.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MessageCapture.h"

namespace {

using qvx_internal::lagrange;

TEST(Lagrange, PeaksOfFourSamples)
{
    auto [value, position] = lagrange(1, 2, 2, 1);
    EXPECT_NEAR(position, 1.5f, 1e-6);
    EXPECT_NEAR(value, std::pow(2.0, 1.125), 1e-5);
    auto [v2, p2] = lagrange(0, 2, 1, 0); // a zero sample: no logarithms
    EXPECT_NEAR(v2, 2.0f, 1e-6);
    EXPECT_NEAR(p2, 1.0f, 1e-6);
}

TEST(Lagrange, AGaussianPeakIsFoundExactly)
{
    for (double t0 : {1.05, 1.3, 1.5, 1.7, 1.95})
        for (double s : {0.8, 1.5, 4.0}) {
            double const A = 3.7;
            auto sample = [&](int k) { return static_cast<float>(A * std::exp(-(k - t0) * (k - t0) / (2 * s * s))); };
            auto [value, position] = lagrange(sample(0), sample(1), sample(2), sample(3));
            EXPECT_NEAR(position, t0, 1e-4) << t0 << " " << s;
            EXPECT_NEAR(value, A, 1e-4) << t0 << " " << s;
        }
}

TEST(Lagrange, FitsWithoutAnInnerMaximumTakeTheMiddleSamples)
{
    struct Case {
        float y0, y1, y2, y3;
        float value, position;
        bool warns;
    } const cases[] = {
        {2, 2, 2, 2, 2, 2, true},           // flat: no curvature at all
        {-1, 0, 1, 2, 1, 2, true},          // a straight line (through zero: no logarithms)
        {4, 1, 1, 4, 1, 2, true},           // a valley
        {0, 1, 4, 9, 4, 2, true},           // a parabola whose extremum is a minimum
        {9, 4, 1, 0, 4, 1, true},           // the same falling
        {0, -6.5f, -10, -4.5f, -6.5f, 1, true}, // t^3 - 1.5t^2 - 6t: its maximum lies at -1
        {1, 2, 4, 16, 4, 2, false},         // the log cubic has no extremum at all
    };
    for (Case const& c : cases) {
        qvx_test::MessageCapture capture;
        auto [value, position] = lagrange(c.y0, c.y1, c.y2, c.y3);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_NEAR(value, c.value, 1e-5) << c.y0 << c.y1 << c.y2 << c.y3;
        EXPECT_EQ(position, c.position) << c.y0 << c.y1 << c.y2 << c.y3;
        EXPECT_EQ(capture.output().find("lagrange replaced peak out of range") != std::string::npos, c.warns)
            << c.y0 << c.y1 << c.y2 << c.y3 << capture.output();
    }
}

} // namespace
