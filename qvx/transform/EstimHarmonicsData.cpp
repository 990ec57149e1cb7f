/*
 * detectSpectralPeaks fills the shared peak vectors: findPicsL stores value, frequency and class,
 * and findPhase then adds phases. seeve maps harmonics to those peaks in mHarmPeak, and
 * getHarmonics turns the mapping into one complex value per harmonic. Each step reads what the
 * previous one stored, so they must run in this order on the same spectrum. mMaxHarm, set by the
 * caller, caps the harmonic count.
 */
#include "transform/EstimHarmonicsData.h"

#include <algorithm>
#include <cmath>

#include "grelm/Lagrange.h"

namespace qvx_internal {

void EstimHarmonicsData::getHarmonics(Slice const& amp, Slice const& phase, Classes const& classes, float sr,
                                      float f0, int& k, CplxVector& H)
{
    int const N = 2 * amp.size() - 2;
    // Example: sr 16000 and f0 220 give c = floor(36.4) = 36 harmonics above DC.
    int c = static_cast<int>(std::floor(sr / (2.0f * f0)));
    if (mMaxHarm >= 0)
        c = std::min(c, mMaxHarm);
    c = std::max(c, 0);
    detectSpectralPeaks(amp, phase, classes, sr, N, 0.0f);
    int const h = c + 1;
    // At 50 percent the spread is half a spacing, so any peak that rounds to a harmonic number can
    // be assigned to it.
    seeve(f0, 50.0f, sr, h);

    k = 0;
    if (H.size() != h)
        H.resize(h);
    bool run = true;
    for (int i = 0; i <= c; ++i) {
        int const p = mHarmPeak[i];
        // mHarmPeak[0] stays -1, so DC always comes from bin 0 and never ends the run.
        if (p < 0) {
            int const b = std::min(static_cast<int>(std::round(static_cast<float>(i) * f0 * N / sr)), N / 2);
            H[i] = {amp[b] * std::cos(phase[b]), amp[b] * std::sin(phase[b])};
            // Example: harmonics 1–3 assigned with a non-zero class and harmonic 4 unassigned give
            // k = 3, whatever follows.
            if (i > 0)
                run = false;
        } else {
            H[i] = {mPeakAmps[p] * std::cos(mPeakPhases[p]), mPeakAmps[p] * std::sin(mPeakPhases[p])};
            if (run) {
                if (mPeakClasses[p] != 0)
                    k = i;
                else
                    run = false;
            }
        }
    }
}

int EstimHarmonicsData::detectSpectralPeaks(Slice const& amp, Slice const& phase, Classes const& classes, float sr,
                                            int N, float threshold)
{
    // Sized for the most peaks bins 2..N/2 - 2 could hold.
    int const room = std::max(N / 2 - 3, 0);
    mPeakAmps.reserve(room);
    mPeakPhases.reserve(room);
    mPeakFreqs.reserve(room);
    mPeakClasses.reserve(room);
    findPicsL(amp, classes, sr, 2, N / 2 - 2, N, threshold);
    findPhase(phase, amp, sr / static_cast<float>(N), N);
    return mPeakAmps.size();
}

void EstimHarmonicsData::findPicsL(Slice const& x, Classes const& classes, float sr, int first, int last, int N,
                                   float threshold)
{
    mPeakAmps.clear();
    mPeakFreqs.clear();
    mPeakClasses.clear();
    // With fewer than four bins to frame, no peaks are found; mPeakPhases is sized later by
    // findPhase.
    if (first + 3 >= last)
        return;
    // The peak sits at b + 1, and x[b - 1] is read, so first must be at least 1. A two-bin plateau
    // counts when the bin after it falls.
    for (int b = first; b <= last - 4; ++b) {
        bool const rising = x[b] < x[b + 1];
        if (!(rising && (x[b + 2] < x[b + 1] || (x[b + 2] == x[b + 1] && x[b + 1] > x[b + 3]))))
            continue;
        // The four-point window that best frames the maximum.
        int shift;
        // shift 1 starts the window one bin earlier at b - 1, when bin b - 1 fits the maximum's
        // shape better than bin b + 3.
        if (x[b] <= x[b - 1])
            shift = x[b + 3] > x[b - 1] ? 1 : 0;
        else
            shift = (x[b + 3] > x[b + 2] || x[b + 3] < x[b - 1]) ? 1 : 0;
        int const s = b - shift;
        auto const [value, position] = lagrange(x[s], x[s + 1], x[s + 2], x[s + 3]);
        if (value >= threshold) {
            mPeakAmps.push_back(value);
            // The frequency comes from the fitted position within the window starting at s, and
            // the class is that of bin s.
            mPeakFreqs.push_back((static_cast<float>(s) + position) * sr / static_cast<float>(N));
            mPeakClasses.push_back(classes[s]);
        }
    }
}

void EstimHarmonicsData::findPhase(Slice const& phase, Slice const& amp, float binWidth, int N)
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    int const peaks = mPeakFreqs.size();
    mPeakPhases.resize(peaks);
    for (int p = 0; p < peaks; ++p) {
        int const d = static_cast<int>(std::nearbyint(mPeakFreqs[p] / binWidth));
        float ph = 0.0f;
        float e = amp[d];
        // At the spectrum's ends only the centre bin's phase is used.
        if (d > 0 && d < N / 2 - 1) {
            // The neighbours' phases brought within pi of the centre's.
            auto near = [&](float v) {
                if (v - phase[d] > pi)
                    return v - twoPi;
                if (v - phase[d] < -pi)
                    return v + twoPi;
                return v;
            };
            // Example: with a centre of 3.1, a neighbour of -3.1 is taken as 3.18.
            ph = amp[d + 1] * near(phase[d + 1]) + amp[d - 1] * near(phase[d - 1]);
            e = amp[d + 1] + amp[d - 1] + amp[d];
        }
        float result = 0.0f;
        // If the three bins sum to no amplitude, the phase is 0.
        if (e > 0.0f) {
            float const x = (amp[d] * phase[d] + ph) / e;
            // Subtracting whole turns brings the mean into [-pi, pi].
            result = x - twoPi * std::nearbyint(x * 0.15915494f);
        }
        mPeakPhases[p] = result;
    }
}

int EstimHarmonicsData::seeve(float f0, float percent, float /*sr*/, int h)
{
    int const n = std::max(h, 0);
    if (mHarmPeak.size() != n)
        mHarmPeak.resize(n);
    std::fill(mHarmPeak.begin(), mHarmPeak.end(), -1);
    if (h < 2)
        return 0;
    // percent is capped at 50, which is half a spacing; t is the squared limit on the offset in
    // harmonics.
    float const spread = std::min(0.5f, static_cast<float>(0.01 * percent));
    float const t = spread * spread;
    int const peaks = mPeakFreqs.size();
    // j only moves forward, so each peak is examined once, in stored order. A peak rounding below
    // harmonic i is passed over for good.
    int j = 0;
    int assigned = 0;
    for (int i = 1; i < h; ++i) {
        float best = -1.0f;
        int candidate = -1;
        while (j < peaks) {
            float const g = mPeakFreqs[j] / f0;
            int const r = static_cast<int>(g + 0.5f);
            if (r > i)
                break;  // the peak may belong to a later harmonic
            float const off = g - static_cast<float>(r);
            // Example: f0 100 at 50 percent: a peak at 212 Hz has g = 2.12, r = 2 and off² =
            // 0.0144 < 0.25, so it is a candidate for harmonic 2. Among candidates the loudest
            // wins.
            if (r == i && off * off < t && mPeakAmps[j] > best) {
                best = mPeakAmps[j];
                candidate = j;
            }
            ++j;
        }
        if (candidate >= 0) {
            mHarmPeak[i] = candidate;
            ++assigned;
        }
    }
    return assigned;
}

} // namespace qvx_internal
