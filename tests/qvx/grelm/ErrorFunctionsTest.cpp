/*
 * Checks the float error function f_erf and its inverse f_erfinv against double-precision values,
 * at saturation and on invalid input. f_erf must stay within 3e-7 over the whole range from -10 to
 * 10. f_erfinv is checked on both sides of its range split, must give FLT_MAX at and above 1, and
 * must pass NaN through. At -0.5 it returns the negated inverse, but at -0.8 it ends the run with
 * a KernelExit.
 */
#include "grelm/ErrorFunctions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "grelm/QVXError.h"

namespace {

TEST(ErrorFunctionsTest, ErfFollowsTheLibraryErfInEveryRange)
{
    struct Case {
        float x;
        double erf;
    };
    // Values of erf in double precision.
    Case const cases[] = {
        {0.0f, 0.0},
        {0.3f, 0.3286267594591274},
        {0.46875f, 0.49261347321793797},
        {1.0f, 0.8427007929497149},
        {2.5f, 0.999593047982555},
        {-1.5f, -0.9661051464753108},
        {3.9f, 0.9999999652077514},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(f_erf(c.x), c.erf, 3e-7) << c.x;
    // At ±7.07 the float result saturates to exactly ±1.
    EXPECT_EQ(f_erf(7.0710678f), 1.0f);
    EXPECT_EQ(f_erf(-7.0710678f), -1.0f);
}

TEST(ErrorFunctionsTest, ErfStaysWithinFloatPrecisionOverItsWholeRange)
{
    // Covers the asymptotic range above 4, whose correction term is subtracted.
    for (int i = -10000; i <= 10000; ++i) {
        float const x = static_cast<float>(i) * 1e-3f;
        ASSERT_NEAR(f_erf(x), std::erf(static_cast<double>(x)), 3e-7) << x;
    }
}

TEST(ErrorFunctionsTest, ErfinvMatchesTheInverseInBothRanges)
{
    struct Case {
        float y;
        double x;
    };
    // erfinv in double precision (Newton on the library's erf).
    Case const cases[] = {
        {0.1f, 0.08885599049425769}, {0.5f, 0.4769362762044699}, {0.9f, 1.1630871536766743},
        {0.95f, 1.385903824349678},  {0.99f, 1.8213863677184485}, {0.999f, 2.32675376551353},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(f_erfinv(c.y), c.x, 5e-6) << c.y;
    EXPECT_NEAR(f_erfinv(-0.5f), -0.4769362762044699, 5e-6);
    EXPECT_EQ(f_erfinv(1.0f), FLT_MAX);
    // 3.4028235e38f is FLT_MAX written out, so arguments above 1 saturate the same way as 1
    // itself.
    EXPECT_EQ(f_erfinv(2.0f), 3.4028235e38f);
    EXPECT_TRUE(std::isnan(f_erfinv(NAN)));
}

TEST(ErrorFunctionsTest, ErfinvOfANegativeConfidenceEndsTheRun)
{
    try {
        f_erfinv(-0.8f);
        FAIL();
    } catch (qvx_2_99_94::KernelExit const& e) {
        EXPECT_STREQ(e.what(), "erfinv not defined for negative confidence");
        EXPECT_EQ(e.getCode(), -42);
    }
}

} // namespace
