/*
 * Turns one amplitude spectrum into the 1-based peak list pics used by the F0 estimator.
 * normaliser_le_spectre runs first: it scales the spectrum so that its largest bin from k_min
 * upward reaches seuil_normalisation_inv, and it floors every bin at 1. trouver_les_pics then
 * refines each peak with a cubic through four bins, or findPics2 does so with a parabola through
 * three bins in log scale. get_peak_salience relies on that floor of 1.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "envelope/F0Config.h"

namespace VelmoraF0 {

namespace {

// The single-precision value of 1 - 1.1920929e-6: a bin must exceed its neighbour by this factor.
constexpr float kTau = 0.9999988f;

float decibels(float a) { return a >= 1e-20f ? 20.0f * std::log10(a) : 0.0f; }

} // namespace

// Bins below k_min are left out, and the first of equal maxima wins; extremum receives its bin
// frequency and level.
float F0Config::maximum_du_spectre(struct_fft const* X)
{
    float b = 0.0f;
    int at = k_min;
    for (int i = std::max(k_min, 0); i < nb_pts_fft; ++i)
        if (i == std::max(k_min, 0) || X[i].ampl > b) {
            b = X[i].ampl;
            at = i;
        }
    extremum[0] = static_cast<float>(at) * pas_freq;
    extremum[2] = b;
    return b;
}

float F0Config::normaliser_le_spectre(struct_fft* X)
{
    float const b = maximum_du_spectre(X);
    // An all-zero or NaN spectrum is left unscaled, with gain 1.
    if (!(b > 0.0f))
        return 1.0f;
    // With -sn 50 dB, seuil_normalisation_inv is about 316, so bins more than 50 dB below the
    // maximum end at the floor of 1, which is 0 dB.
    float const g = seuil_normalisation_inv / b;
    seuillage_du_spectre(X, g);
    return g;
}

void F0Config::seuillage_du_spectre(struct_fft* X, float gain)
{
    for (int i = 0; i < nb_pts_fft; ++i)
        X[i].ampl = std::max(gain * X[i].ampl, 1.0f);
    // Bins below k_min were ignored by the maximum and can exceed the threshold after scaling, so
    // they are capped.
    for (int i = 0; i < std::min(k_min, nb_pts_fft); ++i)
        X[i].ampl = std::min(X[i].ampl, seuil_normalisation_inv);
}

// Fits the cubic l x^3 + r x^2 + o x + y0 through the samples at x 0 to 3, and stores the x and
// value of its higher stationary point in extremum[0] and extremum[2]. Samples 0, 1, 1, 0 give l
// 0, r -0.5 and o 1.5, hence x 1.5 and value 1.125.
void F0Config::lagrange(float y0, float y1, float y2, float y3)
{
    double const l = (3.0 * (static_cast<double>(y1) - y2) + (static_cast<double>(y3) - y0)) / 6.0;
    double const m = -5.5 * y0 + 9.0 * y1 - 4.5 * y2 + static_cast<double>(y3);
    double const o = m / 3.0;
    double const r = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    auto cubic = [&](double x) { return ((l * x + r) * x + o) * x + y0; };
    auto middle = [&] {
        extremum[0] = y1 >= y2 ? 1.0f : 2.0f;
        extremum[2] = std::max(y1, y2);
    };
    double x;
    double value;
    if (std::fabs(l) < 1e-12) {
        if (r == 0.0) {
            middle();
            return;
        }
        x = o / (-2.0 * r);
        value = (r * x + o) * x + y0;
    } else {
        // Stationary points solve 3 l x^2 + 2 r x + o = 0; since o = m / 3, the discriminant
        // reduces to r * r - m * l.
        double const D = r * r - m * l;
        if (D < 0.0) {
            // No extremum: the run goes on with the larger middle sample.
            std::fprintf(stderr, "error:lagrange->descriminant negatif %e %e %e %e, %e %e %e %e\n",
                         static_cast<double>(y0), static_cast<double>(y1), static_cast<double>(y2),
                         static_cast<double>(y3), o, r, l, m);
            middle();
            return;
        }
        double const root = std::sqrt(D);
        double const u = (root - r) / (3.0 * l);
        double const t = (root + r) / (-3.0 * l);
        double const cu = cubic(u);
        double const ct = cubic(t);
        x = cu > ct ? u : t;
        value = cu > ct ? cu : ct;
    }
    if (x < 0.0 || x > 3.0)
        std::fprintf(stderr, "error:lagrange->abscisse en dehors des limites \n");
    extremum[0] = static_cast<float>(x);
    extremum[2] = static_cast<float>(value);
}

// Bin i + 1 is a peak when c is below kTau times d and d either also beats e or forms a flat top
// with it that then falls. The four-sample window starts at i, or at i - 1 for a sharp peak when
// the test on the outer samples w and f chooses it; the frequency then subtracts that extra bin,
// so x 2.3 in the left window puts the peak at i + 1.3 bins.
int F0Config::trouver_les_pics(struct_fft const* X)
{
    pics[0] = {0.0f, 0.0f, 1.0f, 0.0f};
    int n = 0;
    int const last = std::min(nb_pts_fft - 3, k_max);
    // Stops one short of nb_max_pics, so entries 1 to nb_max_pics - 1 follow the sentinel at 0.
    for (int i = std::max(k_min, 0); i < last && n + 1 < nb_max_pics; ++i) {
        float const c = X[i].ampl, d = X[i + 1].ampl, e = X[i + 2].ampl, f = X[i + 3].ampl;
        if (!(c < kTau * d))
            continue;
        bool const peak = e < kTau * d;
        bool const flat = !peak && kTau * d <= e && e <= d && f < kTau * e;
        if (!peak && !flat)
            continue;
        // The first bin has no left neighbour: the right window then.
        bool left = false;
        if (!flat && i > 0) {
            float const w = X[i - 1].ampl;
            left = w >= c ? (f > w && f > e) : (f > e || f < w);
        }
        if (left)
            lagrange(X[i - 1].ampl, c, d, e);
        else
            lagrange(c, d, e, f);
        float const value = extremum[2];
        ++n;
        pics[n].freq = (static_cast<float>(i) + extremum[0] - (left ? 1.0f : 0.0f)) * pas_freq;
        pics[n].ampl_lin = value;
        pics[n].ampl_db = decibels(value);
    }
    return n;
}

void interpol2(float xl, float xc, float xr, float& offset, float& value)
{
    constexpr double kTiny = 2.2250738585072014e-308;
    bool const logs = xl > kTiny && xc > kTiny && xr > kTiny;
    double const yl = logs ? std::log(static_cast<double>(xl)) : xl;
    double const yc = logs ? std::log(static_cast<double>(xc)) : xc;
    double const yr = logs ? std::log(static_cast<double>(xr)) : xr;
    double const o = (yl + yr - 2.0 * yc) / 2.0;
    double const t = (yr - yl) / 2.0;
    if (o == 0.0) {
        offset = 0.0f;
        value = xc;
        return;
    }
    double const r = t / (-2.0 * o);
    double const v = (o * r + t) * r + yc;
    offset = static_cast<float>(r);
    value = static_cast<float>(logs ? std::exp(v) : v);
}

// Starts two bins past k_min so that X[i - 2] exists for the plateau rule, and stops before the
// last bin so that X[i + 1] exists. A two-bin flat top counts at its right bin, except at the
// first bin, where it counts at the left one if the bin after the pair is lower. The offset is
// clamped just under half a bin, so the peak stays in its own bin.
int F0Config::findPics2(struct_fft const* X)
{
    pics[0].freq = 0.0f;
    pics[0].ampl_db = 0.0f;
    pics[0].ampl_lin = 1.0f;
    int n = 0;
    int const first = std::max(k_min, 0) + 2;
    int const last = std::min(k_max, nb_pts_fft - 1);
    for (int i = first; i < last && n + 1 < nb_max_pics; ++i) {
        float const xl = X[i - 1].ampl, xc = X[i].ampl, xr = X[i + 1].ampl;
        bool const peak = (xc > xl && xc > xr) || (i > first && xc == xl && xc > xr && xc > X[i - 2].ampl) ||
                          (i == first && xc == xr && xc > xl && i + 2 < nb_pts_fft && xc > X[i + 2].ampl);
        if (!peak)
            continue;
        float r, value;
        interpol2(xl, xc, xr, r, value);
        ++n;
        pics[n].freq = (static_cast<float>(i) + std::clamp(r, -0.49999994f, 0.49999994f)) * pas_freq;
        pics[n].ampl_lin = value;
        pics[n].ampl_db = decibels(value);
    }
    return n;
}

// Salience is the summed amplitude of the peak's lobe. From the peak's bin it walks out along each
// flank, adding whole bins. The walk stops at the floor value 1, or at a bin that is followed by a
// rise, which adds only half, or at two equal bins after the first step.
void F0Config::get_peak_salience(struct_fft const* X, int n)
{
    int const rightEnd = std::min(k_max, nb_pts_fft - 3);
    for (int p = 1; p <= n; ++p) {
        int const b = std::clamp(static_cast<int>(pics[p].freq / pas_freq), 0, nb_pts_fft - 1);
        float s = X[b].ampl;
        // Down the left flank to where it rises again or reaches the floor.
        for (int j = b - 1; j > k_min && j >= 1; --j) {
            float const a = X[j].ampl;
            if (a == 1.0f)
                break;
            if (X[j - 1].ampl > a) {
                s += 0.5f * a;
                break;
            }
            s += a;
            if (j != b - 1 && a == X[j - 1].ampl)
                break;
        }
        for (int j = b + 1; j < rightEnd; ++j) {
            float const a = X[j].ampl;
            if (a == 1.0f)
                break;
            if (X[j + 1].ampl > a) {
                s += 0.5f * a;
                break;
            }
            s += a;
            if (j != b + 1 && a == X[j + 1].ampl)
                break;
        }
        pics[p].salience = s;
    }
}

// energie for the histogram scores: the sum of the peaks' dB levels.
float F0Config::somme_ampl_pics(int n) const
{
    float sum = 0.0f;
    for (int j = 1; j <= n; ++j)
        sum += pics[j].ampl_db;
    return sum;
}

} // namespace VelmoraF0
