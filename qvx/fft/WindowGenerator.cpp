/*
 * Builds window shapes and, for each non-null companion array, the window times the centred time t
 * = i − (n − 1)/2, its derivative per sample, t times that derivative, and its second derivative.
 * window checks the type and parameter, settles n ≤ 1 itself, and sends the rest to triangular,
 * gaussian, kaiser or cosineSum with that type's row of kCosineSums. The libfft overloads and the
 * C entry points only forward to it. Cosine sums and the triangle compute half the samples and
 * mirror them; Gaussian and Kaiser compute each sample.
 */
#include "fft/WindowGenerator.h"

#include <algorithm>
#include <cmath>

namespace libfft_window {

// Coefficients of w = a0 − a1·cos x + a2·cos 2x − a3·cos 3x, x = 2πi/(n − 1), indexed by type;
// window never reads the rows of the triangular, Gaussian and Kaiser types.
const CosineSum kCosineSums[18] = {
    {1.0, 0.0, 0.0, 0.0},                         // 0 rectangular
    {0.0, 0.0, 0.0, 0.0},                         // 1 triangular
    {0.5, 0.5, 0.0, 0.0},                         // 2 Hann
    {0.54, 0.46, 0.0, 0.0},                       // 3 Hamming
    {0.0, 0.0, 0.0, 0.0},                         // 4 Gaussian
    {0.0, 0.0, 0.0, 0.0},                         // 5 Kaiser
    {0.42, 0.5, 0.08, 0.0},                       // 6 Blackman
    {0.42659, 0.49656, 0.07685, 0.0},             // 7 exact Blackman
    {0.375, 0.5, 0.125, 0.0},                     // 8 Nuttall 3-term, continuous third derivative
    {0.42323, 0.49755, 0.07922, 0.0},             // 9 Blackman-Harris 3-term, -67 dB
    {0.44959, 0.49364, 0.05677, 0.0},             // 10 Blackman-Harris 3-term, -61 dB
    {0.35875, 0.48829, 0.14128, 0.01168},         // 11 Blackman-Harris 4-term, -92 dB
    {0.40217, 0.49703, 0.09392, 0.00183},         // 12 Blackman-Harris 4-term, -74 dB
    {0.40897, 0.5, 0.09103, 0.0},                 // 13 Nuttall 3-term, continuous first derivative
    {0.375, 0.5, 0.125, 0.0},                     // 14 same as 8
    {0.3635819, 0.4891775, 0.1365995, 0.0106411}, // 15 Nuttall 4-term, minimum side lobe
    {0.338946, 0.481973, 0.161054, 0.018027},     // 16 Nuttall 4-term, continuous first derivative
    {0.3125, 0.46875, 0.1875, 0.03125},           // 17 Nuttall 4-term, continuous fifth derivative
};

namespace {

// The constants of each precision: the float form rounds them to float and then computes
// the sines and cosines in double.
template <class T>
struct Constants;

template <>
struct Constants<float> {
    // The float nearest 2π, widened to double; the other angles are its multiples, so float
    // windows start from the rounded constant.
    static constexpr double twoPi = static_cast<double>(6.2831855f);
    static constexpr double fourPi = 2.0 * static_cast<double>(6.2831855f);
    static constexpr double sixPi = 3.0 * static_cast<double>(6.2831855f);
    static constexpr double twoPiSquared = static_cast<double>(6.2831855f) * static_cast<double>(6.2831855f);
    static double coefficient(double a) { return static_cast<float>(a); }
};

template <>
struct Constants<double> {
    static constexpr double twoPi = 6.283185307179586;
    static constexpr double fourPi = 12.566370614359172;
    static constexpr double sixPi = 18.84955592153876;
    static constexpr double twoPiSquared = 39.47841760435743;
    static double coefficient(double a) { return a; }
};

// Computes i from 0 to (n − 1)/2 and mirrors: w, tdw and ddw are even about the centre, tw and dw
// odd. For Hann with n = 5, i = 2 gives x1 = π and w = 0.5 + 0.5 = 1, the centre sample, its own
// mirror.
template <class T>
void cosineSum(const CosineSum& sum, int n, T* w, T* tw, T* dw, T* tdw, T* ddw)
{
    using K = Constants<T>;
    const double a0 = K::coefficient(sum.a0), a1 = K::coefficient(sum.a1);
    const double a2 = K::coefficient(sum.a2), a3 = K::coefficient(sum.a3);
    const double centre = (n - 1) / 2.0;
    // dx1/di, the chain-rule factor that makes dw a derivative per sample.
    const double step = K::twoPi / (n - 1);
    for (int i = 0; i <= (n - 1) / 2; ++i) {
        const int mirror = n - 1 - i;
        const double x1 = K::twoPi * i / (n - 1), x2 = K::fourPi * i / (n - 1), x3 = K::sixPi * i / (n - 1);
        const double t = i - centre;
        const T wi = static_cast<T>(a0 - a1 * std::cos(x1) + a2 * std::cos(x2) - a3 * std::cos(x3));
        w[i] = w[mirror] = wi;
        if (tw) {
            tw[i] = static_cast<T>(wi * t);
            tw[mirror] = -tw[i];
        }
        const T dwi = static_cast<T>(step * (a1 * std::sin(x1) - 2 * a2 * std::sin(x2) + 3 * a3 * std::sin(x3)));
        if (dw) {
            dw[i] = dwi;
            dw[mirror] = -dwi;
        }
        if (tdw)
            tdw[i] = tdw[mirror] = static_cast<T>(t * dwi);
        if (ddw) {
            // Only this cosine is taken of the angle rounded to T, in T's own precision.
            const double c1 = static_cast<double>(std::cos(static_cast<T>(x1)));
            ddw[i] = ddw[mirror] = static_cast<T>(K::twoPiSquared / ((n - 1.0) * (n - 1.0)) *
                                                   (a1 * c1 - 4 * a2 * std::cos(x2) + 9 * a3 * std::cos(x3)));
        }
    }
}

// Rises as i/centre up to the middle sample and mirrors, reaching 1 only for odd n; the slope is
// 1/centre per sample, zero at the middle sample, negated on the falling half, and the second
// derivative is zero everywhere.
template <class T>
void triangular(int n, T* w, T* tw, T* dw, T* tdw, T* ddw)
{
    const T centre = static_cast<T>((n - 1) / 2.0);
    const int middle = (n - 1) / 2;
    for (int i = 0; i <= middle; ++i) {
        const int mirror = n - 1 - i;
        const T t = static_cast<T>(i) - centre;
        const T wi = static_cast<T>(i) / centre;
        w[i] = w[mirror] = wi;
        if (tw) {
            tw[i] = wi * t;
            tw[mirror] = -tw[i];
        }
        const T dwi = i < middle ? T(1) / centre : T(0);
        if (dw) {
            dw[i] = dwi;
            dw[mirror] = -dwi;
        }
        if (tdw)
            tdw[i] = tdw[mirror] = t * dwi;
        if (ddw)
            ddw[i] = ddw[mirror] = T(0);
    }
}

// w = exp(−t²/2σ²) with σ = n/p, so a larger p narrows the window; dw and ddw are its exact first
// and second derivatives in t.
template <class T>
void gaussian(int n, T p, T* w, T* tw, T* dw, T* tdw, T* ddw)
{
    const T centre = static_cast<T>((n - 1) / 2.0);
    const T sigma2 = (static_cast<T>(n) / p) * (static_cast<T>(n) / p);
    for (int i = 0; i < n; ++i) {
        const T t = static_cast<T>(i) - centre;
        const T wi = std::exp(-t * t / (T(2) * sigma2));
        w[i] = wi;
        if (tw)
            tw[i] = wi * t;
        const T dwi = -(t / sigma2) * wi;
        if (dw)
            dw[i] = dwi;
        if (tdw)
            tdw[i] = t * dwi;
        if (ddw)
            ddw[i] = wi * (t * t / sigma2 - T(1)) / sigma2;
    }
}

// The modified Bessel function I0 of beta by its power series, to 1e-21 of the sum.
template <class T>
T besselI0(T beta)
{
    // Sums (β/2)^{2k}/(k!)², each term the last times (β/2k)²; for β = 0 the first term is already
    // zero and the result is 1.
    const T half = beta / T(2);
    T sum = T(1), term = T(1);
    for (int k = 1;; ++k) {
        const T r = half / static_cast<T>(k);
        term *= r * r;
        sum += term;
        if (term < T(1e-21) * sum)
            return sum;
    }
}

// w = I0(β·s)/I0(β), s = √(1 − u²), u = t/e, for the interior samples; dw uses dI0/dz = I1 and
// ds/dt = −t/(e²·s), so these formulas divide by s and the two ends, where s = 0, are set
// afterwards from their limits.
template <class T>
void kaiser(int n, T beta, T* w, T* tw, T* dw, T* tdw, T* ddw)
{
    const T g = T(1) / besselI0(beta);
    const T e = static_cast<T>((n - 1) / 2.0);
    const T e2 = e * e;
    for (int i = 1; i <= n - 2; ++i) {
        const T t = static_cast<T>(i) - e;
        const T u = t / e;
        const T s = std::sqrt(T(1) - u * u);
        const T z = beta * s;
        const T h = z / T(2);
        T i0 = T(1), i1 = T(0);
        if (h > T(0)) {
            T term = T(1);
            // One series gives both functions: the k-th term of I0 is (h^k/k!)², and that term
            // times k/h is the k-th term of I1.
            for (int k = 1;; ++k) {
                const T r = h / static_cast<T>(k);
                term *= r * r;
                i0 += term;
                i1 += term * static_cast<T>(k) / h;
                if (term < T(1e-21) * std::max(i0, i1))
                    break;
            }
        } else {
            // Reached when h is not positive; for a β of zero this gives I0 = 1 and leaves i1 at
            // zero.
            i0 = besselI0(z);
        }
        const T wi = g * i0;
        w[i] = wi;
        if (tw)
            tw[i] = wi * t;
        const T dwi = -g * beta * i1 * t / (e2 * s);
        if (dw)
            dw[i] = dwi;
        if (tdw)
            tdw[i] = t * dwi;
        if (ddw) {
            // I1(z)/z tends to 1/2 as z goes to 0 (a beta of 0).
            const T i1OverZ = z > T(0) ? i1 / z : T(0.5);
            ddw[i] = g * (beta * beta * (i0 - i1OverZ) * u * u / (s * s * e2) - beta * i1 * u * u / (s * s * s * e2) -
                          beta * i1 / (s * e2));
        }
    }
    // At u = ±1 the window is g·I0(0) = g, and as I1(z) ≈ z/2 near zero the slope tends to
    // ±β²g/(2e), positive at the left end.
    w[n - 1] = w[0] = g;
    const T d = beta * beta * g / (T(2) * e);
    if (dw) {
        dw[0] = d;
        dw[n - 1] = -d;
    }
    if (tw) {
        tw[0] = -e * w[0];
        tw[n - 1] = e * w[n - 1];
    }
    if (ddw)
        ddw[0] = ddw[n - 1] = beta * beta * g * (beta * beta - T(4)) / (T(8) * e2);
    if (tdw)
        tdw[0] = tdw[n - 1] = -e * d;
}

} // namespace

template <class T>
int window(const lf_WindowType& type, const int& n, T* w, T p, T* tw, T* dw, T* tdw, T* ddw)
{
    // The unsigned cast also sends negative types above 17, so any type outside the table returns
    // 0 and writes nothing.
    if (static_cast<unsigned>(type) > 17u)
        return 0;
    // The negated comparisons reject both a zero and a NaN parameter, which would leave σ infinite
    // or undefined.
    if (type == lf_Gaussian && !(p < T(0) || p > T(0)))
        return 0;
    // An empty or negative length succeeds with nothing written.
    if (n <= 0)
        return 1;
    if (n == 1) {
        // The only sample is the window's centre, where every shape peaks at 1.
        w[0] = T(1);
        for (T* companion : {tw, dw, tdw, ddw})
            if (companion)
                companion[0] = T(0);
        return 1;
    }
    // Each shape writes all n samples of w and of every non-null companion.
    switch (type) {
    case lf_Triangular:
        triangular(n, w, tw, dw, tdw, ddw);
        break;
    case lf_Gaussian:
        gaussian(n, p, w, tw, dw, tdw, ddw);
        break;
    case lf_Kaiser:
        kaiser(n, p, w, tw, dw, tdw, ddw);
        break;
    default:
        cosineSum(kCosineSums[type], n, w, tw, dw, tdw, ddw);
        break;
    }
    return 1;
}

template int window<float>(const lf_WindowType&, const int&, float*, float, float*, float*, float*, float*);
template int window<double>(const lf_WindowType&, const int&, double*, double, double*, double*, double*, double*);

} // namespace libfft_window

namespace libfft {

int window(lf_WindowType type, int n, float* w, float parameter, float* timeWeighted, float* derivative,
           float* timeWeightedDerivative, float* secondDerivative)
{
    return libfft_window::window(type, n, w, parameter, timeWeighted, derivative, timeWeightedDerivative,
                                 secondDerivative);
}

int window(lf_WindowType type, int n, double* w, double parameter, double* timeWeighted, double* derivative,
           double* timeWeightedDerivative, double* secondDerivative)
{
    return libfft_window::window(type, n, w, parameter, timeWeighted, derivative, timeWeightedDerivative,
                                 secondDerivative);
}

} // namespace libfft

extern "C" {

int lf_window_f(lf_WindowType type, int n, float* w, float parameter, float* timeWeighted, float* derivative,
                float* timeWeightedDerivative, float* secondDerivative)
{
    return libfft::window(type, n, w, parameter, timeWeighted, derivative, timeWeightedDerivative,
                          secondDerivative);
}

int lf_window_d(lf_WindowType type, int n, double* w, double parameter, double* timeWeighted, double* derivative,
                double* timeWeightedDerivative, double* secondDerivative)
{
    return libfft::window(type, n, w, parameter, timeWeighted, derivative, timeWeightedDerivative,
                          secondDerivative);
}

// Multiplies x by w in place; an n of zero or below leaves x unchanged.
void lf_applyWindow_f(float* x, const float* w, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] *= w[i];
}

void lf_applyWindow_d(double* x, const double* w, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] *= w[i];
}

} // extern "C"
