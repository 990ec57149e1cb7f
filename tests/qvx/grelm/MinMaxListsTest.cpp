/*
 * Tests getMinMaxLists, which fills two lists of indices into a spectrum: its minima and its
 * maxima. extrema runs it on any container type and copies both lists into std::vector<int> for
 * comparison. The fixed cases cover peaks, valleys, plateaus, the fallback for a plateau that runs
 * to the end, and inputs too short to scan. Further tests check that range and strided views give
 * the same lists as a plain vector, and that random spectra keep the alternating structure.
 */
#include "grelm/MinMaxLists.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "grelm/GrelmVector.h"
#include "grelm/VectorRange.h"
#include "grelm/VectorSlice.h"

namespace {

using grelm::Container::GrelmVectorDC;
using Ints = std::vector<int>;

Ints listOf(GrelmVectorDC<int> const& v) { return Ints(v.begin(), v.end()); }

// This is a template so that GrelmVector, VectorRange and VectorSlice all reach the same
// getMinMaxLists overloads.
template <class X>
std::pair<Ints, Ints> extrema(X const& x)
{
    GrelmVectorDC<int> minima, maxima;
    getMinMaxLists(x, minima, maxima);
    return {listOf(minima), listOf(maxima)};
}

TEST(MinMaxLists, PeaksValleysAndPlateaus)
{
    // The cases show the scan's rules. Each list is bounded by minima at 1 and n - 2, and a
    // plateau reports its middle index: the peak 1 1 1 at 1..3 gives 2, and the valley 0 0 0 at
    // 4..6 gives 5.
    struct Case {
        std::vector<float> x;
        Ints minima, maxima;
    } const cases[] = {
        {{0, 1, 2, 3, 2, 1, 0, 1, 2, 1, 0}, {1, 6, 9}, {3, 8}},
        {{0, 5, 4, 3, 4, 5, 4, 0}, {1, 3, 6}, {1, 5}},
        {{0, 1, 1, 1, 0, 0, 0, 2, 0}, {1, 5, 7}, {2, 7}},
        {{0, 1, 2, 3, 4, 5, 6}, {1, 5}, {5}},
        {{0, 1, 2, 2, 2, 2, 2}, {1, 6}, {3}}, // a plateau reaching the end: the fallback
        // too short for the scan: the first largest between the two ends
        {{1, 3, 3}, {0, 2}, {1}},
        {{4, 4, 4}, {0, 2}, {0}},
        {{2, 1}, {0, 1}, {0}},
        {{5}, {0, 0}, {0}},
        {{}, {1, -1}, {0}},
    };
    for (Case const& c : cases) {
        grelm::Container::GrelmVector<float> v(static_cast<int>(c.x.size()));
        std::copy(c.x.begin(), c.x.end(), v.begin());
        auto const [minima, maxima] = extrema(v);
        EXPECT_EQ(minima, c.minima) << ::testing::PrintToString(c.x);
        EXPECT_EQ(maxima, c.maxima) << ::testing::PrintToString(c.x);
    }
}

TEST(MinMaxLists, ViewsAndSlicesGiveTheSameLists)
{
    std::vector<double> data = {0, 5, 4, 3, 4, 5, 4, 0};
    // A VectorRange over doubles should find the same maxima as the float case {0, 5, 4, 3, 4, 5,
    // 4, 0}.
    EXPECT_EQ(extrema(grelm::Container::VectorRange<double>(data.data(), 8)).second, (Ints{1, 5}));
    std::vector<float> interleaved;
    for (double d : data) {
        interleaved.push_back(static_cast<float>(d));
        // The -99 fillers would become minima if they were read. Read with a step of 2, the slice
        // sees only the original eight values and must give the same lists.
        interleaved.push_back(-99);
    }
    auto const [minima, maxima] = extrema(grelm::Container::VectorSlice<float>(interleaved.data(), 8, 2));
    EXPECT_EQ(minima, (Ints{1, 3, 6}));
    EXPECT_EQ(maxima, (Ints{1, 5}));
}

TEST(MinMaxLists, RandomSpectraInterleaveTheirExtrema)
{
    std::mt19937 rng(3);
    // With only four levels there are many equal neighbours, so plateaus of every length are
    // common.
    std::uniform_int_distribution<int> level(0, 3), length(1, 40);
    for (int round = 0; round < 5000; ++round) {
        int const n = length(rng);
        grelm::Container::GrelmVector<float> x(n);
        for (float& v : x)
            v = static_cast<float>(level(rng));
        auto const [minima, maxima] = extrema(x);
        std::string const where = ::testing::PrintToString(Ints(x.begin(), x.end()));
        // The structure must hold for every input: one more minimum than maxima, with each maximum
        // lying between the minima on either side of it.
        ASSERT_EQ(minima.size(), maxima.size() + 1) << where;
        for (std::size_t j = 0; j < maxima.size(); ++j) {
            ASSERT_LE(minima[j], maxima[j]) << where;
            ASSERT_LE(maxima[j], minima[j + 1]) << where;
        }
        // The fallback gives minima {1, n - 1} and maxima {n / 2}, which breaks the position rules
        // below, as do inputs of three values or fewer. Those rounds keep only the structural
        // check.
        bool const fallback = maxima.size() == 1 && maxima[0] == n / 2 && minima == Ints{1, n - 1};
        if (n <= 3 || fallback)
            continue;
        for (int m : maxima) {
            ASSERT_GE(m, 1) << where;
            ASSERT_LE(m, n - 2) << where;
            // The neighbour comparisons stay within indices 1..n-2, so the end samples are never
            // compared with a maximum.
            if (m > 1) {
                ASSERT_GE(x[m], x[m - 1]) << where;
            }
            if (m < n - 2) {
                ASSERT_GE(x[m], x[m + 1]) << where;
            }
        }
    }
}

} // namespace
