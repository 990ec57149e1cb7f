/*
 * Checks two conversions of a predictor polynomial a (with a[0] first) into line spectral
 * frequencies: poly2lsf_newton and poly2lsf_cm. Both are compared with reference angles.
 * poly2lsf_newton keeps its root estimates in xP and xQ between calls. When its last argument is
 * true, it starts from those estimates; when it is false, it starts cold. The tests cover warm and
 * cold starts, estimates of the wrong count, odd orders and divergence.
 */
#include "grelm/LineSpectralFrequencies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"

namespace {

using namespace grelm_test;
using grelm::Container::GrelmVector;
namespace sp = grelm::sig_proc;
double const pi = std::numbers::pi;

// a has p + 1 coefficients, and lsf holds the p expected angles in ascending order, in radians
// between 0 and pi.
struct LsfCase {
    std::vector<double> a;
    std::vector<double> lsf;
};

// Angles of the roots of A(z) +- z^-(p+1) A(1/z) from numpy.roots.
std::vector<LsfCase> const kCases = {
    {{1, 0, 0}, {pi / 3, 2 * pi / 3}},
    {{1, 0, 0, 0, 0}, {pi / 5, 2 * pi / 5, 3 * pi / 5, 4 * pi / 5}},
    {{1, -1.4652441524738318, 0.7342056854629077, 0.06545742255395982, -0.24312515868109935, -0.3204499256569845,
      0.4438542154921654},
     {0.26493116840729114, 0.45769029083453683, 1.0998241017867385, 1.1773474531536368, 1.9912431853357773,
      2.5425971073040246}},
};

void expectLsf(GrelmVector<double> const& got, std::vector<double> const& expected, double tolerance)
{
    // The size is asserted first, so the loop never indexes past either vector.
    ASSERT_EQ(got.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << i;
}

TEST(LsfTest, BothMethodsMatchReference)
{
    for (LsfCase const& c : kCases) {
        GrelmVector<double> lsf;
        GrelmVector<double> xP;
        GrelmVector<double> xQ;
        // The arguments used here are a tolerance of 1e-12, a count of 64 and a cold start.
        sp::poly2lsf_newton(dvec(c.a), lsf, xP, xQ, 1e-12, 64, false);
        expectLsf(lsf, c.lsf, 1e-9);
        GrelmVector<double> cm;
        sp::poly2lsf_cm(dvec(c.a), cm);
        expectLsf(cm, c.lsf, 1e-9);
    }
}

TEST(LsfTest, CompanionMethodHandlesOddOrdersAndScaledPolynomials)
{
    std::vector<double> const expected = {0.4369096333603493, 0.8036106449500227, 1.28061934436777, 1.8071014680565571,
                                          2.4221687338139164};
    GrelmVector<double> lsf;
    sp::poly2lsf_cm(dvec({1.0, -0.9, 0.4, -0.1, 0.05, 0.02}), lsf);
    expectLsf(lsf, expected, 1e-9);
    // Each coefficient is doubled, and the frequencies must stay the same, because scaling a
    // polynomial does not move its roots.
    sp::poly2lsf_cm(dvec({2, -1.8, 0.8, -0.2, 0.1, 0.04}), lsf);
    expectLsf(lsf, expected, 1e-9);

    GrelmVector<double> xP;
    GrelmVector<double> xQ;
    try {
        // Order 3 is odd, and poly2lsf_newton refuses it, while poly2lsf_cm handled order 5 above.
        sp::poly2lsf_newton(dvec({1, 0.1, 0.1, 0.1}), lsf, xP, xQ, -1, 64, false);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: poly2lsf_newton::Odd order not yet implemented");
    }
}

TEST(LsfTest, EstimatesAreRootsInTwoCosOmegaAndWarmStartConvergesAtOnce)
{
    auto const a = dvec(kCases[2].a);
    GrelmVector<double> lsf;
    GrelmVector<double> xP;
    GrelmVector<double> xQ;
    sp::poly2lsf_newton(a, lsf, xP, xQ, -1, 64, false);
    ASSERT_EQ(xP.size(), 3);
    ASSERT_EQ(xQ.size(), 3);
    std::vector<double> angles;
    for (auto const* v : {&xP, &xQ})
        for (int i = 0; i < 3; ++i)
            angles.push_back(std::acos((*v)[i] / 2));
    std::sort(angles.begin(), angles.end());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(angles[i], lsf[i]);

    // From converged estimates a single sweep changes nothing that matters.
    std::vector<double> const oldP(xP.begin(), xP.end());
    GrelmVector<double> again;
    // A single sweep is run, starting from the converged estimates.
    sp::poly2lsf_newton(a, again, xP, xQ, 1e-12, 1, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(xP[i], oldP[i], 1e-14);
    expectLsf(again, kCases[2].lsf, 1e-9);

    // Estimates of the wrong count are started cold rather than read past their end.
    GrelmVector<double> shortP(1);
    GrelmVector<double> shortQ(1);
    sp::poly2lsf_newton(a, again, shortP, shortQ, -1, 64, true);
    EXPECT_EQ(shortP.size(), 3);
    // Estimates of one element each are replaced by three fresh ones, and the result is still
    // correct.
    expectLsf(again, kCases[2].lsf, 1e-9);
}

TEST(LsfTest, DivergenceIsReported)
{
    // lsf is filled with 5.0 beforehand, so any write before the throw would show.
    GrelmVector<double> lsf(2, 5.0);
    GrelmVector<double> xP;
    GrelmVector<double> xQ;
    // Far outside the unit circle: the estimates leave [-2, 2].
    try {
        // 1 + 9z^-2 has roots with magnitude 3.
        sp::poly2lsf_newton(dvec({1, 0, 9}), lsf, xP, xQ, -1, 64, false);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: Divergence occured in Newton's method for LSF computation");
    }
    // lsf is left untouched when the iteration fails.
    EXPECT_EQ(lsf[0], 5.0);
}

} // namespace
