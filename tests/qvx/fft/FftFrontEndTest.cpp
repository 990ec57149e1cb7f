/*
 * Checks the libfft front end for float and double against hand-worked spectra and against FFTW
 * long double references. The cases pin the conventions every test relies on. The forward
 * transform is unscaled and the inverse divides by n. Real spectra use the packed layout of
 * FftReference.h, and an out-of-place forward call leaves its input unchanged. Each call returns 1
 * on success, or 0 when it refuses a direction or size, and then neither array is written. Further
 * tests cover in-place use, the lf_ flat functions, std::complex arrays, every size up to 5000 in
 * parallel chunks, large sizes and the aligned allocator.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FftReference.h"
#include "SanitizerBuild.h"
#include "fft/libfft.h"

using namespace fft_reference;

namespace {

template <class T>
class FftFrontEnd : public ::testing::Test {};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FftFrontEnd, SampleTypes);

// The absolute tolerance of 1e-5 is loose enough for float rounding of these small spectra.
template <class T>
void expectNear(const std::vector<T>& got, const std::vector<double>& want)
{
    // ASSERT rather than EXPECT, so a short vector stops the test before the loop reads past its
    // end.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << "index " << i;
}

TYPED_TEST(FftFrontEnd, SmallTransformsGiveTheDocumentedSpectra)
{
    using T = TypeParam;
    struct Case {
        const char* name;
        bool complex;
        int n;
        std::vector<double> signal;
        std::vector<double> spectrum;
    };
    const double s3 = std::sqrt(3.0) / 2;
    // Worked example for the ramp of 6. Value [0] is DC 21, and value [1] is Nyquist, 1-2+3-4+5-6
    // = -3. Bin 1 = -3 + 6·s3·i and bin 2 = -3 + 2·s3·i, each stored as real then imaginary. For
    // the odd size 3, bin 1 = -0.5 - s3·i: its imaginary part goes to [1] and its real part is
    // last.
    const std::vector<Case> cases = {
        {"impulse of 8", false, 8, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 1, 0}},
        {"ones of 8", false, 8, {1, 1, 1, 1, 1, 1, 1, 1}, {8, 0, 0, 0, 0, 0, 0, 0}},
        {"ramp of 6", false, 6, {1, 2, 3, 4, 5, 6}, {21, -3, -3, 2 * s3 * 3, -3, s3 * 2}},
        {"odd size 3", false, 3, {0, 1, 0}, {1, -s3, -0.5}},
        {"size 5", false, 5, {1, 2, 3, 4, 5}, {15, 0.8122992405822659, -2.5, 3.4409548011779334, -2.5}},
        {"complex impulse of 4", true, 4, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"complex ones of 3", true, 3, {1, 0, 1, 0, 1, 0}, {3, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spectrum is pre-filled with -99, so any value the transform leaves unwritten fails
        // the comparison.
        std::vector<T> signal = as<T>(c.signal), spectrum(c.signal.size(), T(-99));
        const int done = c.complex ? libfft::complexfft(signal.data(), spectrum.data(), c.n, 1, nullptr)
                                   : libfft::realfft(signal.data(), spectrum.data(), c.n, 1, nullptr);
        ASSERT_EQ(done, 1);
        expectNear(spectrum, c.spectrum);
        // A forward call must not change its input array.
        expectNear(signal, c.signal);
        std::vector<T> back(c.signal.size(), T(-99));
        // The round trip returning c.signal shows the inverse divides by n: for "ones of 8" the DC
        // value 8 becomes eight 1s again.
        const int undone = c.complex ? libfft::complexfft(back.data(), spectrum.data(), c.n, -1, nullptr)
                                     : libfft::realfft(back.data(), spectrum.data(), c.n, -1, nullptr);
        ASSERT_EQ(undone, 1);
        expectNear(back, c.signal);
    }
}

TYPED_TEST(FftFrontEnd, ABadDirectionOrSizeWritesNothing)
{
    using T = TypeParam;
    for (int n : {8, 6}) {
        for (int direction : {0, 2, -2}) {
            // Both arrays hold 2n values, so neither size is short for any call; only the
            // direction can make these calls fail.
            std::vector<T> a(2 * n, T(1)), b(2 * n, T(2));
            EXPECT_EQ(libfft::realfft(a.data(), b.data(), n, direction, nullptr), 0);
            EXPECT_EQ(libfft::complexfft(a.data(), b.data(), n, direction, nullptr), 0);
            // The DCT size is fixed at 8, which fits the 12 and 16 values of both vector sizes.
            EXPECT_EQ(libfft::realdct(a.data(), b.data(), 8, direction, nullptr), 0);
            EXPECT_EQ(a, std::vector<T>(2 * n, T(1)));
            EXPECT_EQ(b, std::vector<T>(2 * n, T(2)));
        }
    }
    std::vector<T> a(4, T(1)), b(4, T(2));
    // Zero and negative sizes are refused whatever the direction.
    for (int n : {0, -1, -8}) {
        EXPECT_EQ(libfft::realfft(a.data(), b.data(), n, 1, nullptr), 0);
        EXPECT_EQ(libfft::complexfft(a.data(), b.data(), n, -1, nullptr), 0);
    }
    // b is checked once, after all six refused calls.
    EXPECT_EQ(b, std::vector<T>(4, T(2)));
}

TYPED_TEST(FftFrontEnd, SizeOneIsTheIdentity)
{
    using T = TypeParam;
    // Two values make one complex point for complexfft of size 1; the real call reads only a[0].
    std::vector<T> a = {T(3), T(4)}, b(2, T(0));
    EXPECT_EQ(libfft::realfft(a.data(), b.data(), 1, 1, nullptr), 1);
    EXPECT_EQ(b[0], T(3));
    EXPECT_EQ(libfft::complexfft(a.data(), b.data(), 1, 1, nullptr), 1);
    EXPECT_EQ(b, a);
}

TYPED_TEST(FftFrontEnd, InPlaceTransformsRestoreTheSignalAndSeparateArraysKeepTheSource)
{
    using T = TypeParam;
    // The sizes are a power of two, a composite non-power and a prime.
    for (int n : {1024, 1000, 17}) {
        SCOPED_TRACE(n);
        // 2n values serve as n complex points, and their first n serve as the real signal.
        const std::vector<double> x = randomSignal(2 * n);
        std::vector<T> data = as<T>(x);
        // The same pointer is passed as input and output.
        ASSERT_EQ(libfft::complexfft(data.data(), data.data(), n, 1, nullptr), 1);
        ASSERT_EQ(libfft::complexfft(data.data(), data.data(), n, -1, nullptr), 1);
        EXPECT_LT(relativeError(data.data(), x), tolerance<T>(n));

        std::vector<T> real = as<T>(std::vector<double>(x.begin(), x.begin() + n));
        const std::vector<T> original = real;
        std::vector<T> spectrum(n);
        ASSERT_EQ(libfft::realfft(real.data(), spectrum.data(), n, 1, nullptr), 1);
        EXPECT_EQ(real, original);
        const std::vector<T> keptSpectrum = spectrum;
        ASSERT_EQ(libfft::realfft(real.data(), spectrum.data(), n, -1, nullptr), 1);
        EXPECT_EQ(spectrum, keptSpectrum);
        EXPECT_LT(relativeError(real.data(), std::vector<double>(x.begin(), x.begin() + n)), tolerance<T>(n));
    }
}

TYPED_TEST(FftFrontEnd, FlatTwinsAndComplexArraysMatchTheNamespaceFunctions)
{
    using T = TypeParam;
    constexpr bool isFloat = std::is_same_v<T, float>;
    for (int n : {64, 60}) {
        const std::vector<T> x = as<T>(randomSignal(2 * n));
        std::vector<T> viaNamespace(2 * n), viaTwin(2 * n), viaComplex(2 * n);
        std::vector<T> in = x;
        libfft::complexfft(in.data(), viaNamespace.data(), n, 1, nullptr);
        if constexpr (isFloat)
            lf_complexfft_f(in.data(), viaTwin.data(), n, 1);
        else
            lf_complexfft_d(in.data(), viaTwin.data(), n, 1);
        EXPECT_EQ(viaTwin, viaNamespace);

        // std::complex<T> arrays are laid out as interleaved real and imaginary pairs, so both
        // views cover the same values as the flat vectors.
        auto* cin = reinterpret_cast<std::complex<T>*>(in.data());
        auto* cout = reinterpret_cast<std::complex<T>*>(viaComplex.data());
        EXPECT_EQ(libfft::complexfft(cin, cout, n, 1, nullptr), 1);
        EXPECT_EQ(viaComplex, viaNamespace);

        std::vector<T> real(n), realTwin(n);
        // in still holds x, because the out-of-place forward call left it unchanged; its first n
        // values are the real input.
        libfft::realfft(in.data(), real.data(), n, 1, nullptr);
        if constexpr (isFloat)
            lf_realfft_f(in.data(), realTwin.data(), n, 1);
        else
            lf_realfft_d(in.data(), realTwin.data(), n, 1);
        EXPECT_EQ(realTwin, real);
    }
}

// Every size from 2 to 5000, real and complex, both precisions, in both directions, in
// chunks that ctest can run side by side.
class FftAllSizes : public ::testing::TestWithParam<int> {};

// The references of one size, computed once for both precisions.
struct SizeCase {
    // x has 2n values and real is its first n; both references are computed in long double from
    // these.
    explicit SizeCase(int size)
        : n(size), x(randomSignal(2L * size)), real(x.begin(), x.begin() + size), wantReal(packedRealDft(real)),
          wantComplex(complexDft(x))
    {
    }
    int n;
    std::vector<double> x, real;
    std::vector<long double> wantReal, wantComplex;
};

template <class T>
void checkSize(const SizeCase& c)
{
    const int n = c.n;
    std::vector<T> signal = as<T>(c.real), spectrum(n);
    ASSERT_EQ(libfft::realfft(signal.data(), spectrum.data(), n, 1, nullptr), 1);
    EXPECT_LT(relativeError(spectrum.data(), c.wantReal), tolerance<T>(n)) << "real forward, n = " << n;
    // The inverse is fed the reference spectrum rounded to T, not the forward result, so its error
    // is measured independently of the forward error.
    spectrum = as<T>(c.wantReal);
    ASSERT_EQ(libfft::realfft(signal.data(), spectrum.data(), n, -1, nullptr), 1);
    EXPECT_LT(relativeError(signal.data(), c.real), tolerance<T>(n)) << "real inverse, n = " << n;

    std::vector<T> csignal = as<T>(c.x), cspectrum(2L * n);
    ASSERT_EQ(libfft::complexfft(csignal.data(), cspectrum.data(), n, 1, nullptr), 1);
    EXPECT_LT(relativeError(cspectrum.data(), c.wantComplex), tolerance<T>(n)) << "complex forward, n = " << n;
    cspectrum = as<T>(c.wantComplex);
    ASSERT_EQ(libfft::complexfft(csignal.data(), cspectrum.data(), n, -1, nullptr), 1);
    EXPECT_LT(relativeError(csignal.data(), c.x), tolerance<T>(n)) << "complex inverse, n = " << n;
}

// One SizeCase serves both precisions, so the FFTW work is done once per size.
void checkSize(int n)
{
    const SizeCase c(n);
    checkSize<float>(c);
    checkSize<double>(c);
}

// Sanitizer builds look for races and bad memory, not rounding: they take a sample of the
// sizes and skip the largest.
#if KVX_SANITIZER_BUILD
constexpr int kSizeStride = 17;
constexpr int kLargestSanitizedSize = 1 << 17;
#else
constexpr int kSizeStride = 1;
constexpr int kLargestSanitizedSize = 1 << 30;
#endif

TEST_P(FftAllSizes, MatchTheReferenceInBothDirections)
{
    const int first = GetParam();
    // Each chunk covers [first, first + 250), capped at 5000. For example, the chunk from 4752
    // stops at 5000. Under a sanitizer, the stride of 17 samples the sizes.
    for (int n = first; n < first + 250 && n <= 5000; n += kSizeStride) {
        checkSize(n);
        // The loop stops at the first failing size, so one fault does not report hundreds of
        // failures.
        if (HasFailure())
            return;
    }
}

// The parameters are 2, 252, …, 4752: twenty chunks that can run side by side.
INSTANTIATE_TEST_SUITE_P(Chunks, FftAllSizes, ::testing::Range(2, 5001, 250));

// Large sizes: powers of two up to 2^19 and mixed sizes, among them 2·3^13, the first whose
// factorisation needs more than 13 factors.
class FftLargeSizes : public ::testing::TestWithParam<int> {};

TEST_P(FftLargeSizes, MatchTheReferenceInBothDirections)
{
    // Under a sanitizer only 1 << 16 and 1 << 17 run; the smallest other value, 177147, already
    // exceeds 131072.
    if (GetParam() > kLargestSanitizedSize)
        GTEST_SKIP() << "too slow under a sanitizer";
    checkSize(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftLargeSizes,
                         ::testing::Values(1 << 16, 1 << 17, 1 << 18, 1 << 19, 3 << 16, 390625, 177147, 3188646));

} // namespace

namespace {

TEST(FftFrontEndInterface, AlignedBlocksAndVersionTexts)
{
    // The memset proves each block is writable over its full requested size.
    for (int bytes : {1, 24, 4096}) {
        void* block = libfft::malloc_aligned(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        std::memset(block, 0, bytes);
        libfft::free_aligned(block);
    }
    // A negative size yields null, and freeing null must be accepted.
    EXPECT_EQ(lf_malloc_aligned(-1), nullptr);
    lf_free_aligned(nullptr);
    // The exact version texts are pinned, trailing space included.
    EXPECT_STREQ(fft_version(), "$libfft: undefined $ ");
    EXPECT_STREQ(libfft_implementation::fft_version_mode(), "$libfft: internal $");
    EXPECT_STREQ(libfft_implementation::fft_version_accelerate(), "$libfft: accelerate $");
}

} // namespace
