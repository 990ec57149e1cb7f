/*
 * Solves the LF pulse equations for alpha and epsilon * ta, maps an Rd value onto the timing
 * parameters it then solves for, and evaluates the pulse derivative's spectrum in closed form on a
 * frequency grid. getGlottParsFromRd ends in getGlottPars. getGlottPars keeps the last shape and
 * its solution in the m* fields and returns them without solving when that shape comes back.
 * createLFModelSpectrum reads only the grid that setWFreqs last set, so a grid must be set first,
 * and it takes alpha and epsTa as the solver produced them.
 */
#include "transform/LFGlottModel.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "grelm/QVXError.h"
#include "grelm/RootFinding.h"

namespace qvx_internal {

namespace {

// Tolerance of every root search, and the floor for ta in the return-phase equation.
constexpr double kTol = 2.220446049250313e-16;  // 2^-52
constexpr int kMaxIter = 1000;

[[noreturn]] void notConverged(char const* equation)
{
    throw qvx_2_99_94::InternalError("getGlottPars()\n",
                                     std::string(equation) +
                                         "Please report the parameter settings (asymmetry, te, ta) that led to "
                                         "this error to the maintainers of the phase-vocoder library.\n",
                                     -1);
}

// A bracket of a root of f near 0, searched outwards from [-0.1, 0.1] by
// doubling: the first of f(N), f(-N) whose sign differs from f(0) decides
// the side (a zero counts as a change).
template <class F>
std::pair<double, double> bracketAroundZero(F const& f, double f0)
{
    if (std::fabs(f0) <= kTol)
        return {-0.1, 0.1};
    auto sameSign = [f0](double v) { return f0 > 0 ? v > 0 : v < 0; };
    double prev = 0;
    // Widths double from 0.1, and prev is the last width at which both sides kept f0's sign (0 at
    // first). With f(0) > 0, f(±0.1) > 0 and f(0.2) < 0 the result is {0.1, 0.2}. A root on the
    // negative side gives a pair in falling order.
    for (double n = 0.1;; n *= 2) {
        if (!sameSign(f(n)))
            return {prev, n};
        if (!sameSign(f(-n)))
            return {-prev, -n};
        prev = n;
    }
}

} // namespace

float LFGlottModel::getGlottPars(float asym, float te, float ta, float& epsTa)
{
    // A NaN parameter is never a cache hit: it fails the range check instead.
    if (asym == mAsym && te == mTe && ta == mTa) {
        epsTa = mEpsTa;
        return mAlpha;
    }
    // Negated so that any NaN parameter fails. The peak time asym * te must fall in the second
    // half of the open phase.
    if (!(te >= 1.1920929e-07f && te < 0.99999976f && ta < 1.0f - te && asym < 0.99999976f &&
          asym > 0.5000002384185791f)) {
        char detail[1024];
        std::snprintf(detail, sizeof detail,
                      "te 0 < %f < 1, ta %f < %f asym requirement 1 > %f > 0.5 not fullfilled \n",
                      static_cast<double>(te), static_cast<double>(ta), static_cast<double>(1.0f - te),
                      static_cast<double>(asym));
        throw qvx_2_99_94::ParameterError("LFGlottModel::getGlottPars out of bounds\n", detail, -1);
    }
    double const pi = std::numbers::pi;
    double const tp = static_cast<double>(asym) * te;
    // wg = pi / tp, so the open-phase sine's first half period ends at tp.
    double const wg = pi / tp;
    // x stays 1 when ta <= 0, which is the epsTa of an abrupt closure.
    double x = 1.0;
    double alpha;
    if (ta > 0) {
        double const t = std::max(static_cast<double>(ta), kTol);
        double const r = (static_cast<double>(te) - 1.0) / t;
        // With x = epsilon * ta, the return-phase condition 1 - exp(-epsilon (1 - te)) = epsilon *
        // ta reads e(x) = 0, which also has the trivial root 0.
        auto e = [r](double v) { return std::exp(r * v) + v - 1.0; };
        double lo = 0.5;
        // ta < 1 - te makes r < -1, so e is negative just above 0. Halving lo until e(lo) <= 0
        // keeps the bracket off the trivial root, and e(1.1) = exp(1.1 r) + 0.1 > 0 supplies the
        // sign change.
        if (e(lo) > 0)
            do
                lo /= 2;
            while (e(lo) > 0);
        x = grelm::base_algo::fzero(e, {lo, 1.1}, kTol, kMaxIter);
        if (!(x <= 2))
            notConverged("epar convergence problem.\n");

        double const s = std::sin(wg * te);
        double const c = wg * std::cos(wg * te);
        double const l = std::exp(x / t * (static_cast<double>(te) - 1.0));
        // k holds the terms in te, ta and x only, so a varies with alpha alone.
        double const k = ((te * x - (t + x)) * l + t) / ((l - 1) * x);
        auto a = [=](double v) { return (c - v * s - wg * std::exp(-v * te)) / ((v * v + wg * wg) * s) + k; };
        // The start value is a(0) written out.
        auto const bracket = bracketAroundZero(a, (c - wg) / (wg * wg * s) + k);
        alpha = grelm::base_algo::fzero(a, bracket, kTol, kMaxIter);
        // The bracket may be in falling order, hence its larger end is used. A NaN alpha fails
        // this test too.
        if (!(alpha <= std::max(bracket.first, bracket.second)))
            notConverged("aneql estimate did not converge.\n");
    } else {
        // Abrupt closure: the area equation without a return phase, in single precision.
        float const wgf = static_cast<float>(wg);
        float const sf = std::sin(wgf * te);
        float const cf = wgf * std::cos(wgf * te);
        auto b = [=](double v) {
            float const af = static_cast<float>(v);
            return static_cast<double>((cf - af * sf) * std::exp(af * te) - wgf);
        };
        auto const bracket = bracketAroundZero(b, static_cast<double>(cf - wgf));
        alpha = grelm::base_algo::fzero(b, bracket, kTol, kMaxIter);
        if (!(alpha <= std::max(bracket.first, bracket.second)))
            notConverged("aneq estimate did not converge.\n");
    }
    // The cache is written only after a successful solve, so a throw keeps the previous cache.
    mAsym = asym;
    mTe = te;
    mTa = ta;
    mAlpha = static_cast<float>(alpha);
    mEpsTa = static_cast<float>(x);
    epsTa = mEpsTa;
    return mAlpha;
}

float LFGlottModel::getGlottParsFromRd(float Rd, float& asym, float& te, float& ta, float& epsTa)
{
    float Rap = static_cast<float>((4.8 * Rd - 1.0) * 0.01);
    if (Rap < 0.0f)
        Rap = 0.0f;
    float Rkp = static_cast<float>((11.8 * Rd + 22.4) * 0.01);
    // 1 - 1 / (2.17 Rd)
    float const c = static_cast<float>(1.0 - 0.4608294930875576 / Rd);
    float Rgp;
    if (Rd >= 1.8476f)
        Rgp = static_cast<float>(5.96 / (7.96 - 2.0 * c)) + 0.009355246f;
    else
        Rgp = static_cast<float>((0.25 / (0.11 * Rd / (0.5 + 1.2 * Rkp) - Rap)) * Rkp);
    // Above 2.7, Rap follows 0.323 / Rd and Rkp is rederived from c and the Rgp just found.
    if (Rd > 2.7f) {
        Rap = 0.323f / Rd;
        Rkp = 2.0f * (c * Rgp) - 1.0427526f;
    }
    // For Rd = 1: Rap = 0.038, Rkp = 0.342 and Rgp ≈ 1.032, so tp ≈ 0.484, te ≈ 0.650, ta = 0.038
    // and asym = 1 / (1 + Rkp) ≈ 0.745.
    float const tp = 0.5f / Rgp;
    te = static_cast<float>(static_cast<double>(tp) * (Rkp + 1.0));
    ta = Rap;
    asym = tp / te;
    return getGlottPars(asym, te, ta, epsTa);
}

void LFGlottModel::setWFreqs(grelm::grelm_indices::Range<int> const& harmonics)
{
    // Both ends count: start 1 and end 5 give 5 points.
    int const n = harmonics.end < harmonics.start ? 0 : harmonics.end - harmonics.start + 1;
    if (mAngFreqs.size() != n)
        mAngFreqs.resize(n);
    mAngFreqs.setColumn(harmonics.column);
    for (int i = 0; i < n; ++i)
        mAngFreqs[i] = 6.2831855f * static_cast<float>(harmonics.start + i);
}

void LFGlottModel::setWFreqs(grelm::Container::GrelmVector<float> const& multiples)
{
    int const n = multiples.size();
    if (mAngFreqs.size() != n)
        mAngFreqs.resize(n);
    mAngFreqs.setColumn(multiples.isColumn());
    for (int i = 0; i < n; ++i)
        mAngFreqs[i] = 6.2831855f * multiples[i];
}

void LFGlottModel::createLFModelSpectrum(float te, float asym, float ta, float Ee, float alpha, float epsTa,
                                         bool /*flow*/,
                                         grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>& out) const
{
    int const n = mAngFreqs.size();
    if (out.size() != n)
        out.resize(n);
    out.setColumn(mAngFreqs.isColumn());
    if (n == 0)
        return;

    float const wg = static_cast<float>(std::numbers::pi / (static_cast<double>(asym) * te));
    float const A = std::exp(alpha * te);
    float const s = std::sin(wg * te);
    // h is half the amplitude -Ee / (A s) that makes the pulse reach -Ee at te. The half comes
    // from writing the sine as two exponentials, one per term below, with d1 = w - wg and d2 = w +
    // wg.
    float const h = static_cast<float>(-0.5 * Ee / (static_cast<double>(A) * s));
    // asym in (0.5, 1) puts wg te in (pi, 2 pi), so s < 0 and h > 0 for a positive Ee, as the
    // logarithm needs; v equals h * A.
    float const v = std::exp(std::log(h) + alpha * te);
    float const a2 = alpha * alpha;
    for (int i = 0; i < n; ++i) {
        float const w = mAngFreqs[i];
        float const d1 = w - wg;
        float const d2 = w + wg;
        float const phi1 = (wg - w) * te;
        float const phi2 = -(wg + w) * te;
        float const I = 1.0f / (a2 + d1 * d1);
        float const J = 1.0f / (a2 + d2 * d2);
        float const s1 = v * std::sin(phi1);
        float const s2 = v * std::sin(phi2);
        float const c1 = v * std::cos(phi1) - h;
        float const c2 = v * std::cos(phi2) - h;
        out[i] = {(s1 * alpha + c1 * d1) * I - (s2 * alpha + c2 * d2) * J,
                  (s1 * d1 - c1 * alpha) * I + (c2 * alpha - d2 * s2) * J};
    }

    if (ta > 1.1920929e-07f) {
        // Return phase: the exponential decay from te to the end of the period.
        float const eps = epsTa / ta;
        // eps is epsilon again, and F = exp(-epsilon (1 - te)) is what the decay has fallen to by
        // the period's end.
        float const F = std::exp((te - 1.0f) * eps);
        float const G = epsTa * Ee * F;
        float const H = Ee * ta * (1.0f - F);
        float const K = (F - 1.0f) * epsTa;
        // Index 0 is skipped because the terms divide by w and out[0] is overwritten below.
        for (int i = 1; i < n; ++i) {
            float const w = mAngFreqs[i];
            float const P = ((std::sin(w) + std::sin(-w * te)) / w) * -G + std::cos(-w * te) * H;
            float const Q = ((std::cos(-w * te) - std::cos(-w)) / w) * G + std::sin(-w * te) * H;
            float const R = w * ta * (F - 1.0f);
            float const D = R * R + K * K;
            out[i].re += (P * K + Q * R) / D;
            out[i].im += (Q * K - P * R) / D;
        }
    }
    // The derivative has zero mean.
    out[0] = {0.0f, 0.0f};
}

} // namespace qvx_internal
