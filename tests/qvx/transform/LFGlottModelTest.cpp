/*
 * Checks the LF glottal-pulse model against numerical integrals computed here. getGlottPars solves
 * alpha and epsilon*ta from the asymmetry, te and ta, keeps the last solution in mAlpha, mEpsTa
 * and mTe, and answers a repeated shape from them. It refuses out-of-range or NaN input with a
 * ParameterError and caches nothing in that case. getGlottParsFromRd derives the timing from Rd
 * and then solves. setWFreqs must come before createLFModelSpectrum, which then gives the pulse
 * spectrum at those frequency multiples.
 */
#include "transform/LFGlottModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <complex>
#include <string>

#include "grelm/QVXError.h"

namespace {

using qvx_internal::LFGlottModel;

// Net area of the LF derivative pulse with Ee = 1 (midpoint rule): the
// equations solved for alpha and epsilon say it is zero.
double pulseArea(double asym, double te, double ta, double alpha, double epsTa)
{
    // The open-phase sine crosses zero at t = asym*te; for asym 0.8 and te 0.5, wg = pi / 0.4,
    // about 7.85.
    double const wg = std::numbers::pi / (asym * te);
    // Scales the open phase so that its value at te is exactly -1, which is Ee = 1.
    double const e0 = -1.0 / (std::exp(alpha * te) * std::sin(wg * te));
    // Divides the product back into a decay rate, so this helper needs ta > 0.
    double const eps = epsTa / ta;
    // Uses midpoints of n equal steps over the period 1, so each sample stands for a width of 1/n.
    int const n = 200000;
    double area = 0;
    for (int i = 0; i < n; ++i) {
        double const t = (i + 0.5) / n;
        // The return phase starts near -1 at te when epsTa is close to 1, and reaches exactly zero
        // at t = 1.
        double const v = t < te ? e0 * std::exp(alpha * t) * std::sin(wg * t)
                                : -(std::exp(-eps * (t - te)) - std::exp(-eps * (1 - te))) / (eps * ta);
        area += v / n;
    }
    return area;
}

// The expected values come from outside the model, and the zero-area check holds whatever the
// reference values are.
TEST(LFGlottModelTest, SolvesAgainstIndependentReference)
{
    // alpha and epsilon*ta from a direct solution of the two equations
    // (root of the return-phase equation, root of the zero-area integral).
    struct Case {
        float asym, te, ta;
        double alpha, epsTa;
    };
    Case const cases[] = {
        {0.7452f, 0.65f, 0.038f, 2.80763557, 0.99989993},
        {0.8f, 0.5f, 0.05f, 4.71312453, 0.99995458},
    };
    for (Case const& c : cases) {
        LFGlottModel model;
        float epsTa = 0;
        // Returns alpha and writes epsilon*ta through the reference argument.
        float const alpha = model.getGlottPars(c.asym, c.te, c.ta, epsTa);
        EXPECT_NEAR(alpha, c.alpha, 1e-4 * c.alpha) << c.asym;
        EXPECT_NEAR(epsTa, c.epsTa, 1e-4 * c.epsTa) << c.asym;
        EXPECT_NEAR(pulseArea(c.asym, c.te, c.ta, alpha, epsTa), 0.0, 1e-4);
        // A solved shape is stored as the cache that the later tests probe.
        EXPECT_EQ(model.mAlpha, alpha);
        EXPECT_EQ(model.mEpsTa, epsTa);
        EXPECT_EQ(model.mTe, c.te);
    }
}

TEST(LFGlottModelTest, AbruptClosureHasEpsilonOne)
{
    LFGlottModel model;
    float epsTa = 0;
    // With ta 0 there is no return phase, and epsTa is set to exactly 1.
    float const alpha = model.getGlottPars(0.75f, 0.6f, 0.0f, epsTa);
    EXPECT_EQ(epsTa, 1.0f);
    // Without a return phase the open phase alone has zero area.
    double const wg = std::numbers::pi / (0.75 * 0.6);
    // b is minus (alpha^2 + wg^2) times the integral of exp(alpha t) sin(wg t) from 0 to te, so b
    // = 0 means the open phase has zero area; dividing by wg makes the tolerance relative.
    double const b = (wg * std::cos(wg * 0.6) - alpha * std::sin(wg * 0.6)) * std::exp(alpha * 0.6) - wg;
    EXPECT_NEAR(b / wg, 0.0, 1e-5);
}

TEST(LFGlottModelTest, SameShapeIsSolvedOnce)
{
    LFGlottModel model;
    float epsTa = 0;
    float const alpha = model.getGlottPars(0.8f, 0.5f, 0.05f, epsTa);
    // A planted cache value shows that the second call does not solve again.
    model.mAlpha = 123.0f;
    model.mEpsTa = 0.5f;
    EXPECT_EQ(model.getGlottPars(0.8f, 0.5f, 0.05f, epsTa), 123.0f);
    EXPECT_EQ(epsTa, 0.5f);
    // Changing only ta changes the cache key, so the model solves again.
    EXPECT_NE(model.getGlottPars(0.8f, 0.5f, 0.04f, epsTa), 123.0f);
    EXPECT_NE(alpha, 123.0f);
    // A NaN parameter is refused, not answered from the cache.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Restores the cached shape so that te is the only argument that differs in the NaN call.
    model.getGlottPars(0.8f, 0.5f, 0.05f, epsTa);
    EXPECT_THROW(model.getGlottPars(0.8f, nan, 0.05f, epsTa), qvx_2_99_94::ParameterError);
}

TEST(LFGlottModelTest, OutOfRangeShapesAreRefusedAndNotCached)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float asym, te, ta;
    };
    // The cases sit on or beyond the limits: asym at 0.5 and 1, te at 0 and 1, ta at 0.4 (equal to
    // 1 - te) and above it, and NaN in two places.
    Case const cases[] = {
        {0.5f, 0.6f, 0.01f}, {0.75f, 1.0f, 0.0f}, {0.75f, 0.0f, 0.0f}, {0.75f, 0.6f, 0.4f},
        {0.75f, 0.6f, 0.5f}, {1.0f, 0.6f, 0.01f}, {nan, 0.6f, 0.01f},  {0.75f, nan, 0.0f},
    };
    for (Case const& c : cases) {
        LFGlottModel model;
        // The second call shows that a refused shape left nothing in the cache that could answer
        // it.
        for (int twice = 0; twice < 2; ++twice) {
            float epsTa = 7.0f;
            try {
                model.getGlottPars(c.asym, c.te, c.ta, epsTa);
                ADD_FAILURE() << c.asym << " " << c.te << " " << c.ta;
            } catch (qvx_2_99_94::ParameterError const& e) {
                EXPECT_EQ(e.getCode(), -1);
                EXPECT_NE(std::string(e.what()).find("LFGlottModel::getGlottPars out of bounds\nte 0 < "),
                          std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("not fullfilled \n"), std::string::npos);
            }
            // On refusal the output argument keeps its sentinel, and mAlpha keeps the -1 of a
            // model that has never solved.
            EXPECT_EQ(epsTa, 7.0f);
            EXPECT_EQ(model.mAlpha, -1.0f);
        }
    }
}

TEST(LFGlottModelTest, TimingFromRdFollowsTheRegressions)
{
    // The published regressions evaluated once in double.
    struct Case {
        float Rd;
        double asym, te, ta;
    } const cases[] = {
        {1.0f, 0.745156, 0.650015, 0.038},
        {1.8476f, 0.693473, 0.773513, 0.078685}, // extended Rgp from here on
        {2.7f, 0.648256, 0.807489, 0.1196},      // regressions of Rap and Rkp still
        {3.0f, 0.631758, 0.824131, 0.107667},
    };
    for (auto const& c : cases) {
        LFGlottModel model;
        float asym = 0, te = 0, ta = 0, epsTa = 0;
        float const alpha = model.getGlottParsFromRd(c.Rd, asym, te, ta, epsTa);
        EXPECT_NEAR(asym, c.asym, 1e-5) << c.Rd;
        EXPECT_NEAR(te, c.te, 1e-5) << c.Rd;
        EXPECT_NEAR(ta, c.ta, 1e-5) << c.Rd;
        EXPECT_EQ(alpha, model.mAlpha);
        // Ties the derived timing to the solver: the pulse built from them must have zero net
        // area.
        EXPECT_NEAR(pulseArea(asym, te, ta, alpha, epsTa), 0.0, 1e-4) << c.Rd;
    }
    LFGlottModel model;
    float asym = 0, te = 0, ta = 1, epsTa = 0;
    // ta starts at 1, so reading 0 afterwards proves it was written; Rd 0.2 gives the
    // abrupt-closure case.
    model.getGlottParsFromRd(0.2f, asym, te, ta, epsTa);
    EXPECT_EQ(ta, 0.0f);
    EXPECT_EQ(epsTa, 1.0f);
}

using Spectrum = grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>;

// Fourier integral of one LF derivative pulse (Ee 1, period 1) at harmonic k, midpoint rule.
std::complex<double> pulseHarmonic(double asym, double te, double ta, double alpha, double epsTa, int k)
{
    double const wg = std::numbers::pi / (asym * te);
    double const e0 = -1.0 / (std::exp(alpha * te) * std::sin(wg * te));
    // With ta 0, eps is set to 0 and the return-phase branch is skipped, so v stays 0 after te.
    double const eps = ta > 0 ? epsTa / ta : 0;
    int const n = 400000;
    std::complex<double> sum;
    for (int i = 0; i < n; ++i) {
        double const t = (i + 0.5) / n;
        double v = 0;
        if (t < te)
            v = e0 * std::exp(alpha * t) * std::sin(wg * t);
        else if (ta > 0)
            v = -(std::exp(-eps * (t - te)) - std::exp(-eps * (1 - te))) / (eps * ta);
        // Accumulates the integral of v(t) e^{-j 2 pi k t} dt with dt = 1/n.
        sum += v / n * std::polar(1.0, -2.0 * std::numbers::pi * k * t);
    }
    return sum;
}

TEST(LFGlottModelTest, PulseSpectrumAtTheHarmonics)
{
    // Numerical Fourier integrals of the pulses, computed once.
    struct Case {
        float Rd;
        std::complex<double> h[3];
    } const cases[] = {
        {1.0f, {{0.062217, -0.170532}, {-0.040937, 0.109255}, {-0.036253, -0.047710}}},
        {3.0f, {{-0.028179, -0.444222}, {0.040019, 0.007823}, {0.010898, 0.020409}}},
    };
    for (auto const& c : cases) {
        LFGlottModel model;
        float asym, te, ta, epsTa;
        float const alpha = model.getGlottParsFromRd(c.Rd, asym, te, ta, epsTa);
        // Range(0, 3) gives multiples 0 to 3, so the spectrum has four entries.
        model.setWFreqs(grelm::grelm_indices::Range<int>(0, 3));
        Spectrum S;
        model.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, S);
        ASSERT_EQ(S.size(), 4);
        // The DC entry is exactly zero, as the zero net area of the pulse requires.
        EXPECT_EQ(S[0].re, 0.0f);
        EXPECT_EQ(S[0].im, 0.0f);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(S[k].re, c.h[k - 1].real(), 1e-4) << c.Rd << " harmonic " << k;
            EXPECT_NEAR(S[k].im, c.h[k - 1].imag(), 1e-4) << c.Rd << " harmonic " << k;
        }
    }

    // An abrupt closure (Rd 0.2 gives ta 0) adds no return phase; fractional grids work too.
    LFGlottModel model;
    float asym, te, ta, epsTa;
    float const alpha = model.getGlottParsFromRd(0.2f, asym, te, ta, epsTa);
    grelm::Container::GrelmVector<float> multiples(3);
    multiples[0] = 0.0f;
    multiples[1] = 1.0f;
    multiples[2] = 2.5f;
    model.setWFreqs(multiples);
    // Each multiple becomes an angular frequency of 2 pi times itself: 2.5 gives 5 pi.
    EXPECT_FLOAT_EQ(model.mAngFreqs[2], 5.0f * std::numbers::pi_v<float>);
    model.setWFreqs(grelm::grelm_indices::Range<int>(0, 4));
    Spectrum S;
    model.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, S);
    for (int k = 1; k <= 4; ++k) {
        // The reference is built with ta 0, so it holds only the open phase.
        auto const expected = pulseHarmonic(asym, te, 0.0, alpha, 1.0, k);
        EXPECT_NEAR(S[k].re, expected.real(), 1e-4) << k;
        EXPECT_NEAR(S[k].im, expected.imag(), 1e-4) << k;
    }

    // Range(5, 4) has its end before its start, so both the frequency grid and the spectrum come
    // out empty.
    model.setWFreqs(grelm::grelm_indices::Range<int>(5, 4));
    model.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, S);
    EXPECT_EQ(model.mAngFreqs.size(), 0);
    EXPECT_EQ(S.size(), 0);
}

} // namespace
