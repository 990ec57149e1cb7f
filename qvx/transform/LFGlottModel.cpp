#include "transform/LFGlottModel.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "grelm/QVXError.h"
#include "grelm/RootFinding.h"

namespace qvx_internal {

namespace {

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
    double const wg = pi / tp;
    double x = 1.0;
    double alpha;
    if (ta > 0) {
        double const t = std::max(static_cast<double>(ta), kTol);
        double const r = (static_cast<double>(te) - 1.0) / t;
        auto e = [r](double v) { return std::exp(r * v) + v - 1.0; };
        double lo = 0.5;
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
        double const k = ((te * x - (t + x)) * l + t) / ((l - 1) * x);
        auto a = [=](double v) { return (c - v * s - wg * std::exp(-v * te)) / ((v * v + wg * wg) * s) + k; };
        auto const bracket = bracketAroundZero(a, (c - wg) / (wg * wg * s) + k);
        alpha = grelm::base_algo::fzero(a, bracket, kTol, kMaxIter);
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
    mAsym = asym;
    mTe = te;
    mTa = ta;
    mAlpha = static_cast<float>(alpha);
    mEpsTa = static_cast<float>(x);
    epsTa = mEpsTa;
    return mAlpha;
}

} // namespace qvx_internal
