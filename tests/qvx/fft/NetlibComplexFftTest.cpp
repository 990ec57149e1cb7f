/*
 * Tests the netlib complex transform. zffti builds a twiddle table and a factor list for one size,
 * and zfftf and zfftb read both to transform interleaved real and imaginary pairs, here in place.
 * ComplexTables owns the two arrays zffti hands back. The tests cover the factor order, small
 * spectra that pin down the sign and the scaling, the forward-then-backward round trip, and where
 * a prime factor's unit roots sit in the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "fft/NetlibComplexFft.h"

using namespace libfft_implementation::netlib;

namespace {

template <class T>
struct ComplexTables {
    // zffti sets both pointers to new arrays, and the destructor frees them with delete[].
    explicit ComplexTables(int n) { zffti(n, table, factors); }
    ~ComplexTables()
    {
        delete[] table;
        delete[] factors;
    }
    // factors[0] holds n, factors[1] the count of factors, and the factors follow from index 2;
    // for example n = 24 gives {24, 3, 2, 3, 4}.
    std::vector<int> factorList() const { return std::vector<int>(factors + 2, factors + 2 + factors[1]); }
    T* table = nullptr;
    int* factors = nullptr;
};

TEST(NetlibComplexFft, FactorsAreTriedAsThreeFourTwoFiveThenOddNumbersWithTheTwoFirst)
{
    // The expected lists fix the order: 12 splits as 3 then 4, while 24 and 1000 put their single
    // 2 ahead of the rest. 105 and 7 show odd factors beyond 5.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {2, {2}},          {6, {2, 3}}, {12, {3, 4}}, {24, {2, 3, 4}}, {360, {2, 3, 3, 4, 5}},
        {1000, {2, 4, 5, 5, 5}}, {105, {3, 5, 7}}, {7, {7}},
    };
    for (const auto& [n, expected] : cases) {
        ComplexTables<double> t(n);
        EXPECT_EQ(t.factors[0], n);
        EXPECT_EQ(t.factorList(), expected) << "n = " << n;
    }
}

// The forward result is unscaled, as the two-point case shows. The backward result still has to
// equal the input, so the backward pass carries the 1/n.
std::vector<double> transformed(std::vector<std::complex<double>> points)
{
    const int n = static_cast<int>(points.size());
    ComplexTables<double> t(n);
    std::vector<double> data;
    for (auto p : points) {
        data.push_back(p.real());
        data.push_back(p.imag());
    }
    // Input and output are the same buffer, so this exercises the in-place path.
    zfftf(n, data.data(), data.data(), t.table, t.factors);
    std::vector<double> back = data;
    zfftb(n, back.data(), back.data(), t.table, t.factors);
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(back[2 * j], points[j].real(), 1e-12);
        EXPECT_NEAR(back[2 * j + 1], points[j].imag(), 1e-12);
    }
    return data;
}

TEST(NetlibComplexFft, SmallSizesFixTheSignConvention)
{
    // Worked case: the sum (3+5, 1+2) = (8, 3) and the difference (3−5, 1−2) = (−2, −1), with no
    // 1/n applied.
    EXPECT_EQ(transformed({{3, 1}, {5, 2}}), (std::vector<double>{8, 3, -2, -1}));
    const std::vector<double> impulse = transformed({{1, 0}, {0, 0}, {0, 0}});
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(impulse[2 * k], 1, 1e-15);
        EXPECT_NEAR(impulse[2 * k + 1], 0, 1e-15);
    }
    // exp(+2πij/6) lands in bin 1 and exp(−2πij/6) in bin 5, each with height 6. This shows the
    // forward kernel is exp(−2πijk/n).
    for (int sign : {1, -1}) {
        std::vector<std::complex<double>> tone;
        for (int j = 0; j < 6; ++j)
            tone.push_back(std::polar(1.0, sign * 2 * M_PI * j / 6));
        const std::vector<double> spectrum = transformed(tone);
        const int peak = sign > 0 ? 1 : 5;
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(spectrum[2 * k], k == peak ? 6 : 0, 1e-12) << "sign " << sign << ", bin " << k;
            EXPECT_NEAR(spectrum[2 * k + 1], 0, 1e-12);
        }
    }
    // 11 is prime, so one general factor handles it; bin 0 holds 11·(2, −1) = (22, −11).
    const std::vector<double> constant = transformed(std::vector<std::complex<double>>(11, {2, -1}));
    EXPECT_NEAR(constant[0], 22, 1e-12);
    EXPECT_NEAR(constant[1], -11, 1e-12);
    for (int i = 2; i < 22; ++i)
        EXPECT_NEAR(constant[i], 0, 1e-12);
}

TEST(NetlibComplexFft, AGeneralFactorKeepsItsUnitRootsInTheFirstPairOfEachBlock)
{
    // 17 = one factor of 17 (l1 = 1, ido = 1): sub-block j holds exp(2πi·j/17) in pair 0,
    // and the last block's spare pair stays in the table's last two values. The unrolled
    // radices keep 1 there, as their passes multiply by it.
    ComplexTables<double> t(17);
    // The twiddles start after the first 2n = 34 values of the table.
    const double* wa = t.table + 34;
    for (int j = 1; j <= 16; ++j) {
        EXPECT_NEAR(wa[2 * (j - 1)], std::cos(2 * M_PI * j / 17), 1e-15) << j;
        EXPECT_NEAR(wa[2 * (j - 1) + 1], std::sin(2 * M_PI * j / 17), 1e-15) << j;
    }
    EXPECT_NEAR(wa[32], std::cos(2 * M_PI * 16 / 17), 1e-15);
    for (int p : {7, 11, 13}) {
        ComplexTables<double> unrolled(p);
        for (int j = 1; j < p; ++j) {
            // For p = 7, 11 and 13, the same slot checked at 17 holds exactly 1 + 0i instead of a
            // unit root.
            EXPECT_EQ(unrolled.table[2 * p + 2 * (j - 1)], 1.0) << p << ", block " << j;
            EXPECT_EQ(unrolled.table[2 * p + 2 * (j - 1) + 1], 0.0) << p << ", block " << j;
        }
    }
}

} // namespace
