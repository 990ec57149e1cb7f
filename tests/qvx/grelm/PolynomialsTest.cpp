/*
 * Tests roots, which returns the complex roots of a coefficient vector with the highest power
 * first, and polyval, which evaluates coefficients at each x. polyval can optionally centre x by
 * mu. roots sets its output to exactly the root count and gives none for a vector that is empty,
 * all zero or constant. The polyval tests trace Horner values by hand and check the error texts
 * for a coefficient vector that is empty and a mu that is too short.
 */
#include "grelm/Polynomials.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestEnvironment.h"
#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
using grelm::grelm_cplx_class::cplx;

TEST(RootsTest, RootsInTheEigenvalueRoutinesOrder)
{
    struct Case {
        std::vector<double> c;
        std::vector<cplx<double>> roots;
    } const cases[] = {
        {{1, -3, 2}, {{2, 0}, {1, 0}}},
        {{1, -1, 0}, {{0, 0}, {1, 0}}},
        {{0, 0}, {}},
        {{5, 0, 0}, {{0, 0}, {0, 0}}},
        {{}, {}},
        {{3}, {}},
        // Leading zeros lower the degree: x - 2.
        {{0, 0, 1, -2}, {{2, 0}}},
        // x^2 + 1: the conjugate pair comes with the positive imaginary part first.
        {{2, 0, 2}, {{0, 1}, {0, -1}}},
    };
    for (Case const& c : cases) {
        // The output starts with nine elements to show that roots resizes it to the exact root
        // count.
        GrelmVector<cplx<double>> r(9);
        grelm::base_algo::roots(dvec(c.c), r);
        ASSERT_EQ(r.size(), static_cast<int>(c.roots.size())) << c.c.size();
        for (int i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(r[i].re, c.roots[i].re, 1e-14) << i;
            EXPECT_NEAR(r[i].im, c.roots[i].im, 1e-14) << i;
        }
    }
}

TEST(RootsTest, CubicWithComplexPair)
{
    // (x - 3)(x^2 - 2x + 5): 3 and 1 +- 2i.
    GrelmVector<cplx<double>> r;
    grelm::base_algo::roots(dvec({1, -5, 11, -15}), r);
    ASSERT_EQ(r.size(), 3);
    int real = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(r[i].im) < 1e-12) {
            EXPECT_NEAR(r[i].re, 3.0, 1e-12);
            real = i;
        }
    }
    // The test allows the real root to come first or last, and in either case it expects +2i right
    // before -2i.
    int const pair = real == 0 ? 1 : 0;
    EXPECT_NEAR(r[pair].re, 1.0, 1e-12);
    EXPECT_NEAR(r[pair].im, 2.0, 1e-12);
    EXPECT_NEAR(r[pair + 1].im, -2.0, 1e-12);
}

TEST(PolyvalTest, HornerWithOptionalCentring)
{
    std::vector<double> p = {1, 2, 3};
    VectorRange<double const> coefficients(p.data(), 3);
    GrelmVector<float> x(3);
    x[0] = 0;
    x[1] = 1;
    x[2] = 2;
    std::vector<float> store(3);
    VectorRange<float> y(store.data(), 3);
    // p = {1, 2, 3} is x^2 + 2x + 3, which gives 3, 6 and 11 at x = 0, 1 and 2.
    grelm::poly::polyval(coefficients, x, y);
    EXPECT_EQ(store, (std::vector<float>{3, 6, 11}));

    GrelmVector<float> mu(2);
    mu[0] = 1;
    mu[1] = 2;
    // With mu = {1, 2}, each x becomes (x - 1) / 2. x = 0 maps to -0.5, giving 0.25 - 1 + 3 =
    // 2.25, and x = 2 maps to 0.5, giving 4.25.
    grelm::poly::polyval(coefficients, x, y, nullptr, &mu);
    EXPECT_EQ(store, (std::vector<float>{2.25f, 3, 4.25f}));

    grelm::poly::PolyResult result;
    testing_support::CaptureStderr err;
    // A PolyResult only prints a notice to stderr, and y is still filled as in the plain call.
    grelm::poly::polyval(coefficients, x, y, &result);
    EXPECT_EQ(err.text(), "polyval:: PolyResult struct argument not yet supported !\n");
    EXPECT_EQ(store, (std::vector<float>{3, 6, 11}));
}

TEST(PolyvalTest, Errors)
{
    GrelmVector<float> x(2);
    std::vector<float> store = {8, 9};
    VectorRange<float> y(store.data(), 2);
    try {
        grelm::poly::polyval(VectorRange<double const>(nullptr, 0), x, y);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: polyval:InvalidP -- P  must be a vector.\n");
    }
    // The empty-coefficient error leaves y untouched.
    EXPECT_EQ(store, (std::vector<float>{8, 9}));
    std::vector<double> p = {1, 2};
    GrelmVector<float> mu(1);
    try {
        grelm::poly::polyval(VectorRange<double const>(p.data(), 2), x, y, nullptr, &mu);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: polyval ::  mu parameter needs to have at least 2 elements\n");
    }
}

} // namespace
