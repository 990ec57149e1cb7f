/*
 * Checks the libfft conversions between spectrum layouts: packed real spectra to polar pairs and
 * back, Cartesian pairs to polar and back, unpacking and repacking of a real spectrum, and phase
 * detrending of Cartesian pairs and of bare phases. Each test uses a few hand-picked values whose
 * results can be worked out by hand. Most tests then run the reverse conversion and check that the
 * input comes back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fft/libfft.h"

namespace {

// The packed layout holds DC in element 0, Nyquist in element 1, then re/im pairs. The polar
// output puts DC first and Nyquist last, each as a (magnitude, phase) pair.
TEST(SpectrumConversions, PackedSpectraBecomePolarPairsAndBack)
{
    // DC −2, Nyquist 3, bins 3 + 4i and 0 + 0i
    std::vector<double> packed = {-2, 3, 3, 4, 0, 0};
    // Six packed values become eight polar ones, because DC and Nyquist each get a phase slot of
    // their own.
    std::vector<double> polar(8);
    libfft::carpactopol(packed.data(), packed.data() + 6, polar.data());
    // A negative real DC value of −2 becomes magnitude 2 with phase π.
    EXPECT_EQ(polar[0], 2);
    EXPECT_DOUBLE_EQ(polar[1], M_PI);
    // |3 + 4i| = √(9 + 16) = 5.
    EXPECT_DOUBLE_EQ(polar[2], 5);
    EXPECT_DOUBLE_EQ(polar[3], std::atan2(4.0, 3.0));
    EXPECT_EQ(polar[4], 0);
    EXPECT_EQ(polar[5], 0);
    // Nyquist 3 lands in the final pair, and its phase is 0 because the value is positive.
    EXPECT_EQ(polar[6], 3);
    EXPECT_EQ(polar[7], 0);

    std::vector<double> back(6);
    libfft::poltocarpac(polar.data(), polar.data() + 8, back.data());
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(back[i], packed[i], 1e-14) << i;

    // in place, with room for the two extra values
    std::vector<float> inPlace = {-2, 3, 3, 4, 0, 0, 9, 9};
    // The conversion writes in place, so the vector has two spare slots (the 9s) for the longer
    // polar result.
    lf_carpactopol_f(inPlace.data(), inPlace.data() + 6, inPlace.data());
    EXPECT_FLOAT_EQ(inPlace[1], 3.1415927f);
    EXPECT_FLOAT_EQ(inPlace[6], 3);
    lf_poltocarpac_f(inPlace.data(), inPlace.data() + 8, inPlace.data());
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(inPlace[i], packed[i], 1e-5) << i;
}

// polar starts filled with 7, so any slot the conversion skipped would stay visible.
TEST(SpectrumConversions, SizeTwoHasOnlyDcAndNyquist)
{
    std::vector<double> packed = {1, -1}, polar(4, 7);
    libfft::carpactopol(packed.data(), packed.data() + 2, polar.data());
    // Nyquist −1 becomes magnitude 1 with phase π.
    EXPECT_EQ(polar, (std::vector<double>{1, 0, 1, M_PI}));
    std::vector<double> back(2, 7);
    libfft::poltocarpac(polar.data(), polar.data() + 4, back.data());
    EXPECT_NEAR(back[0], 1, 1e-15);
    EXPECT_NEAR(back[1], -1, 1e-15);
}

TEST(SpectrumConversions, CartesianPairsConvertEitherWayAndNanAmplitudesGetPhaseZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> pairs = {0, -2, -1, 0, nan, 1};
    // (0, −2) gives magnitude 2 and phase −π/2, and (−1, 0) gives 1 and π. A NaN real part gives a
    // NaN magnitude, and the phase is set to 0 rather than left NaN.
    libfft::cartopol(pairs.data(), pairs.data() + 6, pairs.data());
    EXPECT_EQ(pairs[0], 2);
    EXPECT_DOUBLE_EQ(pairs[1], -M_PI / 2);
    EXPECT_EQ(pairs[2], 1);
    EXPECT_DOUBLE_EQ(pairs[3], M_PI);
    EXPECT_TRUE(std::isnan(pairs[4]));
    EXPECT_EQ(pairs[5], 0);
    std::vector<float> polar = {2, static_cast<float>(M_PI / 2)}, cart(2);
    lf_poltocar_f(polar.data(), polar.data() + 2, cart.data());
    EXPECT_NEAR(cart[0], 0, 1e-6);
    EXPECT_NEAR(cart[1], 2, 1e-6);
}

TEST(SpectrumConversions, UnpackThenPackRestoresThePackedSpectrum)
{
    std::vector<float> x = {5, 6, 1, 2, 3, 4, -1, -1};
    // For n = 6, unpacking moves Nyquist 6 out of slot 1 to the end as (6, 0), puts 0 in slot 1,
    // and so needs eight floats.
    lf_unpackrealfft_f(x.data(), 6);
    EXPECT_EQ(x, (std::vector<float>{5, 0, 1, 2, 3, 4, 6, 0}));
    // Packing restores the first six values; the trailing pair written by unpack is left as it
    // was.
    lf_packrealfft_f(x.data(), 6);
    EXPECT_EQ(x, (std::vector<float>{5, 6, 1, 2, 3, 4, 6, 0}));
}

TEST(SpectrumConversions, DetrendingRotatesBinKByKTheta)
{
    const int a = 5, b = 8; // θ = 4·2π/16 = π/2
    // Pair k is rotated by k·π/2: (1,0) becomes (0,1), the next (1,0) turns by π to (−1,0), and
    // (0,1) turns by 3π/2 to (1,0).
    std::vector<double> pairs = {1, 2, 1, 0, 1, 0, 0, 1}, out(8);
    libfft::phdetrendc(pairs.data(), pairs.data() + 8, out.data(), a, b, 1);
    const std::vector<double> want = {1, 2, 0, 1, -1, 0, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], want[i], 1e-12) << i;
    std::vector<double> back(8);
    // Direction −1 rotates the other way and restores the input.
    lf_phdetrendc_d(out.data(), out.data() + 8, back.data(), a, b, -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(back[i], pairs[i], 1e-12) << i;
    // With a = 1 the output equals the input exactly, so no pair is rotated.
    libfft::phdetrendc(pairs.data(), pairs.data() + 8, out.data(), 1, b, 1);
    EXPECT_EQ(out, pairs);
}

TEST(SpectrumConversions, PhaseDetrendingWrapsIntoPlusMinusPi)
{
    std::vector<float> phases = {4, 4, -4, 1}, out(4);
    // With a = 1 nothing is subtracted, so this only tests the wrapping.
    libfft::phdetrendph(phases.data(), phases.data() + 4, 1, out.data(), 1, 1, 16, 1);
    // The first phase passes through as 4 even though 4 exceeds π. The others are wrapped: 4
    // becomes 4 − 2π, −4 becomes −4 + 2π, and 1 stays as it is.
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_NEAR(out[1], 4 - 2 * M_PI, 1e-6);
    EXPECT_NEAR(out[2], -4 + 2 * M_PI, 1e-6);
    EXPECT_NEAR(out[3], 1, 1e-6);

    // strides: every other phase in, every third slot out; θ = π/2 subtracted per bin
    std::vector<double> strided = {0, 9, 0, 9, 0, 9}, spread(9, 7);
    lf_phdetrendph_d(strided.data(), strided.data() + 6, 2, spread.data(), 3, 5, 8, -1);
    EXPECT_EQ(spread[0], 0);
    EXPECT_NEAR(spread[3], -M_PI / 2, 1e-12);
    // Bin 2 lands on −π, which may wrap to either end, hence the absolute value.
    EXPECT_NEAR(std::abs(spread[6]), M_PI, 1e-12);
    // Output slots between the strided writes keep their 7.
    EXPECT_EQ(spread[1], 7);
}

} // namespace
