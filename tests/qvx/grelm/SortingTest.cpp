/*
 * Tests sort, sortind and median. sort writes the sorted values and the zero-based source index of
 * each one: descending for mode texts such as descend or Down, ascending for null or ascend. It
 * keeps the orientation of the input and refuses an output that is the input itself. It also has a
 * form that returns a matrix shaped like the input. median returns the middle value, averages the
 * two middle ones for an even count, and gives NaN on empty input.
 */
#include "grelm/Sorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorDC.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
using grelm::base_algo::sort;
using grelm::base_algo::sortind;
using grelm::basic_ops::helper_median::median;

TEST(SortingTest, SortWithPermutation)
{
    // Each index names the position in 3, 1, 2 that the sorted value came from: descending takes
    // 3, 2, 1 from positions 0, 2, 1, and ascending takes 1, 2, 3 from positions 1, 2, 0.
    struct Case {
        char const* mode;
        std::vector<float> sorted;
        std::vector<int> ind;
    } const cases[] = {
        {"descend", {3, 2, 1}, {0, 2, 1}},
        {"Down", {3, 2, 1}, {0, 2, 1}},
        {nullptr, {1, 2, 3}, {1, 2, 0}},
        {"ascend", {1, 2, 3}, {1, 2, 0}},
    };
    for (Case const& c : cases) {
        auto const data = vec<float>({3, 1, 2});
        GrelmVector<float> out;
        GrelmVectorDC<int> ind;
        sort(data, out, ind, c.mode);
        EXPECT_EQ(elems(out), c.sorted) << (c.mode ? c.mode : "null");
        EXPECT_EQ(elems(ind), c.ind);
    }
    auto column = vec<float>({2, 1}, true);
    GrelmVector<float> out;
    GrelmVector<int> ind;
    sort(column, out, ind, nullptr);
    EXPECT_TRUE(out.isColumn());
    EXPECT_TRUE(ind.isColumn());
    EXPECT_EQ(elems(out), (std::vector<float>{1, 2}));
}

TEST(SortingTest, SortIndicesAlongTheOtherDimensionIsIdentity)
{
    auto const row = vec<float>({3, 1, 2});
    GrelmVector<int> ind;
    // For a row, dimension 2 runs along the row and gives the sorting permutation, while dimension
    // 1 and the value 7 both give the identity.
    sortind(row, ind, 1, nullptr);
    EXPECT_EQ(elems(ind), (std::vector<int>{0, 1, 2}));
    sortind(row, ind, 7, nullptr);
    EXPECT_EQ(elems(ind), (std::vector<int>{0, 1, 2}));
    sortind(row, ind, 2, nullptr);
    EXPECT_EQ(elems(ind), (std::vector<int>{1, 2, 0}));
}

TEST(SortingTest, InPlaceSortIsRefused)
{
    auto data = vec<float>({3, 1, 2});
    // sort treats sharer, copied from data, as an in-place output and throws before writing, so
    // data keeps its order.
    GrelmVector<float> sharer(data);
    GrelmVector<int> ind;
    try {
        sort(data, sharer, ind, nullptr);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.getErrId(), "grelm::error");
        EXPECT_STREQ(e.what(), "grelm error: sort (const Tin& datain, Tout& dataout, Tind& outind...) called with "
                               "inplace arguments\n");
    }
    EXPECT_EQ(elems(data), (std::vector<float>{3, 1, 2}));
}

TEST(SortingTest, SortIntoMatrix)
{
    auto const column = vec<double>({3, -1, 2}, true);
    auto const m = sort(column);
    EXPECT_EQ(m.rows(), 3);
    EXPECT_EQ(m.cols(), 1);
    EXPECT_EQ(std::vector<double>(m.data(), m.data() + 3), (std::vector<double>{-1, 2, 3}));
    auto const r = sort(vec<double>({5, 4}));
    EXPECT_EQ(r.rows(), 1);
    EXPECT_EQ(r.cols(), 2);
    EXPECT_EQ(r(0, 0), 4.0);
}

TEST(SortingTest, Medians)
{
    float m = 0;
    int ilo = -2;
    int ihi = -2;
    // ilo and ihi start at -2 to show that median overwrites them; for 5, 1, 3 the middle value 3
    // sits at index 2, so both are 2.
    median(vec<float>({5, 1, 3}), m, ilo, ihi);
    EXPECT_EQ(m, 3.0f);
    EXPECT_EQ(ilo, 2);
    EXPECT_EQ(ihi, 2);
    // With four values the two middles are 2 at index 3 and 3 at index 2, averaged to 2.5; ilo
    // gets the lower value's index and ihi the upper one's.
    median(vec<float>({4, 1, 3, 2}), m, ilo, ihi);
    EXPECT_EQ(m, 2.5f);
    EXPECT_EQ(ilo, 3);
    EXPECT_EQ(ihi, 2);
    EXPECT_EQ(median(vec<float>({4, 1, 3, 2}), m), 2.5f);
    EXPECT_EQ(median(vec<float>({7}), m), 7.0f);
    // Empty input gives NaN, both as the result and in m, and sets ilo to -1.
    EXPECT_TRUE(std::isnan(median(GrelmVector<float>(), m)));
    median(GrelmVector<float>(), m, ilo, ihi);
    EXPECT_TRUE(std::isnan(m));
    EXPECT_EQ(ilo, -1);
}

} // namespace
