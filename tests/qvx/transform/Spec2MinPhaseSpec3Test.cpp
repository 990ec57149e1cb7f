/*
 * Checks Spec2MinPhaseSpec3, which turns bins 0 to N/2 of a spectrum into the minimum-phase
 * spectrum of the same magnitude. The caller supplies the output and three work vectors, and the
 * test reuses them across calls. A zero inside the unit circle must come back unchanged, and one
 * outside must be reflected inside.
 */
#include "transform/Spec2MinPhaseSpec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using qvx_internal::CplxVector;

// Bins 0..256 of 1 - a e^{-jw} on a 512-point grid.
CplxVector firstOrder(double a)
{
    CplxVector v(257);
    for (int k = 0; k < 257; ++k) {
        // The angle pi*k/256 puts bin k on a 512-point grid.
        auto const z = 1.0 - a * std::polar(1.0, -std::numbers::pi * k / 256.0);
        v[k] = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
    }
    return v;
}

TEST(Spec2MinPhaseSpec3, KeepsTheMagnitudeAndMakesThePhaseMinimal)
{
    struct Case {
        double zero;  // the input's zero
        double gain;  // the minimum-phase answer is gain (1 - a e^{-jw}) with |a| < 1
        double a;
    } const cases[] = {{0.9, 1.0, 0.9}, {1.25, 1.25, 0.8}};
    CplxVector out, w1, w3;
    grelm::Container::GrelmVector<float> w2;
    for (auto const& c : cases) {
        CplxVector const in = firstOrder(c.zero);
        CplxVector const expected = firstOrder(c.a);
        qvx_internal::Spec2MinPhaseSpec3(in, out, w1, w2, w3);
        ASSERT_EQ(out.size(), 257);
        for (int k = 0; k < 257; ++k) {
            EXPECT_NEAR(out[k].re, c.gain * expected[k].re, 1e-5) << c.zero << " bin " << k;
            EXPECT_NEAR(out[k].im, c.gain * expected[k].im, 1e-5) << c.zero << " bin " << k;
        }
    }

    // An all-zero input gives a flat, zero-phase output whose magnitude is the square root of the
    // float epsilon, 1.1920929e-07.
    CplxVector const silent(9, {0.0f, 0.0f});
    qvx_internal::Spec2MinPhaseSpec3(silent, out, w1, w2, w3);
    for (int k = 0; k < 9; ++k) {
        EXPECT_FLOAT_EQ(std::hypot(out[k].re, out[k].im), std::sqrt(1.1920929e-07f)) << k;
        EXPECT_NEAR(out[k].im, 0.0f, 1e-9);
    }
}

} // namespace
