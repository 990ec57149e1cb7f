/*
 * Tests the netlib real transform and the shared factorize routine. dffti builds the tables, dfftf
 * turns n real samples into a packed spectrum of n values, and dfftb turns that spectrum back. The
 * tests check the factor order (4, 2, 3, 5 tried first), that the factor table is big enough,
 * small spectra with the round trip, and where the twiddles sit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fft/NetlibFactors.h"
#include "fft/NetlibRealFft.h"

using namespace libfft_implementation::netlib;

namespace {

// Tables of one size, freed with the test.
template <class T>
struct RealTables {
    explicit RealTables(int n) { dffti(n, table, factors); }
    ~RealTables()
    {
        delete[] table;
        delete[] factors;
    }
    // The layout matches the complex tables: n, then the count, then the factors. For example 12
    // gives {12, 2, 4, 3}.
    std::vector<int> factorList() const { return std::vector<int>(factors + 2, factors + 2 + factors[1]); }
    T* table = nullptr;
    int* factors = nullptr;
};

TEST(NetlibRealFft, FactorsAreTriedAsFourTwoThreeFiveThenOddNumbersWithTheTwoFirst)
{
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {2, {2}},       {12, {4, 3}},          {24, {2, 4, 3}},          {360, {2, 4, 3, 3, 5}},
        {1000, {2, 4, 5, 5, 5}}, {105, {3, 5, 7}}, {7, {7}},                 {4099, {4099}},
    };
    for (const auto& [n, expected] : cases) {
        RealTables<double> t(n);
        EXPECT_EQ(t.factors[0], n);
        EXPECT_EQ(t.factorList(), expected) << "n = " << n;
    }
}

// The table had room for 13 factors; 2·3^13 needs 14 and 3^19, the most an int can need
// with these trial divisors, 19.
TEST(NetlibRealFft, SizesWithManyFactorsFitTheFactorTable)
{
    // factorize takes its trial divisors as an argument; here they are in the real transform's
    // order.
    const int trials[] = {4, 2, 3, 5};
    // Four spare entries filled with −1 make any write beyond the factors show up.
    std::vector<int> table(kFactorTableSize + 4, -1);
    // 3188646 = 2·3^13. The 2 lands at index 2 and the thirteenth 3 at index 2 + 13 = 15.
    EXPECT_EQ(factorize(3188646, table.data(), trials, 4), 14);
    EXPECT_EQ(table[2], 2);
    EXPECT_EQ(table[15], 3);
    std::fill(table.begin(), table.end(), -1);
    // 3^19 = 1162261467. Its 19 factors fill indices 2 to 20, so index 21 onward must still read
    // −1.
    EXPECT_EQ(factorize(1162261467, table.data(), trials, 4), 19);
    EXPECT_EQ(table[20], 3);
    for (std::size_t i = 21; i < table.size(); ++i)
        EXPECT_EQ(table[i], -1) << "written past the factors at " << i;
    std::fill(table.begin(), table.end(), -1);
    // 2^30 = 4^15, so trial divisor 4 takes it all in 15 factors.
    EXPECT_EQ(factorize(1 << 30, table.data(), trials, 4), 15);
}

TEST(NetlibRealFft, SmallSizesGiveThePackedSpectrum)
{
    const double s3 = 0.8660254037844386;
    struct Case {
        std::vector<double> x, want;
    };
    // The spectra follow the kernel exp(−2πijk/n). Index 0 holds bin 0 and index 1 holds the top
    // bin's leftover value. For n = 6 the values are r0, r3, r1, i1, r2, i2. For n = 3, bin 1 is
    // −1.5 + 0.866i, stored as {6, 0.866, −1.5}.
    const std::vector<Case> cases = {
        {{3, 5}, {8, -2}},
        {{1, 2, 3}, {6, s3, -1.5}},
        {{1, 2, 3, 4, 5}, {15, 0.812299240582266, -2.5, 3.440954801177933, -2.5}},
        {{1, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0}},
        {{0, s3, s3, 0, -s3, -s3}, {0, 0, 0, -3, 0, 0}},
        {{2, 2, 2, 2, 2, 2, 2}, {14, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.x.size());
        RealTables<double> t(n);
        std::vector<double> data = c.x;
        dfftf(n, data.data(), data.data(), t.table, t.factors);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(data[i], c.want[i], 1e-12) << "n = " << n << ", index " << i;
        dfftb(n, data.data(), data.data(), t.table, t.factors);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(data[i], c.x[i], 1e-12) << "n = " << n << ", index " << i;
    }
}

TEST(NetlibRealFft, TwiddlesOfEachFactorButTheLastFollowTheScratch)
{
    // 12 = 4·3: the radix-4 factor (l1 = 1, ido = 3) gets the twiddles of i = 1 for
    // j = 1, 2, 3 in blocks of ido values; the last factor gets none.
    RealTables<double> t(12);
    // The first n = 12 values are scratch, so the twiddles start there.
    const double* wa = t.table + 12;
    const double step = 2 * M_PI / 12;
    for (int j = 1; j <= 3; ++j) {
        // Block j starts at (j − 1)·ido with ido = 3 and holds cos and sin of j·2π/12.
        EXPECT_NEAR(wa[(j - 1) * 3], std::cos(j * step), 1e-15);
        EXPECT_NEAR(wa[(j - 1) * 3 + 1], std::sin(j * step), 1e-15);
    }
}

} // namespace
