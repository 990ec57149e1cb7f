/*
 * Checks interp1m, which interpolates a table of abscissas xin and ordinates yin linearly, for
 * scalar queries, vector queries and index-range or expression inputs. The results are written
 * into several output kinds: resizable vectors, fixed views and two-point double tables. Outside
 * the table, scalar queries take the nearest end value. Vector queries carry the reached interval
 * forward, so a later query that is smaller than an earlier one is extrapolated on that interval
 * instead of being looked up again. The last test fixes which error is reported when several
 * checks would fail.
 */
#include "grelm/Interpolation.h"

#include <gtest/gtest.h>

#include <vector>

#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorAR.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
using grelm::base_algo::interp1m;
using grelm::grelm_indices::Range;

TEST(InterpolationTest, ScalarQueries)
{
    auto const xin = vec({0, 1, 2});
    auto const yin = vec({0, 10, 20});
    struct Case {
        double x;
        float y;
    } const cases[] = {{-1, 0}, {0, 0}, {0.5, 5}, {1.25, 12.5f}, {2, 20}, {7, 20}};
    for (Case const& c : cases) {
        EXPECT_EQ(interp1m(xin, yin, static_cast<float>(c.x)), c.y) << c.x;
        // The same cases are run with float and with double queries, and both must give the exact
        // float result.
        EXPECT_EQ(interp1m(xin, yin, c.x), c.y) << c.x;
    }
    // A one-point table returns its only ordinate for any query, here 100 far to the right.
    EXPECT_EQ(interp1m(vec({3}), vec({4}), 100.0f), 4.0f);
}

TEST(InterpolationTest, NarrowIntervalTakesItsLeftValue)
{
    auto const xin = vec({0, 1e-8f, 1});
    auto const yin = vec({0, 10, 20});
    // 5e-9 lies inside [0, 1e-8], yet the result is exactly 0 rather than 5, the value a full
    // interpolation would give.
    EXPECT_EQ(interp1m(xin, yin, 5e-9f), 0.0f);
    // 0.5 falls in [1e-8, 1], so 10 + 10 * (0.5 - 1e-8) / (1 - 1e-8) is about 15.
    EXPECT_NEAR(interp1m(xin, yin, 0.5f), 15.0f, 1e-5f);
    auto const xout = vec({5e-9f, 0.5f});
    GrelmVector<float> yout(2);
    // The vector form has to agree with the scalar form on both points.
    interp1m(xin, yin, xout, yout);
    EXPECT_EQ(yout[0], 0.0f);
    EXPECT_NEAR(yout[1], 15.0f, 1e-5f);
}

TEST(InterpolationTest, VectorQueriesExtrapolateBackwardsOnTheReachedInterval)
{
    auto const xin = vec({0, 1, 2});
    auto const yin = vec({0, 10, 40});
    GrelmVectorDC<float> yout(5);
    interp1m(xin, yin, vec({1.5f, 0.5f}, true), yout);
    // The DC output shrinks from 5 elements to the 2 queries and reports itself as a column.
    EXPECT_EQ(yout.size(), 2);
    EXPECT_TRUE(yout.isColumn());
    // 1.5 lies in [1, 2] with slope 30, so it gives 10 + 30 * 0.5 = 25.
    EXPECT_EQ(yout[0], 25.0f);
    // 0.5 comes after 1.5, so it is extrapolated on the same interval [1, 2]: 10 + 30 * (0.5 - 1)
    // = -5.
    EXPECT_EQ(yout[1], -5.0f);

    GrelmVector<float> clamped(5);
    interp1m(xin, yin, vec({-3, 0, 0.25f, 2, 9}), clamped);
    // With rising queries, -3 and 0 give 0, 0.25 gives 2.5, and 2 and 9 give the last value, 40.
    EXPECT_EQ(std::vector<float>(clamped.begin(), clamped.end()), (std::vector<float>{0, 0, 2.5f, 40, 40}));
}

TEST(InterpolationTest, IndexRangeAbscissasAndExpressionQueries)
{
    auto const yin = vec({0, 10, 40, 50});
    GrelmVector<float> yout(3);
    // Abscissas 2..5, queries (0..2) * 1.5 + 2.5
    interp1m(Range<int>(2, 5), yin, Range<int>(0, 2) * 1.5f + 2.5f, yout);
    // The queries are 2.5, 4 and 5.5 on abscissas 2..5: 2.5 gives 5, 4 gives 40, and 5.5 lies past
    // the end, so it takes 50.
    EXPECT_EQ(std::vector<float>(yout.begin(), yout.end()), (std::vector<float>{5, 40, 50}));

    // A view output keeps its length; a single point fills all of it.
    std::vector<float> store(4, -1);
    VectorRange<float> view(store.data(), 4);
    interp1m(vec({1}), vec({7}), vec({0, 1}), view);
    EXPECT_EQ(store, (std::vector<float>{7, 7, 7, 7}));

    // Two-point double tables, as the pitch setter uses them.
    GrelmVectorAR<double, 2> xs = {0.0, 1200.0};
    GrelmVectorAR<double, 2> ys = {1.0, 2.0};
    GrelmVectorDC<double> out(1);
    interp1m(xs, ys, GrelmVectorAR<double, 2>{600.0}, out);
    // 600 is the midpoint of 0 and 1200, so the result lies halfway between 1 and 2.
    EXPECT_EQ(out[0], 1.5);
}

TEST(InterpolationTest, ErrorsInCheckOrder)
{
    char const* const mismatch = "grelm error: interp1m: sizes of input containers xin and yin do not match!\n";
    char const* const tooShort = "grelm error: interp1m: output container does not hold enough elements for the result!\n";
    // Fails the test when the call does not throw, and otherwise compares the thrown text exactly.
    auto expectError = [](auto&& call, char const* text) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (grelm::error const& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    // xin and yin differ in size here, and the mismatch is the error reported for a scalar query.
    expectError([] { interp1m(vec({0, 1}), vec({0}), 0.5f); }, mismatch);
    expectError([] { interp1m(GrelmVector<float>(), GrelmVector<float>(), 0.5f); },
                "grelm error: interp1m: nothing to interpolate, input container xin is empty!\n");
    GrelmVector<float> out(1);
    // For a vector query, the check that the output is long enough comes first, so two queries
    // into a one-element output report tooShort even though xin and yin also differ.
    expectError([&] { interp1m(vec({0, 1}), vec({0}), vec({0, 1}), out); }, tooShort);
    // With a single query the output fits, so the size mismatch is reported next.
    expectError([&] { interp1m(vec({0, 1}), vec({0}), vec({0.5f}), out); }, mismatch);
    // The vector form has its own text for an empty table, which differs from the scalar one.
    expectError([&] { interp1m(GrelmVector<float>(), GrelmVector<float>(), vec({0.5f}), out); },
                "grelm error: interp1m: nothing to interpolate, input containers xin is empty!\n");
    // An empty query returns before the table is looked at.
    GrelmVector<float> none;
    // This does not throw, although xin and yin differ in size.
    EXPECT_NO_THROW(interp1m(vec({0, 1}), vec({0}), none, none));
}

} // namespace
