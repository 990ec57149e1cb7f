#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FftReference.h"
#include "fft/TinyTransforms.h"
#include "fft/libfft.h"

using namespace fft_reference;
using libfft_implementation::isTinySize;

namespace {

template <class T>
class TinyTransforms : public ::testing::Test {};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TinyTransforms, SampleTypes);

// The sizes above 2 that are no powers of two; 2, 4 and 8 have straight-line code of
// their own (TinyPowersOfTwoTest).
const int kTinySizes[] = {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
const int kTinyPowersOfTwo[] = {2, 4, 8};

TEST(TinyTransformSizes, AreThoseFromTwoToFifteen)
{
    std::vector<int> tiny, want(std::begin(kTinySizes), std::end(kTinySizes));
    for (int n = -1; n <= 40; ++n)
        if (isTinySize(n))
            tiny.push_back(n);
    want.insert(want.end(), std::begin(kTinyPowersOfTwo), std::end(kTinyPowersOfTwo));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(tiny, want);
}

// The straight-line code reads all of its input before it writes, so one array may be
// both: each size forward and back in place, against the reference.
TYPED_TEST(TinyTransforms, InPlaceTransformsMatchTheReference)
{
    using T = TypeParam;
    for (int n : kTinySizes) {
        SCOPED_TRACE(n);
        const std::vector<double> x = randomSignal(2L * n, 7);
        std::vector<T> points = as<T>(x);
        ASSERT_EQ(libfft::complexfft(points.data(), points.data(), n, 1, nullptr), 1);
        EXPECT_LT(relativeError(points.data(), complexDft(x)), tolerance<T>(n));
        ASSERT_EQ(libfft::complexfft(points.data(), points.data(), n, -1, nullptr), 1);
        EXPECT_LT(relativeError(points.data(), x), tolerance<T>(n));

        const std::vector<double> real(x.begin(), x.begin() + n);
        std::vector<T> values = as<T>(real);
        ASSERT_EQ(libfft::realfft(values.data(), values.data(), n, 1, nullptr), 1);
        EXPECT_LT(relativeError(values.data(), packedRealDft(real)), tolerance<T>(n));
        ASSERT_EQ(libfft::realfft(values.data(), values.data(), n, -1, nullptr), 1);
        EXPECT_LT(relativeError(values.data(), real), tolerance<T>(n));
    }
}

// What a transform gives, forward and back, through one plan source.
template <class T>
struct Results {
    std::vector<T> complexSpectrum, complexSignal, realSpectrum, realSignal;
    bool operator==(const Results&) const = default;
};

template <class T>
Results<T> transformThrough(fft_list_s* plans, const std::vector<T>& x, int n)
{
    Results<T> r{std::vector<T>(2 * n), std::vector<T>(2 * n), std::vector<T>(n), std::vector<T>(n)};
    std::vector<T> in = x;
    EXPECT_EQ(libfft::complexfft(in.data(), r.complexSpectrum.data(), n, 1, plans), 1);
    std::vector<T> spectrum = r.complexSpectrum;
    EXPECT_EQ(libfft::complexfft(r.complexSignal.data(), spectrum.data(), n, -1, plans), 1);
    EXPECT_EQ(libfft::realfft(in.data(), r.realSpectrum.data(), n, 1, plans), 1);
    spectrum = r.realSpectrum;
    EXPECT_EQ(libfft::realfft(r.realSignal.data(), spectrum.data(), n, -1, plans), 1);
    return r;
}

// Every plan source gives the same values, and a caller's list still refuses a size it
// does not hold.
TYPED_TEST(TinyTransforms, EveryPlanSourceGivesTheSameValues)
{
    using T = TypeParam;
    fft_list_s* cache = lf_create_cache();
    fft_list_s* list = lf_create_fft_list(16, 16);
    for (int n : kTinySizes) {
        SCOPED_TRACE(n);
        const std::vector<T> x = as<T>(randomSignal(2L * n, 9));
        std::vector<T> in = x, untouched(2 * n, T(5));
        EXPECT_EQ(libfft::complexfft(in.data(), untouched.data(), n, 1, list), 0);
        EXPECT_EQ(libfft::realfft(in.data(), untouched.data(), n, 1, list), 0);
        EXPECT_EQ(untouched, std::vector<T>(2 * n, T(5)));
        if constexpr (sizeof(T) == sizeof(float))
            lf_extend_fft_list_f(list, n);
        else
            lf_extend_fft_list_d(list, n);
        const Results<T> shared = transformThrough(nullptr, x, n);
        EXPECT_TRUE(transformThrough(cache, x, n) == shared);
        EXPECT_TRUE(transformThrough(list, x, n) == shared);
    }
    lf_free_fft_list(list);
    lf_free_cache(cache);
}

} // namespace
