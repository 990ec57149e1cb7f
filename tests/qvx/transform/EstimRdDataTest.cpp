/*
 * Tests the Rd estimator of the glottal pulse shape. initParams parses an option string into a
 * grid of Rd candidates, a table of model spectra and measure weights. getRdFromHarmonics or
 * getRdFromSpectrum then scores a frame's harmonics against every candidate and returns an Rd.
 * With the Viterbi option each frame's scores and hop are also queued in mObservations and mSteps,
 * until decodeRdSequence picks a smooth track and empties both. harmonicSpectrum builds frames of
 * known Rd from the LF model, and errorByTransforms recomputes each candidate's error the slow way
 * to check the table-based scores.
 */
#include "transform/EstimRdData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "transform/Spec2MinPhaseSpec3.h"

namespace {

using qvx_internal::EstimRdData;
using qvx_test::thrownText;

// Harmonics 0 .. c - 1 of the LF model of Rd0 times e^{-0.37jk}, a gain and,
// when given, a two-formant filter sampled at the harmonics of f0.
EstimRdData::CplxVector harmonicSpectrum(float Rd0, int c, float gain, float f0 = 0.0f)
{
    // getGlottParsFromRd derives te, asym, ta and epsTa from Rd and returns alpha; the spectrum is
    // then sampled at harmonic indices 0 .. c - 1.
    qvx_internal::LFGlottModel model;
    float asym, te, ta, epsTa;
    float const alpha = model.getGlottParsFromRd(Rd0, asym, te, ta, epsTa);
    model.setWFreqs(grelm::grelm_indices::Range<int>(0, c - 1));
    EstimRdData::CplxVector H;
    model.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, H);
    for (int k = 0; k < c; ++k) {
        std::complex<double> z(H[k].re, H[k].im);
        // The factor e^{-0.37jk} adds a delay, a phase linear in k, which must not move the
        // estimate, as GridRecoversTheModelsOwnRd checks.
        z *= static_cast<double>(gain) * std::polar(1.0, -0.37 * k);
        if (f0 > 0.0f) {
            // Resonances at 500 Hz (80 Hz wide) and 1500 Hz (120 Hz wide) at 16 kHz.
            auto const zk = std::polar(1.0, -2.0 * std::numbers::pi * k * f0 / 16000.0);
            for (auto [f, bw] : {std::pair{500.0, 80.0}, std::pair{1500.0, 120.0}}) {
                double const r = std::exp(-std::numbers::pi * bw / 16000.0);
                double const th = 2.0 * std::numbers::pi * f / 16000.0;
                z /= 1.0 - 2.0 * r * std::cos(th) * zk + r * r * zk * zk;
            }
        }
        H[k] = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
    }
    // Harmonic 0 is zero in every frame built here.
    H[0] = {0.0f, 0.0f};
    return H;
}

EstimRdData::FloatVector floats(std::vector<float> const& v)
{
    EstimRdData::FloatVector out(static_cast<int>(v.size()));
    for (int i = 0; i < out.size(); ++i)
        out[i] = v[static_cast<std::size_t>(i)];
    return out;
}

TEST(EstimRdData, OptionsBuildTheGridTheTableAndTheWeights)
{
    // With no options: 521 candidates ending at Rd 5.5, one table row per candidate, equal weights
    // of 1/3 and residual method 4.
    EstimRdData d(1024);
    d.initParams("");
    EXPECT_TRUE(d.mInitialised);
    EXPECT_EQ(d.mGrid.mNumRd, 521);
    EXPECT_FLOAT_EQ(d.mGrid.mRdValues[520], 5.5f);
    EXPECT_EQ(d.mTable.rows(), 521);
    EXPECT_EQ(d.mTable.cols(), 1025);
    EXPECT_FLOAT_EQ(d.mWD2I0, 1.0f / 3);
    EXPECT_FLOAT_EQ(d.mWD2I2, 1.0f / 3);
    EXPECT_EQ(d.mResidualMethod, 4);

    EstimRdData e(64);
    // Keys and values may be joined by a space, '=' or nothing, and entries may be separated by
    // ';', ',' or '/'. The weights 2, 1, 1 are divided by their sum 4, giving 0.5, 0.25 and 0.25.
    e.initParams("rmin0.5; rmax 2.5,rstep=0.1/wd2i0 2;wd2i1 1;wd2i2 1;resmet 2;optmet2;vit;ldt 0.02;mhpart-1");
    // (2.5 − 0.5) / 0.1 + 1 = 21 candidates.
    EXPECT_EQ(e.mGrid.mNumRd, 21);
    EXPECT_FLOAT_EQ(e.mGrid.mRdValues[1], 0.6f);
    EXPECT_FLOAT_EQ(e.mGrid.mRdValues[20], 2.5f);
    // One entry per jump of −20 .. +20 steps, with index 20 for no jump; index 0, a jump of 20 ×
    // 0.1 = 2.0 in Rd, holds −2.0² = −4.
    EXPECT_EQ(e.mGrid.mTransCost.size(), 41);
    EXPECT_FLOAT_EQ(e.mGrid.mTransCost[20], 0.0f);
    EXPECT_FLOAT_EQ(e.mGrid.mTransCost[0], -4.0f);
    EXPECT_FLOAT_EQ(e.mWD2I0, 0.5f);
    EXPECT_FLOAT_EQ(e.mWD2I1, 0.25f);
    EXPECT_EQ(e.mResidualMethod, 2);
    EXPECT_EQ(e.mTable.cols(), 22);  // the candidates plus one
    EXPECT_EQ(e.mOptimMethod, 2);
    EXPECT_TRUE(e.mViterbi);
    EXPECT_EQ(e.mReplaceTimeDiff, 0.02);
    EXPECT_EQ(e.mModelMaxPart, -1);
}

TEST(EstimRdData, BadOptionsAreRefusedBeforeAnythingIsBuilt)
{
    struct Case {
        std::string options, expected;
    } const cases[] = {
        {";;, /", "bad parameter for envelope estimation: <;;, />"},
        {"resmet 3", "residual methods 1 and 3 are currently disabled due to systematic errors <resmet 3>"},
        {"rmin 1;bogus 2", "unknown parameter <bogus 2> in parameter string <rmin 1;bogus 2>"},
        {"mhpart 5", "to be extracted from the signal (5) is required to be larger than number of partials to be "
                     "used for rd analysis (7)"},
        {"wd2i0 0,wd2i1 0,wd2i2 0", "(0 + 0 + 0) = 0 < 0"},
        {"optmet 3", "optimization method <3> is invalid valid range is [1,2]"},
        {"rstep 0", "needs rstep > 0"},
        {"rmin 3, rmax 2", "needs rstep > 0"},
        {"rstep 0.0001", "at most 32767 candidates"},
        {"ohmin 1", "at least 2 partials"},
        {"vit, v_estd 0", "v_estd > 0"},
    };
    for (auto const& c : cases) {
        EstimRdData d(1024);
        // Each bad string must throw ParameterError whose text contains the expected part, and
        // must leave the table empty and the object uninitialised; "rmin 3, rmax 2" gets the same
        // message as a zero step.
        std::string const text = thrownText<qvx_2_99_94::ParameterError>([&] { d.initParams(c.options); });
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.options << ": " << text;
        EXPECT_EQ(d.mTable.size(), 0) << c.options;
        EXPECT_FALSE(d.mInitialised);
    }
}

// The setter does what "resmet" does: the measure changes, and a count above
// 0 resizes the model table, which is rebuilt at once when it exists.
TEST(EstimRdData, SetResidualMethodActsAsTheOption)
{
    EstimRdData byOption(1024), bySetter(1024);
    byOption.initParams("resmet 2, rmin 1, rmax 2");
    bySetter.initParams("rmin 1, rmax 2");
    ASSERT_EQ(bySetter.mResidualMethod, EstimRdData::ResidualRegression);
    ASSERT_EQ(bySetter.mTable.cols(), 1025);

    // A count of 0 changes only the measure; the table keeps its 1025 columns.
    bySetter.setResidualMethod(EstimRdData::ResidualPhaseDifference, 0);
    EXPECT_EQ(bySetter.mResidualMethod, EstimRdData::ResidualPhaseDifference);
    EXPECT_EQ(bySetter.mTable.cols(), 1025) << "no count: the table stays";
    // Passing the candidate count rebuilds the table to match the one "resmet 2" builds, in
    // harmonics, columns and values.
    bySetter.setResidualMethod(EstimRdData::ResidualPhaseDifference, bySetter.mGrid.mNumRd);
    EXPECT_EQ(bySetter.mTableHarmonics, byOption.mTableHarmonics);
    ASSERT_EQ(bySetter.mTable.cols(), byOption.mTable.cols());
    EXPECT_EQ(bySetter.mTable(50, 20).re, byOption.mTable(50, 20).re);

    EstimRdData regression(1024);
    regression.initParams("rmin 1, rmax 2");
    // All three score the same two-formant frame: setter and option must agree exactly, while the
    // regression measure gives another error.
    for (EstimRdData* d : {&byOption, &bySetter, &regression}) {
        d->setSize(2048);
        d->mHarmSpec = harmonicSpectrum(1.3f, 24, 3.0f, 200.0f);
        d->getRdFromHarmonics(0.0, 0.01, 200.0f, 10);
    }
    EXPECT_EQ(bySetter.mLastRd, byOption.mLastRd);
    EXPECT_EQ(bySetter.mLastErr, byOption.mLastErr);
    EXPECT_NE(regression.mLastErr, byOption.mLastErr) << "the two measures differ on this spectrum";
}

TEST(EstimRdData, GridRecoversTheModelsOwnRd)
{
    // Method 2 is phase differences and 4 is regression, the default.
    for (int method : {2, 4}) {
        EstimRdData d(1024);
        d.initParams(method == 2 ? "resmet 2" : "");
        d.setSize(2048);
        // Each shape must come back within 1e-6 with an error below 1e-6 despite the linear phase,
        // using 7 harmonics each time.
        for (float Rd0 : {0.5f, 0.73f, 1.0f, 1.85f, 2.31f, 4.0f, 5.2f}) {
            d.mHarmSpec = harmonicSpectrum(Rd0, 24, 3.0f);
            d.mLastRd = -1.0;
            float const rd = d.getRdFromHarmonics(0.0, 0.01, 200.0f, 10);
            EXPECT_NEAR(rd, Rd0, 1e-6) << "method " << method;
            EXPECT_LT(d.mLastErr, 1e-6) << "method " << method << " Rd " << Rd0;
            EXPECT_EQ(d.mPartsUsed, 7);
        }
    }
}

// The error of table row i by the transforms: the quotient H / W, its
// minimum-phase part found by Spec2MinPhaseSpec3 and divided out, and the
// measure on the residual's phase (4: regression, 2: phase differences).
float errorByTransforms(EstimRdData const& d, int i, int n, int method)
{
    using Cplx = EstimRdData::Cplx;
    auto const& H = d.mHarmSpec;
    int const c = H.size();
    EstimRdData::CplxVector R(c + 1), minPhase, w1, w3;
    grelm::Container::GrelmVector<float> w2;
    auto div = [](Cplx a, Cplx b) {
        auto const z = std::complex<float>(a.re, a.im) / std::complex<float>(b.re, b.im);
        return Cplx(z.real(), z.imag());
    };
    // Dividing each harmonic by candidate i's model spectrum leaves whatever the candidate does
    // not explain.
    for (int k = 0; k < c; ++k)
        R[k] = div(H[k], d.mTable(i, k));
    // One extra bin past the last harmonic repeats the last magnitude with zero phase.
    R[c] = {std::hypot(R[c - 1].re, R[c - 1].im), 0.0f};
    float const dc = std::hypot(R[0].re, R[0].im);
    // H[0] is zero, so the DC quotient can be 0/0; a non-finite magnitude falls back to that of
    // harmonic 1.
    R[0] = {std::isfinite(dc) ? dc : std::hypot(R[1].re, R[1].im), 0.0f};
    qvx_internal::Spec2MinPhaseSpec3(R, minPhase, w1, w2, w3);
    std::vector<float> phi(static_cast<std::size_t>(n + 1));
    for (int k = 0; k <= n; ++k) {
        // phi is the phase left after dividing out the minimum-phase part, at harmonics 0 .. n,
        // where n is the number of harmonics the estimator used.
        Cplx const r = div(R[k], minPhase[k]);
        phi[static_cast<std::size_t>(k)] = std::atan2(r.im, r.re);
    }
    if (method == 2) {
        std::complex<float> P(1.0f), Q(1.0f);
        float sums[3] = {0, 0, 0};
        auto r = [&](int k) { return std::polar(1.0f, phi[static_cast<std::size_t>(k)]); };
        for (int k = 1; k < n; ++k) {
            // D is the second difference of the phase as a unit complex number, so wrapping never
            // enters. P accumulates D into the first difference, and Q accumulates P into the
            // phase relative to its start. The squared angle of each is summed.
            auto const D = r(k + 1) * r(k - 1) / (r(k) * r(k));
            Q *= P;
            P *= D;
            sums[0] += std::norm(std::arg(D));
            sums[1] += std::norm(std::arg(P));
            sums[2] += std::norm(std::arg(Q));
        }
        // Adds the final accumulated phase, which the loop's last step does not reach through Q.
        sums[2] += std::norm(std::arg(Q * P));
        // The three sums are averaged and divided by the n − 1 second differences.
        return (sums[0] + sums[1] + sums[2]) / 3.0f / static_cast<float>(n - 1);
    }
    EstimRdData::FloatVector line(n + 1), unwrapped;
    for (int k = 0; k <= n; ++k)
        line[k] = phi[static_cast<std::size_t>(k)] - static_cast<float>(k) * phi[1];
    grelm::sig_proc::unwrap(line, unwrapped);
    double num = 0.0, den = 0.0;
    for (int k = 0; k <= n; ++k) {
        num += k * unwrapped[k];
        den += k * k;
    }
    double err = 0.0;
    for (int k = 0; k <= n; ++k)
        err += std::pow(unwrapped[k] - num / den * k, 2);
    return static_cast<float>(err / (n + 1));
}

TEST(EstimRdData, EveryGridCandidateScoresAsByTheTransforms)
{
    // Model frames at several shapes and levels, one far below the power
    // floor, with and without formants, and a frame whose harmonics above the
    // measured ones are silent (floored).
    struct Case {
        float Rd0, gain, f0;
        int c, silentFrom;
    } const cases[] = {
        {1.0f, 1.0f, 0.0f, 24, 99}, {2.31f, 1.0f, 120.0f, 32, 99}, {0.6f, 1e-5f, 200.0f, 17, 99},
        {1.4f, 1.0f, 150.0f, 40, 12},
    };
    for (int method : {4, 2}) {
        for (auto const& c : cases) {
            EstimRdData d(1024);
            d.initParams(method == 2 ? "resmet 2, vit" : "vit");
            d.mHarmSpec = harmonicSpectrum(c.Rd0, c.c, c.gain, c.f0);
            // Harmonics from silentFrom on are zeroed; 99 keeps them all.
            for (int k = c.silentFrom; k < c.c; ++k)
                d.mHarmSpec[k] = {0.0f, 0.0f};
            d.getRdFromHarmonics(0.0, 0.01, 200.0f, 10);
            // Observations hold each candidate's error as −err / (0.3π)², so multiplying by
            // −(0.3π)² gives back the error, which must match within 2e-4 plus 0.2 %.
            auto const& obs = d.mObservations.back().second;
            float const scale = 0.3f * 3.1415927f;
            for (int i = 0; i < d.mGrid.mNumRd; ++i) {
                float const expected = errorByTransforms(d, i, d.mPartsUsed, method);
                float const fast = -obs[i] * scale * scale;
                ASSERT_NEAR(fast, expected, 2e-4f + 2e-3f * expected)
                    << "method " << method << " Rd0 " << c.Rd0 << " candidate " << i;
            }
        }
    }
}

TEST(EstimRdData, GridThroughTwoFormants)
{
    EstimRdData d(1024);
    d.initParams("");
    // Sixty harmonics of 120 Hz through both resonances must still give Rd within 0.05.
    for (float Rd0 : {0.73f, 1.0f, 1.85f, 2.31f}) {
        d.mHarmSpec = harmonicSpectrum(Rd0, 60, 1.0f, 120.0f);
        d.mLastRd = -1.0;
        EXPECT_NEAR(d.getRdFromHarmonics(0.0, 0.01, 120.0f, 10), Rd0, 0.05);
    }
}

TEST(EstimRdData, BrentStepsMinimise)
{
    // A quadratic: the bracket closes on its minimum.
    auto quadratic = [](double x) { return (x - 1.3) * (x - 1.3); };
    double a = 0.3, b = 5.5, x = 2.9, fx = quadratic(x);
    EstimRdData::brent_state_t<double> s{0, 0, 0, 0, 0, 0};
    // Both v and w start at the golden-section point 0.381966 of [a, b]; each brent_iterate step
    // narrows [a, b] and keeps x inside it.
    s.v = s.w = a + 0.381966 * (b - a);
    s.fv = s.fw = quadratic(s.v);
    for (int i = 0; i < 40 && b - a > 1e-6; ++i) {
        EstimRdData::brent_iterate(s, quadratic, &x, &fx, a, b);
        ASSERT_LE(a, x);
        ASSERT_LE(x, b);
    }
    EXPECT_NEAR(x, 1.3, 1e-5);

    // Two minima (1 and 4): the answer is within a step of one of them.
    auto twoWells = [](double x) { return std::min((x - 1.0) * (x - 1.0), 0.5 + (x - 4.0) * (x - 4.0)); };
    // With wells at 1 (minimum 0) and 4 (minimum 0.5) the search may settle in either, within at
    // most 32 steps or once the bracket is under 0.01.
    a = 0.3, b = 5.5, x = 2.9, fx = twoWells(x);
    s = {0, 0, 0, 0, 0, 0};
    s.v = s.w = a + 0.381966 * (b - a);
    s.fv = s.fw = twoWells(s.v);
    int steps = 0;
    do
        EstimRdData::brent_iterate(s, twoWells, &x, &fx, a, b);
    while (b - a > 0.01 && ++steps < 32);
    EXPECT_TRUE(std::fabs(x - 1.0) < 0.01 || std::fabs(x - 4.0) < 0.01) << x;

    // The estimator's Brent search on a model spectrum.
    EstimRdData d(1024);
    // With "optmet 2" the result stays within 0.3 .. 5.5, mLastRd records it, and no observations
    // are queued.
    d.initParams("optmet 2");
    d.mHarmSpec = harmonicSpectrum(1.0f, 24, 1.0f);
    float const rd = d.getRdFromHarmonics(0.0, 0.01, 200.0f, 10);
    EXPECT_GE(rd, 0.3f);
    EXPECT_LE(rd, 5.5f);
    EXPECT_EQ(d.mLastRd, rd);
    EXPECT_TRUE(d.mObservations.empty());
}

TEST(EstimRdData, FewReliableHarmonicsReuseARecentEstimate)
{
    EstimRdData d(1024);
    d.initParams("");
    d.mHarmSpec = harmonicSpectrum(1.0f, 24, 1.0f);
    d.mLastRd = 2.0;
    d.mLastTime = 1.0;
    // With only 2 reliable harmonics, 5 ms after the estimate at time 1.0 its Rd 2.0 is returned
    // and the time is kept. 20 ms after it, the spectrum is measured again, giving 1.0 and a new
    // mLastTime.
    EXPECT_EQ(d.getRdFromHarmonics(1.005, 0.005, 200.0f, 2), 2.0f);
    EXPECT_EQ(d.mLastTime, 1.0);
    EXPECT_NEAR(d.getRdFromHarmonics(1.020, 0.005, 200.0f, 2), 1.0f, 1e-6);
    EXPECT_EQ(d.mLastTime, 1.020);
}

TEST(EstimRdData, FramesWithTooFewHarmonicsGetNoEstimate)
{
    std::vector<float> amp(1025, 1.0f), phase(1025, 0.0f);
    EstimRdData::Slice const a(amp.data(), 1025, 1), p(phase.data(), 1025, 1);
    grelm::Container::GrelmVectorDC<signed char> classes(1025, 1);

    EstimRdData d(1024);
    d.initParams("vit");
    qvx_test::MessageCapture capture;
    // 8000 Hz / 1200 Hz gives 7 harmonics, no more than the measure uses.
    EXPECT_EQ(d.getRdFromSpectrum(a, p, classes, 0.0, 0.005, 44100.0f, 1200.0f), 0.0f);
    // With no earlier estimate the frame gets 0; once mLastRd is 1.5 it gets 1.5.
    d.mLastRd = 1.5;
    EXPECT_EQ(d.getRdFromSpectrum(a, p, classes, 0.005, 0.005, 44100.0f, 1200.0f), 1.5f);
    // Each frame still has its place in the segment.
    auto const& track = d.decodeRdSequence();
    // Both frames still appear in the decoded track, the second with confidence 1.
    EXPECT_EQ(track.size(), 2);
    EXPECT_EQ(track[1].second, 1.0f);
}

TEST(EstimRdData, ViterbiDecoding)
{
    // Three candidates 1.0, 1.1, 1.2; observations are log-likelihoods.
    struct Case {
        char const* name;
        std::vector<std::vector<float>> observations;
        std::vector<double> hops;  // ms, one per frame
        char const* options;
        std::vector<float> track;
    } const cases[] = {
        {"one frame", {{-1, 0, -2}}, {10}, "", {1.1f}},
        {"identical frames", {{-1, -0.5f, -2}, {-1, -0.5f, -2}, {-1, -0.5f, -2}}, {10, 10, 10}, "", {1.1f, 1.1f, 1.1f}},
        // The jump costs A (0.1 * 2)^2 with A = 1 / (0.03 hop)^2.
        {"jump", {{0, -5, -1}, {-1.2f, -5, 0}}, {10, 10}, "", {1.0f, 1.2f}},
        {"merge at half the hop", {{0, -5, -1}, {-1.2f, -5, 0}}, {5, 5}, "", {1.2f, 1.2f}},
        {"no time between frames", {{0, -5, -1}, {-1.2f, -5, 0}}, {0, 0}, "", {1.2f, 1.2f}},
        {"no spread allowed", {{0, -5, -1}, {-1.2f, -5, 0}}, {10, 10}, ",v_rstd 0", {1.2f, 1.2f}},
    };
    // In "jump", A = 1 / (0.03 · 10)² ≈ 11.1, so the 0.2 jump costs about 0.44. Going 1.0 then 1.2
    // scores −0.44, which beats staying at 1.2 (−1) or at 1.0 (−1.2). At a hop of 5, A ≈ 44.4 and
    // the jump costs about 1.78, so staying at 1.2 wins; a zero hop or zero spread forbids the
    // jump.
    for (auto const& c : cases) {
        EstimRdData d(16);
        d.initParams(std::string("rmin 1, rmax 1.2, rstep 0.1, vit") + c.options);
        // Two rounds on one object: decoding empties mObservations and mSteps, so the second
        // segment decodes alone and must give the same track.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t t = 0; t < c.observations.size(); ++t) {
                d.mObservations.push_back({1.0f, floats(c.observations[t])});
                d.mSteps.push_back(c.hops[t]);
            }
            auto const& track = d.decodeRdSequence();
            ASSERT_EQ(track.size(), static_cast<int>(c.track.size())) << c.name;
            for (std::size_t t = 0; t < c.track.size(); ++t)
                EXPECT_FLOAT_EQ(track[static_cast<int>(t)].first, c.track[t]) << c.name << " frame " << t;
            EXPECT_TRUE(d.mObservations.empty());
            EXPECT_TRUE(d.mSteps.empty());
        }
    }

    EstimRdData d(16);
    d.initParams("rmin 1, rmax 1.2, rstep 0.1, vit");
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { d.decodeRdSequence(); }).find("time segment is empty"),
              std::string::npos);
    // An error of 0 at the chosen candidate is full confidence; error e gives 1 - sqrt(e) / pi.
    d.mObservations.push_back({1.0f, floats({-1, 0, -2})});
    d.mSteps.push_back(10);
    EXPECT_EQ(d.decodeRdSequence()[0].second, 1.0f);
    float const err = 0.25f;
    float const scale = 0.3f * 3.1415927f;
    // An error of 0.25 is stored as −0.25 / (0.3π)² ≈ −0.28, still the best of the three. The
    // earlier segment was decoded away, so index 0 is this frame, with confidence 1 − 0.5/π.
    d.mObservations.push_back({1.0f, floats({-err / (scale * scale), -1, -2})});
    d.mSteps.push_back(10);
    EXPECT_NEAR(d.decodeRdSequence()[0].second, 1.0f - 0.5f / 3.1415927f, 1e-6);
}

TEST(EstimRdData, GridObservationsAndNoAllocationAfterSetSize)
{
    // A frame of bins with the harmonics of 200 Hz at 44.1 kHz, N 2048.
    int const bins = 1025;
    std::vector<float> amp(bins, 0.001f), phase(bins, 0.0f);
    auto const H = harmonicSpectrum(1.0f, 50, 1.0f);
    for (int k = 1; k < 50; ++k) {
        // For k = 1, 200 · 2048 / 44100 ≈ 9.29 gives bin 9. Each harmonic becomes a three-bin
        // triangle with the model's magnitude and phase, on a floor of 0.001.
        int const b = static_cast<int>(std::lround(k * 200.0 * 2048 / 44100.0));
        float const m = std::hypot(H[k].re, H[k].im);
        amp[static_cast<std::size_t>(b)] = m;
        amp[static_cast<std::size_t>(b - 1)] = amp[static_cast<std::size_t>(b + 1)] = 0.5f * m;
        for (int j = b - 1; j <= b + 1; ++j)
            phase[static_cast<std::size_t>(j)] = std::atan2(H[k].im, H[k].re);
    }
    EstimRdData::Slice const a(amp.data(), bins, 1), p(phase.data(), bins, 1);
    grelm::Container::GrelmVectorDC<signed char> classes(bins, 1);

    // Runs the default grid search, Brent ("optmet 2") and Viterbi ("vit").
    for (char const* options : {"", "optmet 2", "vit"}) {
        EstimRdData d(1024);
        d.initParams(options);
        d.setSize(2048);
        // A first segment of the same length as the counted one.
        for (int i = 0; i < 3; ++i)
            EXPECT_GT(d.getRdFromSpectrum(a, p, classes, 0.005 * i, 0.005, 44100.0f, 200.0f), 0.0f) << options;
        if (d.mViterbi) {
            // Observations are log-likelihoods, 0 at best.
            auto const& obs = d.mObservations.back().second;
            EXPECT_EQ(obs.size(), 521);
            EXPECT_LE(obs[100], 0.0f);
            d.decodeRdSequence();
        }
        // After setSize and a first segment of three frames, a second segment of three frames
        // (decoded when Viterbi is on) must allocate nothing.
        testing_support::AllocationCounter counter;
        for (int i = 1; i < 4; ++i)
            d.getRdFromSpectrum(a, p, classes, 0.005 * i, 0.005, 44100.0f, 200.0f);
        if (d.mViterbi)
            d.decodeRdSequence();
        EXPECT_EQ(counter.count(), 0) << options;
    }
}

TEST(EstimRdData, PrintTellsTheSettings)
{
    qvx_test::MessageCapture capture;
    EstimRdData d(16);
    d.initParams("resmet 2, rmin 1, rmax 1.2");
    // The captured output must name each heading and setting listed below.
    d.print();
    for (char const* part : {"Glottic Puls Estimator", "MSP2DI", "Weights D2I0/D2I1/D2I2", "Grid", "RdMax",
                             "Replace unreliable", "replacement time diff"})
        EXPECT_NE(capture.output().find(part), std::string::npos) << part;
}

} // namespace
