#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "FftReference.h"
#include "fft/PowerOfTwoFft.h"

using namespace fft_reference;
using libfft_implementation::PowerOfTwoFft;
using libfft_implementation::SimdLevel;

namespace {

std::vector<SimdLevel> levelsOfThisMachine()
{
    std::vector<SimdLevel> levels;
    for (int level = 0; level <= static_cast<int>(libfft_implementation::bestSimdLevel()); ++level)
        levels.push_back(static_cast<SimdLevel>(level));
    return levels;
}

template <class T>
void checkComplex(const PowerOfTwoFft<T>& fft, const std::vector<double>& x)
{
    const int n = fft.size();
    std::vector<T> a(PowerOfTwoFft<T>::workSize(n)), b(a.size());
    std::vector<T> cin = as<T>(x), cout(2L * n), cback(2L * n);
    fft.complexForward(cin.data(), cout.data(), a.data(), b.data());
    EXPECT_LT(relativeError(cout.data(), complexDft(x)), tolerance<T>(n));
    fft.complexInverse(cout.data(), cback.data(), a.data(), b.data());
    EXPECT_LT(relativeError(cback.data(), x), tolerance<T>(n));
}

template <class T>
void checkLevel(SimdLevel level, int n)
{
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", n = " << n
                                    << (sizeof(T) == 4 ? ", float" : ", double"));
    const PowerOfTwoFft<T> fft(n, level);
    std::vector<T> a(PowerOfTwoFft<T>::workSize(n)), b(a.size());
    const std::vector<double> x = randomSignal(2L * n, 3);
    const std::vector<double> real(x.begin(), x.begin() + n);

    std::vector<T> in = as<T>(real), out(n), back(n);
    fft.realForward(in.data(), out.data(), a.data(), b.data());
    EXPECT_LT(relativeError(out.data(), packedRealDft(real)), tolerance<T>(n));
    fft.realInverse(out.data(), back.data(), a.data(), b.data());
    EXPECT_LT(relativeError(back.data(), real), tolerance<T>(n));

    // Turning bins 1 .. n/2 - 1 inside the inverse, and windowing the samples it
    // writes, gives the values of turning first and windowing after.
    const std::vector<double> angles = randomSignal(n, 5);
    std::vector<T> turnCos(n / 2 + 1), turnSin(n / 2 + 1), turned = out, once(n), even(n / 2 + 1), odd(n / 2 + 1);
    for (int k = 1; k < n / 2; ++k) {
        turnCos[k - 1] = static_cast<T>(std::cos(7 * angles[k]));
        turnSin[k - 1] = static_cast<T>(std::sin(7 * angles[k]));
        const T x = out[2 * k], y = out[2 * k + 1];
        turned[2 * k] = x * turnCos[k - 1] - y * turnSin[k - 1];
        turned[2 * k + 1] = x * turnSin[k - 1] + y * turnCos[k - 1];
    }
    for (int j = 0; j < (n + 1) / 2; ++j) {
        even[j] = static_cast<T>(0.5 + 0.4 * angles[2 * j]);
        odd[j] = static_cast<T>(0.5 + 0.4 * angles[(2 * j + 1) % n]);
    }
    fft.realInverse(turned.data(), back.data(), a.data(), b.data());
    fft.realInverseTurned(out.data(), turnCos.data(), turnSin.data(), nullptr, nullptr, once.data(), a.data(),
                          b.data());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(once[i], back[i]) << "sample " << i;
    fft.realInverseTurned(out.data(), turnCos.data(), turnSin.data(), even.data(), odd.data(), once.data(), a.data(),
                          b.data());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(once[i], back[i] * (i % 2 == 0 ? even[i / 2] : odd[i / 2])) << "windowed sample " << i;

    checkComplex(fft, x);
}

// Every kernel set this machine runs, at every size where the passes change shape (the
// scalar fall-back of small sizes, the first vector pass, an odd and an even count of
// radix-4 passes).
TEST(PowerOfTwoFft, EveryKernelSetMatchesTheReference)
{
    for (SimdLevel level : levelsOfThisMachine()) {
        for (int n = 1; n <= (1 << 15); n *= 2) {
            checkLevel<float>(level, n);
            checkLevel<double>(level, n);
        }
    }
}

// Multiples of four with odd prime factors up to 13: sizes whose factors of two fill no
// vector of the widest set (which then falls back to a narrower one), sizes whose first
// vector pass has sub-transforms left over for scalars, and passes of every odd radix.
TEST(PowerOfTwoFft, SizesWithOddFactorsMatchTheReference)
{
    for (SimdLevel level : levelsOfThisMachine()) {
        for (int n : {12, 20, 36, 60, 100, 192, 500, 1000, 1536, 2400, 6000, 3 << 10, 4 * 3 * 3 * 5 * 5 * 5, 28, 44,
                      52, 4 * 7 * 7, 7 << 6, 11 << 8, 13 << 9, 4 * 7 * 11 * 13, 4 * 13 * 13 * 13}) {
            checkLevel<float>(level, n);
            checkLevel<double>(level, n);
        }
    }
}

// Twice an odd number: complex transforms only, on the narrowest vector set or on scalars,
// with the passes of every odd radix after the first one of two.
TEST(PowerOfTwoFft, TwiceAnOddNumberTransformsComplexPoints)
{
    for (SimdLevel level : levelsOfThisMachine()) {
        for (int n : {6, 10, 14, 18, 22, 26, 30, 50, 90, 150, 2 * 7 * 7, 2 * 11 * 13, 2 * 3 * 5 * 7 * 11 * 13}) {
            SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", n = " << n);
            const std::vector<double> x = randomSignal(2L * n, 3);
            const PowerOfTwoFft<float> single(n, level);
            const PowerOfTwoFft<double> twice(n, level);
            EXPECT_FALSE(single.realRunsOnVectors());
            EXPECT_FALSE(twice.realRunsOnVectors());
            checkComplex(single, x);
            checkComplex(twice, x);
        }
    }
}

TEST(PowerOfTwoFft, TellsTheSizesItHandles)
{
    for (int n : {1, 2, 4, 1024, 12, 1000, 1536, 60, 28, 4 * 11 * 13})
        EXPECT_TRUE(PowerOfTwoFft<float>::handles(n)) << n;
    for (int n : {0, -4, 3, 6, 10, 30, 14, 4 * 17, 4099})
        EXPECT_FALSE(PowerOfTwoFft<float>::handles(n)) << n;
    for (int n : {2, 6, 10, 30, 14, 26, 12, 2 * 3 * 5 * 7 * 11 * 13})
        EXPECT_TRUE(PowerOfTwoFft<float>::handlesComplex(n)) << n;
    for (int n : {0, -6, 3, 15, 2 * 17, 4 * 17, 4099})
        EXPECT_FALSE(PowerOfTwoFft<float>::handlesComplex(n)) << n;
    EXPECT_THROW(PowerOfTwoFft<double>(4 * 17), std::invalid_argument);
    EXPECT_THROW(PowerOfTwoFft<double>(2 * 17), std::invalid_argument);
}

} // namespace
