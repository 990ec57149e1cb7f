/*
 * Rebuilds the harmonics of a voiced analysis frame whose lobe is missing, weaker than a target
 * envelope allows, or forced. Each such harmonic takes a copy of a donor harmonic's lobe, moved to
 * its frequency, scaled to the target and phased by a pulse-synchronous model of the frame.
 * replacePeaks runs the numbered steps in order: lobes and peaks, donors, the model's reference
 * time via getPulsRefTime, replacements, amplitude bridges and the stored frame phase. All working
 * state sits in the PeakProcessor's replacement tables, indexed by harmonic. One frame's stored
 * phase sets the frequencies of the next frame's replaced bins.
 */
#include "transform/PeakReplacement.h"

#include <algorithm>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "framework/DataFrameAna.h"
#include "grelm/Interpolation.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "grelm/SpectralUtilities.h"

namespace {

// Floor for amplitudes before their logarithm, and the smallest shift fraction treated as
// fractional.
constexpr float kEps = 1.1920929e-07f;
constexpr double kTwoPi = 2.0 * M_PI;

using Range = PeakProcessor::Range;
using Spectrum = decltype(DataFrameAna::mCplx);
using Locks = decltype(DataFrameAna::mSyncOffset);

// Range(0, -1) serves as the empty range throughout.
bool isEmpty(Range const& r) { return r.end < r.start; }

// Removes the nearest multiple of 2 pi, so 7 becomes 7 - 2 pi ≈ 0.717.
double principal(double x) { return x - kTwoPi * std::nearbyint(x / kTwoPi); }

// Bins past the spectrum's end count as silent.
float power(Spectrum const& X, int k) { return k < X.size() ? X[k].re * X[k].re + X[k].im * X[k].im : 0.0f; }

// Bins without a lock entry count as unlocked (0).
int lockAt(Locks const& lock, int k) { return k < lock.size() ? static_cast<int>(lock[k]) : 0; }

template <class V, class T>
void growFilled(V& v, int n, T value)
{
    // Only grows, keeping the existing entries.
    if (v.size() < n)
        v.resize(n, value);
}

// The donor lobe moved by sigma bins: the replaced bins and, for each, the
// donor bin (offset from the lobe's start) that its source position lies at or
// after and the weight of the next one.
struct Shift {
    Shift(Range const& donorLobe, float sigma)
    {
        // z is the whole-bin part and rho the rest, in [-0.5, 0.5]. A fractional shift drops the
        // end bin that would need a donor bin outside the lobe: donor 10..14 moved by 2.3 gives
        // 13..16, and moved by -2.3 gives 8..11.
        z = static_cast<int>(std::nearbyint(sigma));
        float const rho = sigma - static_cast<float>(z);
        fractional = std::fabs(rho) > kEps;
        lobe = {donorLobe.start + z + (fractional && rho > 0 ? 1 : 0),
                donorLobe.end + z - (fractional && rho < 0 ? 1 : 0)};
        this->sigma = sigma;
        start = donorLobe.start;
    }
    // Donor bins of replaced bin u (as offsets into the donor lobe) and their weights.
    void sources(int u, int& i1, float& w1, int& i2, float& w2) const
    {
        if (!fractional) {
            i1 = i2 = u - z - start;
            w1 = 1.0f;
            w2 = 0.0f;
            return;
        }
        // x is u's source position in donor bins, and the weights interpolate linearly. At sigma
        // 2.3 with start 10, u = 13 reads offsets 0 and 1 with weights 0.3 and 0.7.
        double const x = u - static_cast<double>(sigma);
        int const lo = static_cast<int>(std::floor(x));
        float const frac = static_cast<float>(x - lo);
        i1 = lo - start;
        i2 = i1 + 1;
        w1 = 1.0f - frac;
        w2 = frac;
    }

    Range lobe;
    int z = 0;
    bool fractional = false;
    float sigma = 0.0f;
    int start = 0;
};

} // namespace

PeakReplacement::PeakReplacement(PeakProcessor& peaks) : mPeaks(peaks), mTables(peaks.replacement()) {}

// Returns the time offset that makes the phase differences of neighbouring entries, from first on,
// most consistent with their frequency differences. Each of 41 candidates shifts every phase by
// tau * omega * f and scores the weighted mean of |wrapRint(dphase) / (df * omega)| over the
// pairs. The best score is then refined by a parabola through its neighbours.
double PeakReplacement::getPulsRefTime(Vector<float> const& phases, Vector<float> const& frequencies,
                                       Vector<float> const& weights, double span, int first)
{
    int const M = frequencies.size();
    if (M - first < 2)
        throw qvx_2_99_94::InternalError("PeakProcessor::getPulsRefTime", "called with empty partial vector", -1);
    constexpr int kCandidates = 41;
    double const omega = 2.0 * M_PI / mPeaks.sampleRate();
    float const omegaF = static_cast<float>(omega);
    Vector<float>& T = mTables.candidatePhases;
    Vector<float>& H = mTables.candidateErrors;
    if (T.size() != M)
        T.resize(M);
    if (H.size() != kCandidates)
        H.resize(kCandidates);
    for (int i = 0; i < kCandidates; ++i) {
        // Candidates run from -span (i = 0) to +span (i = 40) in steps of span / 20.
        double const tau = (i - 20) * span * 0.05;
        for (int k = 0; k < M; ++k)
            T[k] = static_cast<float>(phases[k] + tau * omega * frequencies[k]);
        float sum = 0.0f, weightSum = 0.0f;
        int pairs = 0;
        for (int k = first; k <= M - 2; ++k) {
            // Each pair is weighted by the square root of its weaker entry's weight.
            float const v = std::sqrt(std::min(weights[k], weights[k + 1]));
            float const df = frequencies[k] - frequencies[k + 1];
            // Neighbours at one frequency say nothing about the offset.
            float const e = df != 0.0f ? std::fabs(qvx_internal::wrapRint(T[k] - T[k + 1]) / (df * omegaF)) : 0.0f;
            sum += e * v;
            weightSum += v;
            ++pairs;
        }
        // When every weight is 0 the sum is 0 too, and it is divided by the pair count, which is
        // at least 1 here.
        H[i] = weightSum != 0.0f ? sum / weightSum : sum / static_cast<float>(pairs);
    }
    int best = 0;
    for (int i = 1; i < kCandidates; ++i)
        if (H[i] < H[best])
            best = i;
    // Refinement needs an interior minimum and both the score and the curvature at least 0.01.
    // Scores 0.5, 0.3 and 0.4 around best give curvature 0.15 and move the result by 0.1 * 0.5 /
    // -0.3 ≈ -0.17 candidate steps.
    if (best != 0 && best != kCandidates - 1 && H[best] >= 0.01f) {
        float const curvature = (H[best - 1] + H[best + 1] - 2.0f * H[best]) * 0.5f;
        if (curvature >= 0.01f)
            return (best + (H[best + 1] - H[best - 1]) * 0.5 / (-2.0 * curvature) - 20) * span * 0.05;
    }
    return (best - 20) * span * 0.05;
}

bool PeakReplacement::isForcedHarmonic(int number) const
{
    // Harmonic numbers are compared as floats, and callers pass 1-based numbers.
    auto const& forced = mTables.forcedHarmonics;
    for (int i = 0; i < forced.size(); ++i)
        if (forced[i] == static_cast<float>(number))
            return true;
    return false;
}

void PeakReplacement::replacePeaks(DataFrameAna* frame, bool prewarp, Vector<float> const& target,
                                   Vector<float> const&, int, bool, bool, bool)
{
    // 1.
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::replacePeaks", "cannot retrieve extended header info\n");
    // The first frame starts with an all-zero previous phase.
    if (mTables.framePhase.size() == 0) {
        mTables.framePhase.resize(frame->mPha.size());
        std::fill(mTables.framePhase.begin(), mTables.framePhase.end(), 0.0f);
    }
    double const F0 = frame->mF0;
    // 2.
    if (!(frame->mVuf > 0.0) || !(F0 > 0.0)) {
        // An unvoiced frame, or one without F0 (NaN included), marks every harmonic as noise and
        // only stores its phases for the next frame.
        std::fill(mTables.harmonicClass.begin(), mTables.harmonicClass.end(), static_cast<char>(SNPeakClasses::cNoise));
        storeFramePhase(frame);
        return;
    }
    // 3.
    float const s = static_cast<float>(frame->mTransposition);
    // V bounds the harmonics that step 4 looks at: only those below it get an entry.
    float const V = getPrewarpedVufPosition(prewarp, s, static_cast<float>(frame->mVuf),
                                            static_cast<float>(frame->mExtD6));
    // harmonicClass and harmonicPhase are not cleared; they keep their length and are overwritten
    // for this frame's harmonics.
    for (auto* table : {&mTables.maxBins, &mTables.peaks, &mTables.donors})
        table->clear();
    mTables.lobes.clear();
    mTables.replaced.clear();
    mTables.lobeAmps.clear();
    // 4. to 6.
    findHarmonicLobes(frame, V, F0);
    // count is the number of harmonics below V, and lobes, maxBins, lobeAmps and peaks each hold
    // one entry per harmonic.
    int const count = mTables.lobes.size();
    growFilled(mTables.harmonicClass, count, static_cast<char>(SNPeakClasses::cNoise));
    growFilled(mTables.harmonicPhase, count, 0.0f);
    chooseDonors(target, s, F0);
    double T = 0.0;
    // Without a pulse reference no harmonic is replaced.
    bool const hasPulse = pulseReference(frame, F0, T);
    // 7. Replacement.
    mTables.replaced.resize(count);
    // Harmonics that are not replaced keep an empty range, which step 8 skips.
    std::fill(mTables.replaced.begin(), mTables.replaced.end(), Range(0, -1));
    for (int k = 0; k < count; ++k) {
        int const p = mTables.peaks[k];
        mTables.harmonicClass[k] = static_cast<char>(p >= 0 ? SNPeakClasses::cSinusoid : SNPeakClasses::cNoise);
        mTables.harmonicPhase[k] = p >= 0 ? frame->mPha[p] : 0.0f;
        // donors is shorter than count when chooseDonors stopped at the target's end, and those
        // harmonics get no donor.
        int const d = k < mTables.donors.size() ? mTables.donors[k] : -1;
        // A donor replaced before this harmonic has no lobe left to give.
        if (hasPulse && d >= 0 && mTables.peaks[d] >= 0)
            replaceHarmonic(frame, k, target, T);
    }
    // 8.
    for (int k = count; k < mTables.harmonicClass.size(); ++k)
        mTables.harmonicClass[k] = static_cast<char>(SNPeakClasses::cNoise);
    // Entries left from an earlier frame with more harmonics become noise. Bridging comes after
    // every replacement because it reads both neighbours' new ranges.
    bridgeReplacedLobes(frame);
    // 9.
    storeFramePhase(frame);
}

// 4. The harmonics' lobes and peaks.
void PeakReplacement::findHarmonicLobes(DataFrameAna const* frame, float V, double F0)
{
    auto const& X = frame->mCplx;
    auto const& lock = frame->mSyncOffset;
    auto const& classes = frame->mBinClass;
    int const N = mPeaks.fftSize();
    double const sr = mPeaks.sampleRate();
    int const half = N / 2;
    float const f0 = static_cast<float>(F0);
    // Frequencies map to the nearest bin, clamped to 1 .. N/2 - 1.
    auto bin = [&](double f) { return std::clamp(static_cast<int>(std::nearbyint(f * N / sr)), 1, half - 1); };
    float hf = f0;
    for (int h = 1; V > hf; ++h, hf += f0) {
        // Each window reaches half a fundamental either side. With F0 = 100 Hz, N = 1024 and sr =
        // 44100, harmonic 2 spans bins 3 to 6, and bins 4 to 6 are searched.
        int const L = bin(static_cast<double>(hf) - f0 / 2.0);
        int const H = bin(static_cast<double>(hf) + f0 / 2.0);
        int b = -1;
        float best = 0.0f;
        // A window collapsed by the clamping (L >= H) finds no maximum.
        for (int k = L + 1; L < H && k <= H; ++k)
            if (power(X, k) > best) {
                best = power(X, k);
                b = k;
            }
        // Every harmonic, found or not, pushes one entry into each of the four tables, keeping
        // them aligned by harmonic index.
        mTables.lobes.push_back(Range(0, -1));
        mTables.maxBins.push_back(b);
        mTables.lobeAmps.push_back(b >= 0 ? std::sqrt(best) : 0.0f);
        mTables.peaks.push_back(-1);
        if (b < 0)
            continue;
        // The bin that its locked neighbours follow, the strongest if several.
        int c = -1;
        // A centre bin is unlocked while a neighbour is locked towards it and, when bin classes
        // exist, has a nonzero class.
        for (int j = L + 1; j <= H - 1; ++j) {
            bool const centre = lockAt(lock, j) == 0 && (lockAt(lock, j - 1) > 0 || lockAt(lock, j + 1) < 0) &&
                                (classes.size() == 0 || (j < classes.size() && classes[j] != 0));
            if (centre && (c < 0 || power(X, j) > power(X, c)))
                c = j;
        }
        if (c < 0)
            continue;
        auto localMinimum = [&](int k) { return power(X, k) < power(X, k - 1) && power(X, k) < power(X, k + 1); };
        // The lobe runs from the maximum out to the nearest local minimum on each side, stopping
        // at the window's ends.
        int m = b;
        while (m > L && !localMinimum(m))
            --m;
        int k = b;
        while (k < H && !localMinimum(k))
            ++k;
        // The peak counts only when the centre lies inside the lobe; otherwise the harmonic stays
        // without peak and lobe.
        if (m <= c && c <= k) {
            mTables.peaks.back() = c;
            mTables.lobes.back() = Range(m, k);
        }
    }
}

// 5. Donors for the harmonics that are missing, too weak or forced.
void PeakReplacement::chooseDonors(Vector<float> const& target, float s, double F0)
{
    auto const& peaks = mTables.peaks;
    auto const& lobeAmps = mTables.lobeAmps;
    int const count = mTables.lobes.size();
    int const N = mPeaks.fftSize();
    double const sr = mPeaks.sampleRate();
    // level scales lobe amplitudes before they are compared with the target.
    float const q = mTables.level;
    int const targets = target.size();
    double const beta = N * F0 * s / sr;
    // The target bin of harmonic i + 1 after transposition by s.
    auto targetBin = [&](int i) { return static_cast<int>(std::nearbyint((i + 1) * N * F0 * s / sr)); };
    for (int i = 0; i < count; ++i) {
        int const t = targetBin(i);
        // A harmonic whose target bin lies past the target gets no donor entry, and neither does
        // any harmonic after it.
        if (t >= targets)
            break;
        float const W = target[t];
        bool const forced = isForcedHarmonic(i + 1);
        // A harmonic with its own peak keeps it unless it is forced or its scaled amplitude falls
        // below the target there.
        if (peaks[i] >= 0 && !forced && !(lobeAmps[i] * q < W)) {
            mTables.donors.push_back(-1);
            continue;
        }
        // A donor has a peak, beats this harmonic's target and its own, and is not forced itself.
        auto qualifies = [&](int j) {
            if (j == i || peaks[j] < 0 || !(lobeAmps[j] * q > W))
                return false;
            int const tj = static_cast<int>(std::nearbyint((j + 1) * beta));
            return tj < targets && lobeAmps[j] * q > target[tj] && !isForcedHarmonic(j + 1);
        };
        int const ns = static_cast<int>(std::nearbyint((i + 1) * s));
        // The search starts at the harmonic nearest (i + 1) * s. With at least 8 harmonics, i = 4
        // and s = 1.5 give ns = 8 (7.5 rounds to even), so it searches down from index 7 and up
        // from 8.
        int const from = ns <= 1 ? 0 : std::min(ns, count) - 1;
        int below = -1, above = -1;
        for (int j = from; j >= 0 && below < 0; --j)
            if (qualifies(j))
                below = j;
        for (int j = from + 1; j < count && above < 0; ++j)
            if (qualifies(j))
                above = j;
        // The nearest qualifying harmonic on each side competes and the stronger wins, the lower
        // one on a tie; the result is -1 when none qualifies.
        if (below >= 0 && above >= 0)
            mTables.donors.push_back(lobeAmps[above] > lobeAmps[below] ? above : below);
        else
            mTables.donors.push_back(below >= 0 ? below : above);
    }
}

// 6. The pulse-synchronous phase model of the harmonics: false when there is
// no pulse to phase the replaced harmonics by.
bool PeakReplacement::pulseReference(DataFrameAna const* frame, double F0, double& T)
{
    auto& pulsePhases = mTables.pulsePhases;
    auto& pulseFreqs = mTables.pulseFreqs;
    auto& pulseWeights = mTables.pulseWeights;
    auto const& peaks = mTables.peaks;
    auto const& pha = frame->mPha;
    auto const& F = frame->mFreq;
    int const count = mTables.lobes.size();
    double const sr = mPeaks.sampleRate();
    pulsePhases.clear();
    pulseFreqs.clear();
    pulseWeights.clear();
    double const hop = frame->mHop;
    float lastFreq = 0.0f;
    int lastHarmonic = 0, missing = 0;
    // A harmonic with a peak gives its measured phase and frequency. A peakless one marked
    // sinusoid gets a frequency scaled from the last measured harmonic, and its stored phase is
    // moved on by one hop. harmonicClass and harmonicPhase still hold values from an earlier frame
    // here.
    for (int k = 0; k < count; ++k) {
        int const p = peaks[k];
        if (p >= 0) {
            pulsePhases.push_back(pha[p]);
            pulseFreqs.push_back(F[p]);
            pulseWeights.push_back(1.0f);
            lastFreq = F[p];
            lastHarmonic = k + 1;
        } else if (lastHarmonic > 0 && mTables.harmonicClass[k] == SNPeakClasses::cSinusoid) {
            float const f = (k + 1) * lastFreq / lastHarmonic;
            pulsePhases.push_back(static_cast<float>(mTables.harmonicPhase[k] + f * hop / sr * kTwoPi));
            pulseFreqs.push_back(f);
            pulseWeights.push_back(1.0f);
        } else if (k < 2) {
            // Harmonic 1 or 2 that adds no entry is counted as missing.
            ++missing;
        }
    }
    // first is thus the number of entries from harmonics 1 and 2, so the fit starts with the first
    // entry from harmonic 3 on.
    int const first = 2 - missing;
    int const entries = pulseFreqs.size();
    T = 0.0;
    // The fit uses a span of half a period. With too few entries, the first harmonic's phase over
    // its frequency is the fallback; without that, the frame has no pulse.
    if (entries - first >= 2)
        T = getPulsRefTime(pulsePhases, pulseFreqs, pulseWeights, 0.5 / F0, first);
    else if (entries > 0 && count > 0 && peaks[0] >= 0)
        T = pulsePhases[0] / pulseFreqs[0];
    else
        return false;
    // Each entry is moved to reference time T, then unwrapped across frequency so replaceHarmonic
    // can interpolate phase between entries.
    for (int k = 0; k < entries; ++k)
        pulsePhases[k] = static_cast<float>(pulsePhases[k] + T * pulseFreqs[k] * kTwoPi);
    grelm::sig_proc::unwrap(pulsePhases, pulsePhases);
    return true;
}

namespace {

using Tables = PeakProcessor::Replacement;

// The donor lobe before anything is written over it, its phases unwrapped
// and taken relative to its peak pd; returns its largest amplitude.
float takeDonorLobe(Tables& t, DataFrameAna const* frame, Range const& from, int pd)
{
    // The donor is copied first because the moved lobe may overlap its bins. pd lies inside from
    // because step 4 keeps a peak only within its lobe.
    int const width = from.end - from.start + 1;
    t.donorAmp.resize(width);
    t.donorFreq.resize(width);
    t.donorLock.resize(width);
    t.donorPhase.resize(width);
    float largest = 0.0f;
    for (int i = 0; i < width; ++i) {
        int const u = from.start + i;
        t.donorAmp[i] = frame->mAmp[u];
        t.donorFreq[i] = frame->mFreq[u];
        t.donorLock[i] = lockAt(frame->mSyncOffset, u);
        t.donorPhase[i] = frame->mPha[u];
        largest = std::max(largest, frame->mAmp[u]);
    }
    grelm::sig_proc::unwrap(t.donorPhase, t.donorPhase);
    float const reference = t.donorPhase[pd - from.start];
    for (int i = 0; i < width; ++i)
        t.donorPhase[i] -= reference;
    return largest;
}

void writeMovedAmplitudes(DataFrameAna* frame, Tables const& t, Shift const& shift, float g)
{
    auto& amp = frame->mAmp;
    for (int u = shift.lobe.start; u <= shift.lobe.end; ++u) {
        int i1, i2;
        float w1, w2;
        shift.sources(u, i1, w1, i2, w2);
        float const a2 = w2 > 0.0f ? t.donorAmp[i2] : kEps;
        // Donor amplitudes interpolate geometrically, each floored at kEps before its logarithm. A
        // second source of weight 0 contributes nothing.
        amp[u] = g * std::exp(w1 * std::log(std::max(kEps, t.donorAmp[i1])) + w2 * std::log(std::max(kEps, a2)));
    }
}

// Neighbours no longer follow a peak inside the new lobe.
void unlockNeighbours(Locks& lock, Range const& to)
{
    if (lock.size() == 0)
        return;
    // Locks pointing into the lobe are cleared outward from each edge up to the first bin that
    // does not point in; bin 0 is never touched.
    for (int j = to.start - 1; j > 0 && j < lock.size() && lock[j] > 0; --j)
        lock[j] = 0;
    for (int j = to.end + 1; j < lock.size() && lock[j] < 0; ++j)
        lock[j] = 0;
}

// The moved lobe's phases about theta, its classes and locks, and the
// frequencies its phase advance since the previous frame gives (without a
// hop, the donor's moved by delta).
void writeMovedPhases(DataFrameAna* frame, Tables const& t, Shift const& shift, double theta, double delta, int N,
                      double sr)
{
    auto& pha = frame->mPha;
    auto& F = frame->mFreq;
    auto& lock = frame->mSyncOffset;
    auto& classes = frame->mBinClass;
    double const hop = frame->mHop;
    for (int u = shift.lobe.start; u <= shift.lobe.end; ++u) {
        int i1, i2;
        float w1, w2;
        shift.sources(u, i1, w1, i2, w2);
        float const rel2 = w2 > 0.0f ? t.donorPhase[i2] : 0.0f;
        float const f2 = w2 > 0.0f ? t.donorFreq[i2] : 0.0f;
        // Each bin takes theta plus its donor's phase relative to the donor peak, interpolated
        // like the amplitudes. Its lock comes from the heavier source.
        pha[u] = static_cast<float>(theta + w1 * t.donorPhase[i1] + w2 * rel2);
        if (u < classes.size())
            classes[u] = static_cast<signed char>(SNPeakClasses::cSyntheticSinusoid | SNPeakClasses::cSinusoid);
        if (u < lock.size())
            lock[u] = static_cast<signed char>(w2 > w1 ? t.donorLock[i2] : t.donorLock[i1]);
        pha[u] = grelm::sig_proc::detail::wrapOne(pha[u]);
        // With a hop, the frequency comes from the phase advance since the stored previous phase.
        // e is bin u's own advance, so an advance of exactly e gives u * sr / N.
        if (hop != 0.0) {
            double const e = u * kTwoPi * hop / N;
            double const prev = u < t.framePhase.size() ? t.framePhase[u] : 0.0;
            F[u] = static_cast<float>((principal(pha[u] - prev - e) + e) * sr / (kTwoPi * hop));
        } else {
            F[u] = static_cast<float>(w1 * t.donorFreq[i1] + w2 * f2 + delta);
        }
    }
}

} // namespace

// 7. Harmonic k takes its donor's lobe, moved to it, scaled to the target
// and phased by the pulse model, unless the moved lobe leaves the spectrum.
void PeakReplacement::replaceHarmonic(DataFrameAna* frame, int k, Vector<float> const& target, double T)
{
    auto const& F = frame->mFreq;
    int const N = mPeaks.fftSize();
    double const sr = mPeaks.sampleRate();
    int const maxTarget = target.size() - 1;
    int const p = mTables.peaks[k];
    int const d = mTables.donors[k];
    int const pd = mTables.peaks[d];
    double delta;
    int bStar;
    // A harmonic with its own peak moves the donor by the difference of peak frequencies; a
    // missing one moves it by the ratio of harmonic numbers. Harmonic 5 from donor harmonic 2 at
    // 205 Hz gives r = 2.5, delta = 307.5 Hz and a new frequency of 512.5 Hz.
    if (p >= 0) {
        delta = F[p] - F[pd];
        bStar = p;
    } else {
        double const r = static_cast<double>(k + 1) / (d + 1);
        delta = (r - 1) * F[pd];
        // bStar is the bin where the target level is read; the shift below is delta in bins.
        bStar = static_cast<int>(std::nearbyint(N * r * F[pd] / sr));
    }
    Range const& from = mTables.lobes[d];
    Shift const shift(from, static_cast<float>(N * delta / sr));
    Range const to = shift.lobe;
    // Both ends of the new lobe stay inside the spectrum.
    if (std::max(bStar, to.end) >= maxTarget || to.start < 1 || isEmpty(to))
        return;
    // Only an accepted move is recorded; a rejected one has left replaced[k] empty and the frame
    // untouched.
    mTables.replaced[k] = to;
    float const largest = takeDonorLobe(mTables, frame, from, pd);
    // The gain brings the donor's largest amplitude to the target's value at bStar; a donor with
    // no amplitude gives silence.
    writeMovedAmplitudes(frame, mTables, shift, largest > 0.0f ? target[bStar] / largest : 0.0f);
    unlockNeighbours(frame->mSyncOffset, to);
    // The phase the pulse model gives the new frequency.
    double const fn = delta + F[pd];
    // theta is the model phase interpolated at fn, less 2 pi fn T, which undoes pulseReference's
    // move to time T, then wrapped.
    double const theta =
        principal(grelm::base_algo::interp1m(mTables.pulseFreqs, mTables.pulsePhases, fn) - kTwoPi * fn * T);
    mTables.harmonicClass[k] = static_cast<char>(SNPeakClasses::cSyntheticSinusoid);
    mTables.harmonicPhase[k] = static_cast<float>(theta);
    writeMovedPhases(frame, mTables, shift, theta, delta, N, sr);
    // The replaced harmonic loses its peak and lobe, so it gives no lobe to a later harmonic.
    mTables.peaks[k] = -1;
    mTables.lobes[k] = Range(0, -1);
}

// 8. The amplitudes between two neighbouring replaced lobes, bridged by a line.
void PeakReplacement::bridgeReplacedLobes(DataFrameAna* frame)
{
    auto& amp = frame->mAmp;
    int const count = mTables.lobes.size();
    for (int k = 0; k + 1 < count; ++k) {
        Range const& a = mTables.replaced[k];
        Range const& b = mTables.replaced[k + 1];
        if (isEmpty(a) || isEmpty(b))
            continue;
        // The gap between a's last bin and b's first is filled linearly: ends 10 and 14 with
        // amplitudes 1 and 5 give 2, 3 and 4 in bins 11 to 13. Touching or overlapping lobes leave
        // nothing to fill.
        int const g = a.end, f = b.start;
        for (int j = g + 1; j < f; ++j)
            amp[j] = (amp[g] * (f - j) + amp[f] * (j - g)) / (f - g);
    }
}

// 9. The frame's phases, which the next frame's replaced bins take their
// frequencies from.
void PeakReplacement::storeFramePhase(DataFrameAna const* frame)
{
    auto& memory = mTables.framePhase;
    auto const& pha = frame->mPha;
    if (memory.size() != pha.size())
        memory.resize(pha.size());
    for (int i = 0; i < pha.size(); ++i)
        memory[i] = pha[i];
}
