/*
 * Checks that wrap360 and wrap2pi fold any finite angle into one turn starting at zero, and that
 * huge finite values still land in range while infinities and NaN come back as NaN.
 */
#include "geometry/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kvx::angles;

TEST(Angles, WrapIntoOneTurn)
{
    struct {
        double in;
        double expected360;
    } const cases[] = {
        {0.0, 0.0},     {359.5, 359.5}, {360.0, 0.0},   {-90.0, 270.0},  {450.0, 90.0},
        {-720.0, 0.0},  {1e-300, 1e-300}, {-1e-20, 0.0}, {3600.25, 0.25},
    };
    // Compared exactly, so the result must stay strictly below one turn: -1e-20 gives 0.0, because
    // adding 360 would round to 360 itself.
    for (auto const& c : cases)
        EXPECT_EQ(wrap360(c.in), c.expected360) << c.in;
    EXPECT_DOUBLE_EQ(wrap2pi(-halfPi), 3.0 * halfPi);
    EXPECT_EQ(wrap2pi(twoPi), 0.0);
}

// Repeated additions never end on an infinity and take for ever on a huge value.
TEST(Angles, HugeAndNonFiniteValuesFinishAtOnce)
{
    // Only the range is checked here, since huge inputs have lost the digits that would fix an
    // exact answer.
    for (double v : {1e300, -1e300, 1e18, -std::numeric_limits<double>::max()}) {
        double const w360 = wrap360(v);
        EXPECT_TRUE(w360 >= 0.0 && w360 < 360.0) << v;
        double const w2pi = wrap2pi(v);
        EXPECT_TRUE(w2pi >= 0.0 && w2pi < twoPi) << v;
    }
    double const inf = std::numeric_limits<double>::infinity();
    for (double v : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(wrap360(v))) << v;
        EXPECT_TRUE(std::isnan(wrap2pi(v))) << v;
    }
}
