#include "fft/LinearPrediction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/VectorRange.h"

namespace {

using namespace grelm_test;
using grelm::Container::GrelmVector;
namespace sp = grelm::sig_proc;


TEST(LevinsonTest, SmallCases)
{
    GrelmVector<double> a(3);
    EXPECT_EQ(sp::levinson(dvec({1, 0.5, 0.25}), a), 0.75);
    EXPECT_EQ(elems(a), (std::vector<double>{1, -0.5, 0}));

    GrelmVector<double> one(1);
    EXPECT_EQ(sp::levinson(dvec({2.5}), one), 2.5);
    EXPECT_EQ(elems(one), (std::vector<double>{1}));

    GrelmVector<double> degenerate(3, 7.0);
    EXPECT_EQ(sp::levinson(dvec({0, 0.5, 0.1}), degenerate), -0.5);
    EXPECT_EQ(elems(degenerate), (std::vector<double>{1, 0, 0}));

    // A NaN first lag takes the degenerate branch as well.
    GrelmVector<double> viaNan(2, 7.0);
    EXPECT_TRUE(std::isnan(sp::levinson(dvec({std::numeric_limits<double>::quiet_NaN(), 1}), viaNan)));
    EXPECT_EQ(elems(viaNan), (std::vector<double>{1, 0}));

    // A single lag that is not a positive normal number is an order-0 model
    // of no power: its error is the lag.
    GrelmVector<double> silent(1, 7.0);
    EXPECT_EQ(sp::levinson(dvec({0}), silent), 0.0);
    EXPECT_EQ(elems(silent), (std::vector<double>{1}));
    EXPECT_TRUE(std::isnan(sp::levinson(dvec({std::numeric_limits<double>::quiet_NaN()}), silent)));
}

// Coefficients and error of an order-6 predictor, from the normal equations
// solved with scipy.linalg.solve_toeplitz.
TEST(LevinsonTest, MatchesToeplitzSolution)
{
    auto const r = dvec({0.6937193295838452, 0.5919624281374836, 0.3959929106310818, 0.25695938771355037,
                         0.22961147457251244, 0.2253333995106913, 0.1228264032086253});
    std::vector<double> const coefficients = {-1.4652441524738318, 0.7342056854629077,  0.06545742255395982,
                                              -0.24312515868109935, -0.3204499256569845, 0.4438542154921654};
    GrelmVector<double> a(7);
    a.setColumn(true);
    double const err = sp::levinson(r, a);
    EXPECT_FALSE(a.isColumn());
    EXPECT_NEAR(err, 0.06039460840651334, 1e-13);
    EXPECT_EQ(a[0], 1.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i + 1], coefficients[i], 1e-12) << i;

    // A view over a longer sequence reads only the lags it needs.
    GrelmVector<double> b(4);
    grelm::Container::VectorRange<double const> lags(r.data(), 7);
    sp::levinson(lags, b);
    EXPECT_EQ(b[0], 1.0);
}

// The lags of a pure tone, cos(w k), are predicted exactly at order 2: the
// recursion keeps the order-1 predictor, whose error sin^2 w is the last
// one above rounding, instead of dividing by a zero error on to order 40.
// A sequence that is no autocorrelation (|r_1| > r_0) keeps order 0.
TEST(LevinsonTest, StopsWhereTheErrorVanishes)
{
    double const w = 0.3;
    std::vector<double> lags(41);
    for (int k = 0; k <= 40; ++k)
        lags[k] = std::cos(w * k);
    GrelmVector<double> a(41, 7.0);
    EXPECT_NEAR(sp::levinson(dvec(lags), a), std::sin(w) * std::sin(w), 1e-15);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_NEAR(a[1], -std::cos(w), 1e-15);
    for (int l = 2; l <= 40; ++l)
        ASSERT_EQ(a[l], 0.0) << l;

    GrelmVector<double> b(3, 7.0);
    EXPECT_EQ(sp::levinson(dvec({1, 1.5, 0.2}), b), 1.0);
    EXPECT_EQ(elems(b), (std::vector<double>{1, 0, 0}));
}

TEST(LevinsonTest, SizeErrors)
{
    struct Case {
        std::vector<double> r;
        int outputs;
        char const* message;
    } const cases[] = {
        {{1, 0.5}, 3,
         "grelm error: levinson error: Input autocorr vector needs to contain at least as many elements as outvec."},
        {{}, 0, "grelm error: levinson error: output vector needs to contain at least one element."},
    };
    for (Case const& c : cases) {
        GrelmVector<double> a(c.outputs, 5.0);
        try {
            sp::levinson(dvec(c.r), a);
            ADD_FAILURE() << c.message;
        } catch (grelm::error const& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        for (double v : elems(a))
            EXPECT_EQ(v, 5.0);
    }
}

} // namespace
