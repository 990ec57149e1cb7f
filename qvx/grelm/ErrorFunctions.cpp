/*
 * Evaluates erf over Cody's three ranges of |x|. Below 0.46875 it computes erf itself, as x times
 * a ratio of polynomials in x². Up to 4 it computes erfc(|x|) as exp(-x²) times a ratio in |x|,
 * and above 4 it uses the asymptotic series in 1/x². erf then follows from erfc and the sign of x.
 * f_erfinv uses one rational form in y² near zero and another in sqrt(-log((1-y)/2)) for the upper
 * tail.
 */
#include "grelm/ErrorFunctions.h"

#include <cfloat>
#include <cmath>

#include "grelm/LangMessages.h"

namespace {

// W. J. Cody, "Rational Chebyshev approximations for the error function",
// Math. Comp. 23 (1969): the coefficients of CALERF, highest power first.
constexpr float kSmallNum[5] = {1.85777706184603153e-1f, 3.16112374387056560e0f, 1.13864154151050156e2f,
                                3.77485237685302021e2f, 3.20937758913846947e3f};
constexpr float kSmallDen[5] = {1.0f, 2.36012909523441209e1f, 2.44024637934444173e2f, 1.28261652607737228e3f,
                                2.84423683343917062e3f};
constexpr float kMiddleNum[9] = {2.15311535474403846e-8f, 5.64188496988670089e-1f, 8.88314979438837594e0f,
                                 6.61191906371416295e1f, 2.98635138197400131e2f, 8.81952221241769090e2f,
                                 1.71204761263407058e3f, 2.05107837782607147e3f, 1.23033935479799725e3f};
constexpr float kMiddleDen[9] = {1.0f, 1.57449261107098347e1f, 1.17693950891312499e2f, 5.37181101862009858e2f,
                                 1.62138957456669019e3f, 3.29079923573345963e3f, 4.36261909014324716e3f,
                                 3.43936767414372164e3f, 1.23033935480374942e3f};
constexpr float kLargeNum[6] = {1.63153871373020978e-2f, 3.05326634961232344e-1f, 3.60344899949804439e-1f,
                                1.25781726111229246e-1f, 1.60837851487422766e-2f, 6.58749161529837803e-4f};
constexpr float kLargeDen[6] = {1.0f, 2.56852019228982242e0f, 1.87295284992346047e0f, 5.27905102951428412e-1f,
                                6.05183413124413191e-2f, 2.33520497626869185e-3f};
constexpr float kOneOverSqrtPi = 0.5641895835477563f;

constexpr float kSmallLimit = 0.46875f;
constexpr float kMiddleLimit = 4.0f;

// Horner's rule, with c[0] as the highest power: c = {1, 2, 3} gives (x + 2) x + 3.
template <int N>
float polynomial(float const (&c)[N], float x)
{
    float sum = c[0];
    for (int i = 1; i < N; ++i)
        sum = sum * x + c[i];
    return sum;
}

// exp(-a²) with the square split so that its rounding error does not grow with a.
float expMinusSquare(float a)
{
    // s is a cut to a multiple of 1/16, and a² = s² + (a - s)(a + s). Example: a = 2.53 gives s =
    // 2.5, so exp(-6.25) times exp(-0.03 × 5.03), and the two exponents add up to 2.53².
    float const s = std::trunc(a * 16.0f) / 16.0f;
    return std::exp(-s * s) * std::exp(-(a - s) * (a + s));
}

} // namespace

float f_erf(float x)
{
    float const a = std::fabs(x);
    if (a <= kSmallLimit) {
        float const y = a * a;
        return x * polynomial(kSmallNum, y) / polynomial(kSmallDen, y);
    }
    float erfc;
    if (a <= kMiddleLimit) {
        erfc = expMinusSquare(a) * polynomial(kMiddleNum, a) / polynomial(kMiddleDen, a);
    } else {
        // Cody's asymptotic form: the series term is subtracted from 1/sqrt(pi).
        float const z = 1.0f / (a * a);
        float const series = z * polynomial(kLargeNum, z) / polynomial(kLargeDen, z);
        erfc = std::fmin(expMinusSquare(a) / a * (kOneOverSqrtPi - series), FLT_MAX);
    }
    // erf is odd: for positive x it is 1 - erfc, and otherwise erfc - 1, which equals -(1 -
    // erfc(|x|)).
    return x > 0.0f ? (0.5f - erfc) + 0.5f : erfc - 1.0f;
}

float f_erfinv(float y)
{
    if (std::isnan(y))
        return y;
    if (std::fabs(y) <= 0.7f) {
        float const d = y * y;
        float const num = ((-0.14054333f * d + 0.91462487f) * d - 1.6453496f) * d + 0.8862269f;
        float const den = (((0.012229801f * d - 0.3290975f) * d + 1.4427105f) * d - 2.1183777f) * d + 1.0f;
        // The function is odd in y, so the ratio in y² is multiplied by y; y = 0 gives 0.
        return y * num / den;
    }
    if (y >= 1.0f)
        return FLT_MAX;
    if (y > 0.7f) {
        // Example: y = 0.9 gives (1 - 0.9) / 2 = 0.05 and z = sqrt(-ln 0.05), about 1.73. The
        // logarithm is taken in double.
        float const z = static_cast<float>(std::sqrt(-std::log((1.0 - y) / 2.0)));
        return (((1.6413453f * z + 3.4295678f) * z - 1.6249065f) * z - 1.9708405f) / ((1.6370678f * z + 3.5438893f) * z + 1.0f);
    }
    // Only y below -0.7, including -1 and anything lower, reaches this call.
    MessageDie("erfinv not defined for negative confidence");
}
