#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/RegionSums.h"

namespace {

using Ints = grelm::Container::GrelmVectorDC<int>;

Ints ints(std::vector<int> const& v)
{
    Ints out;
    out.resize(static_cast<int>(v.size()));
    for (int i = 0; i < out.size(); ++i)
        out[i] = v[i];
    return out;
}

// Every layout of regions gives, bit for bit, the sums of a plain loop over
// each region's bins in rising order: regions with the usual one-bin gap,
// regions that touch, empty ones, odd and even counts, and regions that
// overlap or run backwards; bins past the last region's end are read but do
// not count.
TEST(RegionSumsTest, SumsEqualThoseOfAPlainLoop)
{
    struct Case {
        char const* name;
        std::vector<int> bounds, maxima;
    } const cases[] = {
        {"one-bin gaps", {0, 4, 9, 13, 20}, {2, 6, 11, 16}},
        {"touching", {0, 5, 10, 16}, {5, 10, 12}},
        {"one region", {3, 11}, {6}},
        {"empty region", {3, 3, 8, 8, 14}, {3, 5, 8, 10}},
        {"odd count", {1, 4, 6, 9, 15, 18, 25}, {2, 5, 7, 12, 16, 20}},
        {"overlapping", {0, 4, 8, 12}, {6, 9, 14}},
        {"backwards", {5, 2, 9}, {6, 4}},
        {"no region", {7}, {}},
    };
    int const bins = 32;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> terms(4 * bins);
    for (int j = 0; j < bins; ++j) {
        // Magnitudes far apart, so that the order of the additions shows.
        terms[4 * j] = value(random) * std::pow(10.0f, static_cast<float>(j % 9 - 4));
        terms[4 * j + 1] = j % 5 == 0 ? -0.0f : value(random);
        terms[4 * j + 2] = value(random) * 1e7f;
        terms[4 * j + 3] = 0.0f;
    }
    // Past every region's end the bins read but not counted hold NaN, which
    // any sum they entered would show.
    for (int j = 25; j < bins; ++j)
        for (int t = 0; t < 4; ++t)
            terms[4 * j + t] = std::nanf("");
    RegionSums sums;
    sums.reserve(bins);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        sums.sum(terms.data(), ints(c.bounds), ints(c.maxima));
        for (int k = 0; k < static_cast<int>(c.maxima.size()); ++k) {
            int const s = c.bounds[k], e = std::max(c.maxima[k], c.bounds[k + 1] - 1);
            for (int t = 0; t < 3; ++t) {
                double expected = 0.0;
                for (int j = s; j < e; ++j)
                    expected += terms[4 * j + t];
                EXPECT_EQ(sums.region(k)[t], expected) << "region " << k << " term " << t;
                EXPECT_FALSE(std::signbit(sums.region(k)[t]) && expected == 0.0) << "a sum of nothing is +0";
            }
        }
    }
}

} // namespace
