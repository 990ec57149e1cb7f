/*
 * Tests find, which writes the zero-based indices of true elements of a comparison expression into
 * an output vector, and histc, which counts values per edge bin. find replaces the output
 * contents, can leave it empty, and gives it the orientation of the input. histc either resets the
 * counts or adds to them, and throws when the edges are empty or differ in number from the counts.
 */
#include "grelm/Search.h"

#include <gtest/gtest.h>

#include <vector>

#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
using grelm::base_algo::find;
using grelm::base_algo::histc;

TEST(FindTest, IndicesOfTrueElements)
{
    auto const x = vec<float>({1, 5, 2});
    auto const y = vec<float>({2, 2, 2});
    // Starts with four elements of 9 to show that find replaces the old contents rather than
    // appending to them.
    GrelmVectorDC<int> ind(4, 9);
    find(x > y, ind);
    EXPECT_EQ(std::vector<int>(ind.begin(), ind.end()), (std::vector<int>{1}));
    EXPECT_FALSE(ind.isColumn());
    find(x > 10.0f, ind);
    EXPECT_EQ(ind.size(), 0);

    auto const d = vec<double>({-3, 0.5, 4, -1}, true);
    find(abs(d) > 2, ind);
    EXPECT_TRUE(ind.isColumn());
    EXPECT_EQ(std::vector<int>(ind.begin(), ind.end()), (std::vector<int>{0, 2}));

    // Class codes as signed chars, combined conditions.
    std::vector<signed char> codes = {1, 2, 1, 3};
    std::vector<signed char> other = {0, 0, 4, 0};
    VectorRange<signed char> c1(codes.data(), 4);
    VectorRange<signed char> c2(other.data(), 4);
    find((c1 == 1) && ((c2 > 3) || (c2 < 1)), ind);
    EXPECT_EQ(std::vector<int>(ind.begin(), ind.end()), (std::vector<int>{0, 2}));
}

TEST(HistcTest, CountsPerBin)
{
    auto const values = vec<float>({0, 1, 1.5f, 2, 3, -1});
    auto const edges = vec<float>({0, 1, 2});
    auto counts = vec<int>({5, 5, 5});
    // Bins are [0, 1), [1, 2) and the value equal to the last edge: 0 | 1, 1.5 | 2 gives 1, 2, 1,
    // while 3 and -1 fall outside. With false the second call adds to these counts, giving 2, 4,
    // 2.
    histc(values, edges, counts, true);
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.end()), (std::vector<int>{1, 2, 1}));
    histc(values, edges, counts, false);
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.end()), (std::vector<int>{2, 4, 2}));

    auto single = vec<int>({0});
    // A single edge makes one bin that holds only values equal to it, here the one 2.
    histc(values, vec<float>({2}), single, true);
    EXPECT_EQ(single[0], 1);
}

TEST(HistcTest, RefusesMismatchedAndEmptyEdges)
{
    auto const values = vec<float>({1});
    auto counts = vec<int>({0, 0});
    try {
        histc(values, vec<float>({0, 1, 2}), counts, true);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: histc:: edge and output array must have the same number of elements!");
    }
    // No edges: there is no last edge to compare with.
    GrelmVector<int> noCounts;
    try {
        histc(values, GrelmVector<float>(), noCounts, true);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: histc:: edge array must hold at least one element!");
    }
}

} // namespace
