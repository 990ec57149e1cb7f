/*
 * Typed tests, for float and double, of PairedRealFft. makeTables builds the tables, and
 * realForward and realInverse use them. Each size is checked against the reference DFT both ways.
 * The in-place calls must match the out-of-place ones bit for bit, and realInverse must not write
 * its input. handles accepts even sizes from 4 up, and the constructor throws
 * std::invalid_argument otherwise.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "FftReference.h"
#include "fft/PairedRealFft.h"

using namespace fft_reference;
using libfft_implementation::PairedRealFft;

namespace {

template <class T>
class PairedRealFftTest : public ::testing::Test {};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PairedRealFftTest, SampleTypes);

// A user's tables, owned.
template <class T>
struct Tables {
    explicit Tables(const PairedRealFft<T>& fft)
    {
        T* table = nullptr;
        int* factors = nullptr;
        // makeTables sets both pointers; the unique_ptr<T[]> members then free them with delete[].
        fft.makeTables(table, factors);
        mTable.reset(table);
        mFactors.reset(factors);
    }
    std::unique_ptr<T[]> mTable;
    std::unique_ptr<int[]> mFactors;
};

// Pairs of an odd count (a prime, several small factors) and of an even one (whose middle
// bin pairs with itself), the smallest among them; separate arrays and in place.
TYPED_TEST(PairedRealFftTest, MatchesTheReferenceInBothDirectionsAndInPlace)
{
    using T = TypeParam;
    // n/2 here is 2, 3, 17, 65, 81, 34, 102 and 1009, so both odd and even half sizes are covered.
    for (int n : {4, 6, 34, 130, 162, 68, 2 * 2 * 3 * 17, 2 * 1009}) {
        SCOPED_TRACE(n);
        const PairedRealFft<T> fft(n);
        Tables<T> tables(fft);
        const std::vector<double> x = randomSignal(n, 5);
        const std::vector<T> signal = as<T>(x);
        std::vector<T> spectrum(n), inPlace = signal;
        fft.realForward(signal.data(), spectrum.data(), tables.mTable.get(), tables.mFactors.get());
        EXPECT_LT(relativeError(spectrum.data(), packedRealDft(x)), tolerance<T>(n));
        fft.realForward(inPlace.data(), inPlace.data(), tables.mTable.get(), tables.mFactors.get());
        // EXPECT_EQ means working in place must not change a single rounding.
        EXPECT_EQ(inPlace, spectrum);

        const std::vector<T> kept = spectrum;
        std::vector<T> back(n);
        fft.realInverse(spectrum.data(), back.data(), tables.mTable.get(), tables.mFactors.get());
        // With a separate output, realInverse must leave the spectrum it read untouched.
        EXPECT_EQ(spectrum, kept);
        EXPECT_LT(relativeError(back.data(), x), tolerance<T>(n));
        fft.realInverse(inPlace.data(), inPlace.data(), tables.mTable.get(), tables.mFactors.get());
        EXPECT_EQ(inPlace, back);
    }
}

TEST(PairedRealFft, TakesEvenSizesOfAtLeastFour)
{
    // 2 is even but below the minimum of 4, so it joins 35, zero and the negatives among the
    // refused sizes.
    for (int n : {4, 6, 34, 1 << 20})
        EXPECT_TRUE(PairedRealFft<float>::handles(n)) << n;
    for (int n : {-4, 0, 1, 2, 3, 35})
        EXPECT_FALSE(PairedRealFft<float>::handles(n)) << n;
    EXPECT_THROW(PairedRealFft<double>(35), std::invalid_argument);
}

} // namespace
