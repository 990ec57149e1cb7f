#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FftReference.h"
#include "fft/BluesteinFft.h"
#include "fft/BluesteinRealFft.h"
#include "fft/PowerOfTwoFft.h"

using namespace fft_reference;
using libfft_implementation::BluesteinFft;
using libfft_implementation::BluesteinRealFft;

namespace {

// Primes, a prime times two and a product of the small odd primes the general pass took.
const int kSizes[] = {17, 97, 4099, 8191, 2 * 4099, 2 * 3 * 5 * 7 * 11 * 13, 65521};

template <class T>
void checkComplex(int n, const std::vector<double>& x, const std::vector<long double>& want)
{
    const BluesteinFft<T> fft(n);
    std::vector<T> work(fft.workSize()), data = as<T>(x);
    fft.complexForward(data.data(), data.data(), work.data());
    EXPECT_LT(relativeError(data.data(), want), tolerance<T>(n)) << "complex forward";
    data = as<T>(want);
    fft.complexInverse(data.data(), data.data(), work.data());
    EXPECT_LT(relativeError(data.data(), x), tolerance<T>(n)) << "complex inverse";
}

template <class T>
void checkReal(int n, const std::vector<double>& x, const std::vector<long double>& want)
{
    const BluesteinRealFft<T> fft(n, nullptr);
    std::vector<T> work(fft.workSize()), signal = as<T>(x), spectrum(n);
    fft.realForward(signal.data(), spectrum.data(), work.data());
    EXPECT_LT(relativeError(spectrum.data(), want), tolerance<T>(n)) << "real forward";
    spectrum = as<T>(want);
    fft.realInverse(spectrum.data(), signal.data(), work.data());
    EXPECT_LT(relativeError(signal.data(), x), tolerance<T>(n)) << "real inverse";
}

TEST(BluesteinFft, MatchesTheReferenceForPrimeAndPrimeFactorSizes)
{
    for (int n : kSizes) {
        SCOPED_TRACE(testing::Message() << "n = " << n);
        const std::vector<double> x = randomSignal(2L * n), real(x.begin(), x.begin() + n);
        const std::vector<long double> wantComplex = complexDft(x), wantReal = packedRealDft(real);
        checkComplex<float>(n, x, wantComplex);
        checkComplex<double>(n, x, wantComplex);
        checkReal<float>(n, real, wantReal);
        checkReal<double>(n, real, wantReal);
    }
}

// The first outputs alone, as the odd real transform asks for them, and scaled.
TEST(BluesteinFft, GivesTheFirstOutputsScaled)
{
    const int n = 101;
    const std::vector<double> x = randomSignal(2L * n);
    const std::vector<long double> all = complexDft(x);
    const BluesteinFft<double> fft(n);
    std::vector<double> work(fft.workSize()), out(2 * 10, 0.0), in(x.begin(), x.end());
    fft.transform(in.data(), out.data(), 10, false, 0.5, work.data());
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(out[i], 0.5 * static_cast<double>(all[i]), 1e-12) << i;
}

// The convolution fits the transforms' sizes and holds the whole linear convolution;
// from 256 points on, the widest vector set (16 floats) divides it.
TEST(BluesteinFft, ConvolutionSizesAreVectorSizesOfAtLeastTwiceTheSize)
{
    for (int n : {1, 2, 17, 441, 4099, 8191, 65521}) {
        const int m = BluesteinFft<float>::convolutionSize(n);
        EXPECT_GE(m, 2 * n - 1) << n;
        EXPECT_TRUE(libfft_implementation::PowerOfTwoFft<float>::handles(m)) << n;
        EXPECT_TRUE(m < 256 || m % 16 == 0) << n;
    }
    EXPECT_EQ(BluesteinFft<float>::convolutionSize(441), 960);
    EXPECT_EQ(BluesteinFft<float>::convolutionSize(4099), 8640);
    EXPECT_EQ(BluesteinFft<float>::convolutionSize(8191), 16384);
}

// Sizes with a large prime factor take the convolution; the smallest sizes, those whose
// odd factors all have unrolled passes, and those whose convolution would not fit an int
// keep the mixed-radix passes.
TEST(BluesteinFft, TakesTheSizesWithLargePrimeFactors)
{
    for (int n : {97, 4099, 8191, 2 * 4099, 65521}) {
        EXPECT_TRUE(BluesteinFft<float>::preferredFor(n)) << n;
        EXPECT_TRUE(BluesteinRealFft<double>::preferredFor(n)) << n;
    }
    for (int n : {2, 3, 6, 7, 7 * 13, 11 * 13, (1 << 30) + 3}) {
        EXPECT_FALSE(BluesteinFft<double>::preferredFor(n)) << n;
        EXPECT_FALSE(BluesteinRealFft<float>::preferredFor(n)) << n;
    }
}

} // namespace
