/*
 * Checks fzero on bracketed roots: it finds the root whichever bracket end comes first, returns an
 * end point exactly when the function is zero there, and returns infinity when the ends give no
 * sign change or the iteration limit runs out.
 */
#include "grelm/RootFinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using grelm::base_algo::fzero;

TEST(FzeroTest, BracketedRoots)
{
    auto const linear = [](double t) { return t - 1; };
    double const tol = 2.220446049250313e-16;
    double const inf = std::numeric_limits<double>::infinity();
    EXPECT_NEAR(fzero(linear, {0, 3}, tol, 1000), 1.0, 1e-15);
    EXPECT_NEAR(fzero(linear, {3, 0}, tol, 1000), 1.0, 1e-15);
    // Both ends of [2, 3] give positive values, so there is no bracket.
    EXPECT_EQ(fzero(linear, {2, 3}, tol, 1000), inf);
    EXPECT_EQ(fzero(linear, {1, 3}, tol, 1000), 1.0);

    // The glottal-model shape exp((p - 1) t / q) + t - 1 with p = 0.3, q = 0.35.
    auto const emin = [](double t) { return std::exp((0.3 - 1) * t / 0.35) + t - 1; };
    double const root = fzero(emin, {0.5, 1}, tol, 1000);
    EXPECT_GT(root, 0.5);
    EXPECT_NEAR(emin(root), 0.0, 1e-14);

    // Too few iterations to converge.
    auto const cubic = [](double t) { return t * t * t - 2; };
    EXPECT_EQ(fzero(cubic, {0, 10}, 1e-300, 2), inf);
    EXPECT_NEAR(fzero(cubic, {0, 10}, tol, 1000), std::cbrt(2.0), 1e-14);
}

} // namespace
