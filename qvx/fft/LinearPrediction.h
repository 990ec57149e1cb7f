#pragma once

// Linear prediction in double precision: the Levinson-Durbin recursion from
// an autocorrelation sequence to the coefficients of the optimal predictor,
// and the prediction polynomial of a signal by the autocorrelation method.

#include <algorithm>
#include <cfloat>

#include "fft/FftTransforms.h"
#include "grelm/VectorRange.h"
#include "grelm/error.h"

namespace grelm::sig_proc {

// Fills a (whose size p + 1 the caller fixes) with 1, a_1 .. a_p and returns
// the final prediction error. The reflection coefficients are not kept.
template <class R, class A>
double levinson(R const& r, A& a)
{
    if (r.size() < a.size())
        GrelmError("levinson error: Input autocorr vector needs to contain at least as many elements as outvec.");
    if (a.size() < 1)
        GrelmError("levinson error: output vector needs to contain at least one element.");
    int const p = a.size() - 1;
    if (p > 0)
        a.setColumn(false);
    a[0] = 1.0;
    if (!(r[0] >= DBL_MIN)) {
        for (int l = 1; l <= p; ++l)
            a[l] = 0.0;
        // A single lag is an order-0 model: its error is that lag (0 for
        // silence, which the envelopes then make flat).
        return r.size() > 1 ? r[0] - r[1] : r[0];
    }
    if (p == 0)
        return r[0];

    // The recursion stops, keeping the lower order's predictor padded with
    // zeros, once the next order would bring the error below 1e-10 of the
    // power: the Toeplitz system is then too ill-conditioned for double
    // precision, and each further reflection coefficient divides by rounding.
    // A pure tone is predicted exactly by two coefficients; at high orders its
    // coefficients grew past what a float holds. An error that is not
    // positive, or a reflection coefficient of magnitude 1 or more, can only
    // come from rounding and stops it too.
    double const minError = 1e-10 * r[0];
    double err = r[0];
    for (int m = 1; m <= p; ++m) {
        double f = r[m];
        for (int l = 1; l < m; ++l)
            f += a[l] * r[m - l];
        double const k = -f / err;
        if (!(err + f * k > minError)) {
            for (int l = m; l <= p; ++l)
                a[l] = 0.0;
            return err;
        }
        // In place from both ends; the middle element of an odd count updates with itself.
        for (int lo = 1, hi = m - 1; lo <= hi; ++lo, --hi) {
            double const alo = a[lo];
            double const ahi = a[hi];
            a[lo] = alo + k * ahi;
            if (hi != lo)
                a[hi] = ahi + k * alo;
        }
        a[m] = k;
        err = err + f * k;
    }
    return err;
}

// The power-of-two size M of lpc's transforms for order p and a signal of N
// samples, or 0 when lpc sums the autocorrelation directly (the FFT would cost more).
inline int lpcFftSize(int p, int N)
{
    int M = 1;
    while (M < 2 * std::max(p + 1, N - 1))
        M *= 2;
    return M / std::max(p, 1) > 19 ? 0 : M;
}

// a = the order-p prediction polynomial of x from its biased autocorrelation
// (left in r), summed directly when the FFT would cost more, else through two
// real transforms of the power-of-two size M; returns the prediction error.
template <class X, class A, class R>
double lpc(X const& x, int p, A& a, R& r, fft_list_s* plans)
{
    if (p < 0)
        GrelmError("lpc error: the prediction order must not be negative.");
    int const N = x.size();
    if (N < 1)
        GrelmError("lpc error: the signal needs to contain at least one element.");
    if (a.size() != p + 1)
        a.resize(p + 1);
    int const M = lpcFftSize(p, N);
    if (M == 0) {
        if (r.size() != p + 1)
            r.resize(p + 1);
        for (int k = 0; k < std::min(N, p + 1); ++k) {
            double s = 0;
            for (int j = 0; j <= N - 1 - k; ++j)
                s += x[j] * x[j + k];
            r[k] = s / N;
        }
        return levinson(r, a);
    }
    if (r.size() != M)
        r.resize(M);
    realfft_vec(x, r, M, plans);
    r[0] = r[0] * r[0];
    r[1] = r[1] * r[1];
    for (int k = 1; k < M / 2; ++k) {
        double const re = r[2 * k];
        double const im = r[2 * k + 1];
        r[2 * k] = re * re + im * im;
        r[2 * k + 1] = 0;
    }
    Container::VectorRange<grelm_cplx_class::cplx<double>> spectrum(
        reinterpret_cast<grelm_cplx_class::cplx<double>*>(r.data()), M / 2);
    realifft_vec(spectrum, r, M, plans);
    double const scale = 1.0 / N;
    for (int k = 0; k < M; ++k)
        r[k] = r[k] * scale;
    return levinson(r, a);
}

// The spectrum of the prediction polynomial a over n bins, in polar form:
// |A(k)| and arg A(k) in pairs for k = 0 .. n/2, into `polar`, which holds
// n + 2 values. |A| can span more than 150 dB (a model of a frame with
// nothing in its top octaves), and a single-precision transform's rounding,
// relative to the largest |A|, would swamp the resonances, where |A| is
// smallest: so A is evaluated in double. Returns false when the transform fails.
template <class A>
bool polynomialSpectrum(A const& a, int n, double* polar, fft_list_s* plans)
{
    std::fill(polar, polar + n + 2, 0.0);
    for (int k = 0; k < a.size(); ++k)
        polar[k] = a[k];
    if (!libfft::realfft(polar, polar, n, 1, plans))
        return false;
    libfft::carpactopol(polar, polar + n, polar);
    return true;
}

} // namespace grelm::sig_proc
