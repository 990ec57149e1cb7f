#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fft/PowerOfTwoFft.h"
#include "fft/libfft.h"

using libfft_implementation::PowerOfTwoFft;

namespace {

template <class T>
class TinyPowersOfTwo : public ::testing::Test {};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TinyPowersOfTwo, SampleTypes);

// Ordinary values in [-1, 1), with values of every other class among them unless
// `ordinaryOnly`: zeros of both signs, infinities, NaN, subnormal and huge ones.
template <class T>
std::vector<T> mixedValues(int count, bool ordinaryOnly, std::mt19937& generator)
{
    using Limits = std::numeric_limits<T>;
    const T specials[] = {T(0), -T(0), Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
                          Limits::denorm_min(), -Limits::max()};
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 2 * static_cast<int>(std::size(specials)));
    std::vector<T> values(count);
    for (T& v : values) {
        const int which = ordinaryOnly ? -1 : pick(generator);
        v = which >= 0 && which < static_cast<int>(std::size(specials)) ? specials[which]
                                                                        : static_cast<T>(uniform(generator));
    }
    return values;
}

// Equal bits, or NaN on both sides (which NaN an operation passes on depends on its
// operands' order, which the compiler may swap).
template <class T>
bool sameValue(T a, T b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
void expectSameValues(const std::vector<T>& tiny, const std::vector<T>& kernels, const char* what)
{
    for (std::size_t i = 0; i < tiny.size(); ++i)
        ASSERT_TRUE(sameValue(tiny[i], kernels[i]))
            << what << ", value " << i << ": " << tiny[i] << " against the kernels' " << kernels[i];
}

// What the straight-line code and the kernels give for one input, in all four kinds; the
// straight-line code in place as well.
template <class T>
void compareWithKernels(int n, const std::vector<T>& input)
{
    const PowerOfTwoFft<T> kernels(n);
    std::vector<T> a(PowerOfTwoFft<T>::workSize(n)), b(a.size());
    std::vector<T> want(2 * n), got(2 * n), inPlace = input;

    kernels.complexForward(input.data(), want.data(), a.data(), b.data());
    std::vector<T> in = input;
    ASSERT_EQ(libfft::complexfft(in.data(), got.data(), n, 1, nullptr), 1);
    expectSameValues(got, want, "complex forward");
    ASSERT_EQ(libfft::complexfft(inPlace.data(), inPlace.data(), n, 1, nullptr), 1);
    expectSameValues(inPlace, want, "complex forward in place");

    kernels.complexInverse(input.data(), want.data(), a.data(), b.data());
    ASSERT_EQ(libfft::complexfft(got.data(), in.data(), n, -1, nullptr), 1);
    expectSameValues(got, want, "complex inverse");
    inPlace = input;
    ASSERT_EQ(libfft::complexfft(inPlace.data(), inPlace.data(), n, -1, nullptr), 1);
    expectSameValues(inPlace, want, "complex inverse in place");

    want.resize(n);
    got.resize(n);
    kernels.realForward(input.data(), want.data(), a.data(), b.data());
    ASSERT_EQ(libfft::realfft(in.data(), got.data(), n, 1, nullptr), 1);
    expectSameValues(got, want, "real forward");
    inPlace.assign(input.begin(), input.begin() + n);
    ASSERT_EQ(libfft::realfft(inPlace.data(), inPlace.data(), n, 1, nullptr), 1);
    expectSameValues(inPlace, want, "real forward in place");

    kernels.realInverse(input.data(), want.data(), a.data(), b.data());
    ASSERT_EQ(libfft::realfft(got.data(), in.data(), n, -1, nullptr), 1);
    expectSameValues(got, want, "real inverse");
    inPlace.assign(input.begin(), input.begin() + n);
    ASSERT_EQ(libfft::realfft(inPlace.data(), inPlace.data(), n, -1, nullptr), 1);
    expectSameValues(inPlace, want, "real inverse in place");
}

// The sizes 2, 4 and 8 run on straight-line code of their own at the top level, and the
// kernels inside larger transforms: both must give the same values.
TYPED_TEST(TinyPowersOfTwo, GiveTheKernelsValuesForValuesOfEveryClass)
{
    using T = TypeParam;
    std::mt19937 generator(11);
    for (int n : {2, 4, 8}) {
        for (int trial = 0; trial < 200; ++trial) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", trial " << trial);
            compareWithKernels(n, mixedValues<T>(2 * n, trial % 4 == 0, generator));
            if (this->HasFatalFailure())
                return;
        }
    }
}

} // namespace
