/*
 * Checks the kvx::Array kernels for float and double: multiplying by a scalar, both in place and
 * into another array, filling, and converting between double and single precision. Results are
 * compared exactly, so each kernel must give the same bits as the plain per-sample expression. One
 * exception is fixed: a factor of 0 writes zeros even over infinity and NaN. The last test sweeps
 * every length from 0 to 31 and puts a sentinel past the end to catch stray writes.
 */
#include "math/Array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kvx::Array;

TEST(Array, MultiplyingInPlaceMeetsTheSpecialFactors)
{
    // Factors 0, 1 and -1 are the special cases the kernels may shortcut, and 0.5 stands for a
    // general factor.
    struct Case {
        float k;
        std::vector<float> expected;
    } const cases[] = {
        {0.0f, {0, 0, 0}}, {1.0f, {1, -2, 3}}, {-1.0f, {-1, 2, -3}}, {0.5f, {0.5f, -1, 1.5f}},
    };
    for (auto const& c : cases) {
        std::vector<float> data{1, -2, 3};
        Array::Mul(data.data(), c.k, data.size());
        EXPECT_EQ(data, c.expected) << c.k;
        std::vector<double> doubles{1, -2, 3};
        Array::Mul(doubles.data(), static_cast<double>(c.k), doubles.size());
        EXPECT_EQ(doubles, std::vector<double>(c.expected.begin(), c.expected.end())) << c.k;
    }
}

TEST(Array, MultiplyingIntoAnotherArray)
{
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> const in{inf, std::nanf(""), 2.0f};
    std::vector<float> out(3, 5.0f);
    // Zero writes zeros whatever the input holds.
    Array::Mul(out.data(), in.data(), 0.0f, 3);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));
    Array::Mul(out.data(), in.data(), -1.0f, 3);
    // -1 must behave as a real negation, turning infinity into -infinity.
    EXPECT_EQ(out[0], -inf);
    EXPECT_EQ(out[2], -2.0f);
    Array::Mul(out.data(), in.data(), 1.0f, 3);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], 2.0f);

    std::vector<double> const inD{1.0, 2.0};
    std::vector<double> outD(2);
    Array::Mul(outD.data(), inD.data(), 3.0, 2);
    EXPECT_EQ(outD, (std::vector<double>{3.0, 6.0}));
    // The same array in and out scales in place.
    Array::Mul(outD.data(), outD.data(), 0.5, 2);
    EXPECT_EQ(outD, (std::vector<double>{1.5, 3.0}));

    // A length of 0 must write nothing, so the 2.0 from the previous call survives.
    Array::Mul(out.data(), in.data(), 4.0f, 0);
    EXPECT_EQ(out[2], 2.0f);
}

TEST(Array, FillAndConversions)
{
    std::vector<float> data(5);
    Array::Fill(data.data(), 0.25f, 5);
    EXPECT_EQ(data, std::vector<float>(5, 0.25f));

    std::vector<double> const doubles{0.1, -1e300, 1e-50, 3.0};
    std::vector<float> singles(4);
    Array::DoubleToSingle(singles.data(), doubles.data(), 4);
    // Each conversion rounds as a cast does: 0.1 becomes the nearest float, -1e300 overflows to
    // -infinity, and 1e-50 underflows to zero.
    EXPECT_EQ(singles[0], 0.1f);
    EXPECT_EQ(singles[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(singles[2], 0.0f);
    EXPECT_EQ(singles[3], 3.0f);

    std::vector<double> back(4);
    Array::SingleToDouble(back.data(), singles.data(), 4);
    // Widening back is exact, so 0.1 returns as the float value of 0.1, not as the original
    // double.
    EXPECT_EQ(back[0], static_cast<double>(0.1f));
    EXPECT_EQ(back[3], 3.0);
}

// Four samples a step, then one at a time: every length up to seven steps and
// a tail, each sample in its own place and rounded as a single cast rounds it
// (ties, values between two floats, overflow, the smallest magnitudes of
// either sign).
TEST(Array, ConversionsMatchTheCastOfEachSampleAtEveryLength)
{
    std::vector<double> doubles;
    // Signs alternate, and the offset i * 2^-25 sits below float precision, so rounding is
    // exercised. For example, i = 2 adds 2^-24, half a float step, which is an exact tie.
    // Exponents step by 9 from 2^-60, so samples past i = 20 exceed the float range.
    for (int i = 0; i < 31; ++i)
        doubles.push_back((i % 2 == 0 ? 1.0 : -1.0) * (1.0 + i * std::ldexp(1.0, -25)) * std::ldexp(1.0, i * 9 - 60));
    // Four samples are overwritten with double overflow values and double denormals, which become
    // infinities and signed zeros as floats.
    doubles[3] = 1e300;
    doubles[6] = 1e-320;
    doubles[19] = -1e-320;
    doubles[26] = -1e300;
    for (unsigned long n = 0; n <= doubles.size(); ++n) {
        // One extra slot holds a sentinel of 7, so any write at index n or beyond is caught.
        std::vector<float> singles(n + 1, 7.0f);
        Array::DoubleToSingle(singles.data(), doubles.data(), n);
        std::vector<double> back(n + 1, 7.0);
        Array::SingleToDouble(back.data(), singles.data(), n);
        for (unsigned long i = 0; i < n; ++i) {
            EXPECT_EQ(singles[i], static_cast<float>(doubles[i])) << n << " " << i;
            EXPECT_EQ(back[i], static_cast<double>(singles[i])) << n << " " << i;
        }
        EXPECT_EQ(singles[n], 7.0f) << n;
        EXPECT_EQ(back[n], 7.0) << n;
    }
}
