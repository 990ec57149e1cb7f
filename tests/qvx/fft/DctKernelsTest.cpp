/*
 * Tests libfft::realdct in float and double. Direction 1 writes coefficients from the signal and
 * −1 writes the signal back from the coefficients, with the two pointers keeping those roles
 * either way. The forward result must match an unnormalised DCT-II computed in long double, the
 * inverse must restore the signal, and the input buffer must be left unchanged. Sizes that are not
 * powers of two from 2 up are refused with 0 and no output. The table builders makect and makewt
 * are checked entry by entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FftReference.h"
#include "fft/DctKernels.h"
#include "fft/libfft.h"

using namespace fft_reference;

namespace {

template <class T>
class Dct : public ::testing::Test {};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Dct, SampleTypes);

std::vector<long double> dctByDefinition(const std::vector<double>& x)
{
    const long n = static_cast<long>(x.size());
    const long double pi = 3.141592653589793238462643383279502884L;
    // cos(π(j + ½)k/n) = cos(π·m/(2n)) with m = (2j + 1)·k taken modulo 4n
    std::vector<long double> cosines(4 * n);
    for (long m = 0; m < 4 * n; ++m)
        cosines[m] = std::cos(pi * m / (2 * n));
    std::vector<long double> y(n);
    for (long k = 0; k < n; ++k)
        for (long j = 0; j < n; ++j)
            y[k] += x[j] * cosines[((2 * j + 1) * k) % (4 * n)];
    return y;
}

TYPED_TEST(Dct, SmallTransformsGiveTheDocumentedCoefficients)
{
    using T = TypeParam;
    // An impulse at 0 gives cos(πk/8) for n = 4: 1, cos(π/8), cos(π/4), cos(3π/8).
    std::vector<T> impulse = {1, 0, 0, 0}, y(4);
    ASSERT_EQ(libfft::realdct(impulse.data(), y.data(), 4, 1, nullptr), 1);
    const double want[] = {1, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(y[k], want[k], 1e-6);

    // All ones give 8 at k = 0 and zero elsewhere, and the inverse of that is all ones again, so
    // the inverse includes whatever scaling the round trip needs.
    std::vector<T> ones(8, T(1)), coefficients(8);
    ASSERT_EQ(libfft::realdct(ones.data(), coefficients.data(), 8, 1, nullptr), 1);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(coefficients[k], k == 0 ? 8 : 0, 1e-6);
    std::vector<T> back(8);
    ASSERT_EQ(libfft::realdct(back.data(), coefficients.data(), 8, -1, nullptr), 1);
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(back[j], 1, 1e-6);
}

TYPED_TEST(Dct, MatchesItsDefinitionAndItsInverse)
{
    using T = TypeParam;
    // Twelve sizes, 2 to 4096, each with a new random signal.
    for (int n = 2; n <= 4096; n *= 2) {
        SCOPED_TRACE(n);
        const std::vector<double> x = randomSignal(n, 5);
        std::vector<T> signal = as<T>(x), coefficients(n);
        ASSERT_EQ(libfft::realdct(signal.data(), coefficients.data(), n, 1, nullptr), 1);
        // The forward pass must leave its input as it was.
        EXPECT_EQ(signal, as<T>(x));
        EXPECT_LT(relativeError(coefficients.data(), dctByDefinition(x)), tolerance<T>(n));
        const std::vector<T> kept = coefficients;
        std::vector<T> back(n);
        ASSERT_EQ(libfft::realdct(back.data(), coefficients.data(), n, -1, nullptr), 1);
        EXPECT_EQ(coefficients, kept);
        EXPECT_LT(relativeError(back.data(), x), tolerance<T>(n));

        // Passing the same buffer as both arguments must also round-trip.
        ASSERT_EQ(libfft::realdct(signal.data(), signal.data(), n, 1, nullptr), 1);
        ASSERT_EQ(libfft::realdct(signal.data(), signal.data(), n, -1, nullptr), 1);
        EXPECT_LT(relativeError(signal.data(), x), tolerance<T>(n));
    }
}

TYPED_TEST(Dct, SizesThatAreNotPowersOfTwoAreRefused)
{
    using T = TypeParam;
    // Sizes 0 and 1 are refused along with 6 and 12, and the output buffer keeps its 2s.
    for (int n : {0, 1, 6, 12}) {
        std::vector<T> x(16, T(1)), y(16, T(2));
        EXPECT_EQ(libfft::realdct(x.data(), y.data(), n, 1, nullptr), 0);
        EXPECT_EQ(y, std::vector<T>(16, T(2)));
    }
}

TEST(DctKernels, TablesHoldTheirSizesAndTheDocumentedValues)
{
    const int nc = 64;
    std::vector<int> ip(20);
    std::vector<double> c(nc);
    libfft_implementation::makect(nc, ip.data(), c.data());
    EXPECT_EQ(ip[1], nc);
    // c[0] is cos(π/4) and c[nc/2] half of it; the other entries hold halved cosines in the first
    // half and halved sines mirrored from the top.
    EXPECT_NEAR(c[0], std::cos(M_PI / 4), 1e-16);
    EXPECT_NEAR(c[nc / 2], c[0] / 2, 1e-16);
    for (int j = 1; j < nc / 2; ++j) {
        EXPECT_NEAR(c[j], std::cos(j * M_PI / (2 * nc)) / 2, 1e-16);
        EXPECT_NEAR(c[nc - j], std::sin(j * M_PI / (2 * nc)) / 2, 1e-16);
    }

    const int nw = 512;
    std::vector<double> w(nw);
    libfft_implementation::makewt(nw, ip.data(), w.data());
    EXPECT_EQ(ip[0], nw);
    EXPECT_EQ(ip[1], 1);
    // delta is π/4 divided by nw/2, here π/1024.
    const double delta = M_PI / 4 / (nw / 2);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_NEAR(w[1], std::cos(M_PI / 4), 1e-16);
    EXPECT_NEAR(w[2], 0.5 / std::cos(2 * delta), 1e-15);
    EXPECT_NEAR(w[8], std::cos(8 * delta), 1e-15);
    EXPECT_NEAR(w[9], std::sin(8 * delta), 1e-15);
    EXPECT_NEAR(w[11], -std::sin(24 * delta), 1e-15);
    EXPECT_EQ((std::vector<int>(ip.begin() + 2, ip.begin() + 16)),
              (std::vector<int>{0, 16, 0, 64, 32, 96, 0, 256, 128, 384, 64, 320, 192, 448}));
}

} // namespace
