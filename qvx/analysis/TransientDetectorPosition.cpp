// Where a transient lies inside its frame: the spectral peaks of its bins go
// back to the time domain, and the amplitude envelope over the window gives
// the peak time; on request two straight segments fitted before and after
// the peak give its start and end, and the energy spread around the peak
// its duration.

#include <algorithm>
#include <cmath>

#include "analysis/TransientDetector.h"
#include "fft/PlanCaches.h"
#include "fft/libfft.h"
#include "grelm/LangMessages.h"
#include "grelm/error.h"

namespace {

constexpr double kNoTime = 4611686018427387904.0;

// Least squares x ≈ a·u + b·v over n in [first, last]; the fit's RMS error.
template <class U, class V>
double fitTwo(float const* x, int first, int last, U u, V v, double& a, double& b)
{
    double uu = 0, uv = 0, vv = 0, ux = 0, vx = 0;
    for (int n = first; n <= last; ++n) {
        double const un = u(n), vn = v(n), xn = x[n];
        uu += un * un;
        uv += un * vn;
        vv += vn * vn;
        ux += un * xn;
        vx += vn * xn;
    }
    double const det = uu * vv - uv * uv;
    if (det == 0.0) {
        a = b = 0.0;
    } else {
        a = (ux * vv - vx * uv) / det;
        b = (vx * uu - ux * uv) / det;
    }
    double e = 0;
    for (int n = first; n <= last; ++n) {
        double const r = x[n] - a * u(n) - b * v(n);
        e += r * r;
    }
    return std::sqrt(e / (last - first + 1));
}

// Energy-weighted RMS distance (seconds) of [first, last] from m; -1 when
// the stretch holds no energy.
double sideWidth(float const* x, int first, int last, int m, double sr)
{
    double num = 0, den = 0;
    for (int n = first; n <= last; ++n) {
        double const d = (n - m) / sr, e = double(x[n]) * x[n];
        num += d * d * e;
        den += e;
    }
    return den > 0.0 ? std::sqrt(num / den) : -1.0;
}

} // namespace

double TransientDetector::getTransStartEndPosition(double t, Vector<BoolEl> const& bins,
                                                   grelm::Container::VectorSlice<float> const& amp,
                                                   grelm::Container::VectorSlice<float> const& phase,
                                                   VectorDC<DataFrame::Cplx> const& spectrum,
                                                   VectorDC<int> const& minima, VectorDC<int> const& peaks, int step,
                                                   int W, double& start, double& end, double& spread)
{
    double const sr = mSampleRate;
    transientSpectrum(bins, amp, phase, spectrum, minima, peaks, W);
    float const* x = transientEnvelope(W);
    int const m = static_cast<int>(std::max_element(x, x + W) - x);
    double const centre = (W - 1) / 2.0;
    double const peak = t + (m - centre) / sr;
    // An envelope without energy has no spread.
    if (spread >= 0.0) {
        double const before = start >= 0.0 ? sideWidth(x, 0, m, m, sr) : -1.0;
        double const after = end >= 0.0 ? sideWidth(x, m, W - 1, m, sr) : -1.0;
        bool const silent = (start >= 0.0 && before < 0.0) || (end >= 0.0 && after < 0.0);
        spread = silent ? kNoSpread : before + after;
    }
    if (start >= 0.0)
        start = riseStart(t, x, m, step, W);
    if (end >= 0.0)
        end = fallEnd(t, x, m, step, W);
    return peak;
}

// The spectrum of the transient's peaks alone, packed for the inverse real
// transform.
void TransientDetector::transientSpectrum(Vector<BoolEl> const& bins, grelm::Container::VectorSlice<float> const& amp,
                                          grelm::Container::VectorSlice<float> const& phase,
                                          VectorDC<DataFrame::Cplx> const& spectrum, VectorDC<int> const& minima,
                                          VectorDC<int> const& peaks, int W)
{
    int const N = mFftSize, half = N / 2;
    mTransSpectrum.resize(half + 1);
    for (int k = 0; k <= half; ++k)
        mTransSpectrum[k] = DataFrame::Cplx(0.0f, 0.0f);
    float const c = static_cast<float>((W - 1) * M_PI / N);
    for (int i = 0; i < peaks.size() && i + 1 < minima.size(); ++i) {
        int const p = peaks[i];
        if (p < 0 || p >= bins.size() || !bins[p])
            continue;
        int const last = std::min(minima[i + 1], half);
        for (int k = std::max(minima[i], 0); k <= last; ++k) {
            if (spectrum.empty()) {
                float const ph = phase[k] - k * c;
                mTransSpectrum[k] = DataFrame::Cplx(amp[k] * std::cos(ph), amp[k] * std::sin(ph));
            } else if (k == 0) {
                mTransSpectrum[k] = DataFrame::Cplx(spectrum[0].re, 0.0f);
            } else if (k == half) {
                // The packed spectrum keeps the Nyquist value beside the DC value.
                mTransSpectrum[k] = DataFrame::Cplx(spectrum[0].im, 0.0f);
            } else {
                mTransSpectrum[k] = spectrum[k];
            }
        }
    }
    if (N % 2 == 0) {
        mTransSpectrum[0].im = mTransSpectrum[half].re;
        mTransSpectrum[half].re = 0.0f;
    } else {
        mTransSpectrum[0].im = mTransSpectrum[half].im;
    }
    mTransSpectrum[half].im = 0.0f;
}

// The transient's samples, and their magnitude over the window's W samples.
float* TransientDetector::transientEnvelope(int W)
{
    int const N = mFftSize;
    auto* signal = reinterpret_cast<float*>(mTransSpectrum.data());
    if (!libfft::realfft(signal, signal, N, -1, mPlans->forSize(N)))
        MessageDie("\n*** ERROR: %s\n", LookupMessage("ocanal-data:iffterror"));
    if (W <= 0)
        grelm::GrelmError("min/max_elem called for empty vector \n");
    mTransEnvelope.resize(W);
    float* x = mTransEnvelope.data();
    for (int n = 0; n < W; ++n)
        x[n] = std::fabs(signal[n]);
    return x;
}

// The start: the rising line before the peak m, from its best break.
double TransientDetector::riseStart(double t, float const* x, int m, int step, int W) const
{
    double const centre = (W - 1) / 2.0;
    double bestErr = INFINITY, alpha = 0, beta = 0;
    int best = 0;
    for (int b = 0; b < m; b += step) {
        double const span = m - b;
        double a, be;
        double const err = fitTwo(
            x, 0, m, [&](int n) { return n <= b ? 1.0 : (m - n) / span; },
            [&](int n) { return n < b ? 0.0 : (n - b) / span; }, a, be);
        if (err < bestErr) {
            bestErr = err;
            alpha = a;
            beta = be;
            best = b;
        }
    }
    if (m == 0 || beta <= alpha)
        return -kNoTime;
    return t + ((m - centre) - (m - best) * beta / (beta - alpha)) / mSampleRate;
}

// The end: the falling line after the peak m, down to its best break.
double TransientDetector::fallEnd(double t, float const* x, int m, int step, int W) const
{
    double const centre = (W - 1) / 2.0;
    double bestErr = INFINITY, gamma = 0, lambda = 0;
    int best = -1;
    if (m + step <= W - 1) {
        for (int b = m + step;; b = std::min(b + step, W - 1)) {
            double const span = b - m;
            double g, l;
            double const err = fitTwo(
                x, m, W - 1, [&](int n) { return n <= b ? (b - n) / span : 0.0; },
                [&](int n) { return n <= b ? (n - m) / span : 1.0; }, g, l);
            if (err < bestErr) {
                bestErr = err;
                gamma = g;
                lambda = l;
                best = b;
            }
            if (b == W - 1)
                break;
        }
    }
    if (best >= 0 && gamma / 3.0 > lambda)
        return t + (best - centre) / mSampleRate;
    return t + (m + centre) / mSampleRate;
}
