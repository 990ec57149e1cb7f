/*
 * Splits a frame's spectral peaks into sinusoids and noise by their normalised bandwidth.
 * calibrate draws windowed white-noise spectra from a fixed-seed 48-bit generator and tabulates
 * the share of noise peaks below each bandwidth. It then turns the error level into a bandwidth
 * threshold and fade width, publishing both with the level in the run's sinThresholds, and
 * measures the sinusoidal share of noise bands. classify reads those shared thresholds each frame
 * and refreshes them from a calibrated instance's table when the frame's level differs. setup must
 * come before calibrate, and keepSinusoidSpectrum reads the classes that classification left in
 * the frame.
 */
#include "analysis/SinusoidClassifier.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/CartoFreq.h"
#include "analysis/RunSlots.h"
#include "fft/PlanCaches.h"
#include "fft/SWindow.h"
#include "fft/libfft.h"
#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/MinMaxLists.h"
#include "grelm/QVXError.h"

namespace {

constexpr float kEps = 1.1920929e-7f;
// Graded peaks stay below this: T - D < m keeps (T - D) * 62.9 / m under 62.9, so their value is
// at most 62.
constexpr signed char kSinusoid = 63;
// Bandwidth edges of the calibration: 200 steps of 1/400, then 1.
constexpr int kEdges = 201;
// Noise peaks measured for the bandwidth shares, and noise bands for the share of a band.
constexpr long kNoisePeaks = 40000;
constexpr std::size_t kNoiseBands = 2000;

// Spread of the fourth-power amplitude distribution of the region [l, r],
// relative to its width.
template <class A>
float normalisedBandwidth(A const& amp, int p, int l, int r)
{
    // Number of bins in the inclusive region [l, r].
    int const B = r - l + 1;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    float const top = amp[p];
    for (int j = 0; j < B; ++j) {
        // Dividing by the peak and multiplying by 10 scales every weight by the same factor, which
        // cancels in the mean and variance.
        float const v = 10.0f * amp[l + j] / top;
        float const v2 = v * v;
        float const w = v2 * v2;
        s0 += w;
        s1 += static_cast<float>(j) * w;
        s2 += static_cast<float>(j) * static_cast<float>(j) * w;
    }
    float const q = s0 > kEps ? 1.0f / s0 : s0;
    float const mean = s1 * q;
    float const var = s2 * q - mean * mean;
    // A negative variance from rounding gives 1. Example: three equal bins have mean 1 and
    // variance 5/3 - 1 = 2/3, so the result is sqrt(2/3) / 3 ≈ 0.272.
    return var >= 0.0f ? std::sqrt(var) / static_cast<float>(B) : 1.0f;
}

// Linear interpolation in an ascending table, the end values outside it.
float interpolate(grelm::Container::GrelmVector<float> const& x, grelm::Container::GrelmVector<float> const& y, float v)
{
    if (x.empty())
        grelm::GrelmError("interp1m: nothing to interpolate, input container xin is empty!\n");
    int const n = x.size();
    if (v <= x[0])
        return y[0];
    if (v >= x[n - 1])
        return y[n - 1];
    // Linear scan to the first k with x[k] >= v. Example x {0, 0.5, 1}, y {0, 10, 20}, v = 0.25: k
    // = 1, giving 0 + 10 * 0.25 / 0.5 = 5.
    int k = 1;
    while (k < n - 1 && x[k] < v)
        ++k;
    float const x0 = x[k - 1], x1 = x[k];
    // Equal neighbours return y[k] instead of dividing by zero.
    if (x1 == x0)
        return y[k];
    return y[k - 1] + (y[k] - y[k - 1]) * (v - x0) / (x1 - x0);
}

} // namespace

// The amplitude spectrum of one draw of windowed white noise, with its extrema.
class SinusoidClassifier::NoiseSpectrum {
public:
    // Keeps references to the window and the plan cache, so both must outlive this object. The
    // buffers hold N + 2 floats for the N / 2 + 1 interleaved bin pairs.
    NoiseSpectrum(SWindow::Vector const& window, int fftSize, libfft::PlanCaches const& plans, bool vector)
        : mWindow(window), mFftSize(fftSize), mPlans(plans), mVector(vector)
    {
        mWork.resize(fftSize + 2);
        mPairs.resize(fftSize + 2);
        amp.resize(fftSize / 2 + 1);
    }

    void draw(std::uint64_t& rand48)
    {
        int const N = mFftSize, L = mWindow.size();
        // Bins from the window length on are zero padding. The generator advances only for
        // windowed samples, so the sequence of draws depends on the window length.
        for (int i = 0; i < N + 2; ++i) {
            float value = 0.0f;
            if (i < L) {
                // The rand48 recurrence, with the state kept to 48 bits.
                rand48 = (rand48 * 0x5DEECE66DULL + 0xB) & ((1ULL << 48) - 1);
                float const r = static_cast<float>(static_cast<std::int32_t>(rand48 >> 17)) * 4.656612873077393e-10f;
                // 2r - 1 centres the uniform draw on zero before windowing.
                value = (2.0f * r - 1.0f) * mWindow[i];
            }
            mWork[i] = value;
        }
        libfft::realfft(mWork.data(), mPairs.data(), N, 1, mPlans.forSize(N));
        // The Nyquist pair is zeroed before the conversion to amplitudes.
        mPairs[N] = mPairs[N + 1] = 0.0f;
        if (mVector)
            carToAmpP0(N, mPairs.data(), mPairs.data(), grelm::true_tag{});
        else
            carToAmpP0(N, mPairs.data(), mPairs.data(), grelm::false_tag{});
        for (int k = 0; k <= N / 2; ++k)
            amp[k] = mPairs[2 * k];
        // The extrema bound each noise peak's region for the bandwidth measurements.
        getMinMaxLists(amp, minima, maxima);
    }

    Vector<float> amp;
    VectorDC<int> minima, maxima;

private:
    SWindow::Vector const& mWindow;
    int mFftSize;
    libfft::PlanCaches const& mPlans;
    bool mVector;
    Vector<float> mWork, mPairs;
};

void SinusoidClassifier::setParams(ParametresAnalyseur const& p, VectorDC<double>& slots, int channel)
{
    // Splits "level[,fade]" at the first comma. An empty level becomes the constant 0.1. Without a
    // comma the fade handler is left untouched and hasErrorFade is false.
    std::string const& level = p.vuNoiseErrLevel;
    std::size_t const comma = level.find(',');
    initHandler(mParams.errorLevel, level.substr(0, comma), slots, channel, 0.1f, true);
    mParams.hasErrorFade = comma != std::string::npos;
    if (mParams.hasErrorFade)
        initHandler(mParams.errorFade, level.substr(comma + 1), slots, channel, 0.0f, true);
}

void SinusoidClassifier::setup(Globals* globals, int track, int fftSize, libfft::PlanCaches const* plans)
{
    mGlobals = globals;
    mTrack = track;
    mFftSize = fftSize;
    mPlans = plans;
}

float SinusoidClassifier::calibrate(int windowLength, float mainLobeBins, float bandLobes)
{
    // The band must fit below half the FFT. Example: 4 lobes of 4 bins against an FFT of 32 gives
    // 16 >= 16, which throws.
    if (std::nearbyint(bandLobes * mainLobeBins) >= mFftSize / 2) {
        throw qvx_2_99_94::ParameterError("Fft::adaptSinThresholds\n",
                                          LookupMessage("analyse-fft:vu_nument_too_small"), -1);
    }
    Globals& g = *mGlobals;
    // One noise object serves both measurements, so the generator state carries on from the first
    // into the second.
    NoiseSpectrum noise(g.getWindow(mTrack, windowLength)->window(), mFftSize, *mPlans, g.vectorPaths[0]);
    // The table must exist before thresholdFor can turn the level into the threshold that the
    // band-share measurement uses.
    measureNoiseBandwidths(noise);
    float const threshold = publishThresholds();
    return measureNoiseBandShare(noise, threshold, bandLobes, mainLobeBins);
}

// 1. The share of noise peaks below each bandwidth edge, kept from the last
// edge with none below to the first with all.
void SinusoidClassifier::measureNoiseBandwidths(NoiseSpectrum& noise)
{
    Vector<float> edges;
    edges.resize(kEdges);
    // The edges are 0, 0.0025, …, 0.4975, then 1, so bin e counts bandwidths in [edges[e], edges[e
    // + 1]).
    for (int k = 0; k < kEdges - 1; ++k)
        edges[k] = static_cast<float>(k) / 400.0f;
    edges[kEdges - 1] = 1.0f;
    std::vector<long> counts(kEdges, 0);
    long measured = 0;
    // Whole spectra are counted, so measured can pass kNoisePeaks by up to one spectrum's peaks.
    while (measured < kNoisePeaks) {
        noise.draw(mRand48);
        for (int k = 0; k < noise.maxima.size(); ++k) {
            float const d = normalisedBandwidth(noise.amp, noise.maxima[k], noise.minima[k], noise.minima[k + 1]);
            ++measured;
            // A bandwidth of exactly 1, the negative-variance result, goes to the last bin.
            if (d == 1.0f) {
                ++counts[kEdges - 1];
                continue;
            }
            for (int e = 0; e < kEdges - 1; ++e)
                if (edges[e] <= d && d < edges[e + 1]) {
                    ++counts[e];
                    break;
                }
        }
    }
    long total = 0;
    for (long c : counts)
        total += c;
    std::vector<float> below(kEdges);
    long sum = 0;
    for (int k = 0; k < kEdges; ++k) {
        // below[k] is the share of peaks in the bins before k. Example: counts {0, 3, 1, 0, …}
        // give below {0, 0, 0.75, 1, …}.
        below[k] = static_cast<float>(static_cast<double>(sum) / static_cast<double>(total));
        sum += counts[k];
    }
    int first = 0;
    while (first < kEdges && below[first] == 0.0f)
        ++first;
    if (first == kEdges)
        throw qvx_2_99_94::InternalError("Fft::adaptSinThresholds\n", "all elements of mvNoiseNBDProb are zero\n", -1);
    int last = 0;
    while (last < kEdges && below[last] != 1.0f)
        ++last;
    // One zero entry is kept before the first nonzero share, so the table starts at share 0 and
    // ends at the first share of 1 or at the last edge. For the example this gives shares {0,
    // 0.75, 1} over edges {0.0025, 0.005, 0.0075}.
    int const from = std::max(first - 1, 0), to = std::min(last, kEdges - 1);
    mNoiseShareBelow.resize(to - from + 1);
    mBandwidthEdges.resize(to - from + 1);
    for (int k = from; k <= to; ++k) {
        mNoiseShareBelow[k - from] = below[k];
        mBandwidthEdges[k - from] = edges[k];
    }
}

// The run's thresholds for the error level in force; returns the bandwidth threshold.
float SinusoidClassifier::publishThresholds()
{
    Globals& g = *mGlobals;
    // Handlers are evaluated at time 0 on the run's real-time values.
    auto slots = runSlots(g);
    float const a = mParams.errorLevel(0.0, slots);
    // The level, read as a share of noise peaks, maps to the bandwidth below which that share
    // lies. With the table above, level 0.375 gives 0.00375.
    float const T = thresholdFor(a);
    float m = 0.0f;
    if (mParams.hasErrorFade) {
        float const b = mParams.errorFade(0.0, slots);
        // The fade width is the gap down to the threshold of the level lowered by the fade, with
        // both the fade and the lowered level floored at 0.
        m = T - thresholdFor(std::max(a - std::max(b, 0.0f), 0.0f));
    }
    // Slot 0 holds the level, 2 the threshold and 3 the fade width. measureNoiseBandShare fills
    // slot 1.
    g.sinThresholds[0] = a;
    g.sinThresholds[2] = T;
    g.sinThresholds[3] = m;
    ComplexMessage("adaptSinThresholds: bthresh %f \n", T);
    return T;
}

// 2. The share of a noise band that classification takes for sinusoidal:
// the level a tenth of the bands reach.
float SinusoidClassifier::measureNoiseBandShare(NoiseSpectrum& noise, float threshold, float bandLobes,
                                                float mainLobeBins)
{
    int const half = mFftSize / 2;
    std::vector<float> ratios;
    Vector<float> sinAmp;
    sinAmp.resize(half + 1);
    int const width = static_cast<int>(std::nearbyint(bandLobes * mainLobeBins));
    // Example with bandLobes 4 and mainLobeBins 3: width 12 bins, advance max(2, 2) * 3 = 6 bins.
    int const advance = std::max(static_cast<int>(std::nearbyint(std::max(bandLobes * 0.5f, 2.0f) * mainLobeBins)), 1);
    auto const& amp = noise.amp;
    auto const& minima = noise.minima;
    auto const& maxima = noise.maxima;
    while (ratios.size() < kNoiseBands) {
        noise.draw(mRand48);
        for (int k = 0; k <= half; ++k)
            sinAmp[k] = 0.0f;
        // sinAmp keeps the amplitudes of the regions whose peaks pass the threshold and is zero
        // elsewhere.
        for (int k = 0; k < maxima.size(); ++k)
            if (normalisedBandwidth(amp, maxima[k], minima[k], minima[k + 1]) < threshold)
                for (int j = minima[k]; j <= minima[k + 1]; ++j)
                    sinAmp[j] = amp[j];
        // When the first minimum and maximum share a bin, the bands start at the second minimum.
        int s = (minima[0] == maxima[0] && minima.size() > 1) ? minima[1] : minima[0];
        // Each band covers the width + 1 bins [s, s + width] and slides by advance while its end
        // stays at or below bin half.
        for (int e = s + width; e < half + 1; s += advance, e += advance) {
            float Y = 0.0f, S = 0.0f;
            for (int j = s; j <= e; ++j) {
                Y += amp[j];
                S += sinAmp[j];
            }
            // A band with no appreciable amplitude counts as ratio 0.
            ratios.push_back(Y > FLT_MIN ? S / Y : 0.0f);
        }
    }
    int const U = static_cast<int>(ratios.size());
    // k is a tenth of the ratios, rounded, and at least 1. Because U >= kNoiseBands, k is at least
    // 200. The descending nth_element puts the k-th largest ratio at k - 1.
    int const q = static_cast<int>(std::nearbyint(0.1 * U));
    int const k = std::min(U, q < 2 ? 1 : q);
    std::nth_element(ratios.begin(), ratios.begin() + (k - 1), ratios.end(), std::greater<float>());
    float const share = ratios[k - 1];
    mGlobals->sinThresholds[1] = share;
    return share;
}

float SinusoidClassifier::thresholdFor(float level) const
{
    return interpolate(mNoiseShareBelow, mBandwidthEdges, level);
}

SinusoidClassifier::Found SinusoidClassifier::classify(AnaFrame* frame, VectorDC<signed char>& classes,
                                                       VectorDC<int>& bounds, SinusoidClassifier const& calibration)
{
    Globals& g = *mGlobals;
    // Thresholds follow the error level; any channel may refresh them.
    float const a = mParams.errorLevel(frame->mTime, frame->mRtParams);
    // -1 marks that no fade level applies.
    float const g0 = mParams.hasErrorFade
                         ? std::max(a - std::max(mParams.errorFade(frame->mTime, frame->mRtParams), 0.0f), 0.0f)
                         : -1.0f;
    // On a level change the threshold and fade width are recomputed from the calibration table,
    // and the level is stored after them.
    if (a != g.sinThresholds[0].load()) {
        float const T = calibration.thresholdFor(a);
        float const m = g0 >= 0.0f ? T - calibration.thresholdFor(g0) : 0.0f;
        g.sinThresholds[2] = T;
        g.sinThresholds[3] = m;
        g.sinThresholds[0] = a;
    }
    // These may be thresholds that another channel wrote.
    float const T = g.sinThresholds[2].load();
    float const m = g.sinThresholds[3].load();

    Found found;
    // An end-of-data frame returns an empty result and leaves classes untouched.
    if (frame->mEndOfData)
        return found;
    auto const& A = frame->mAmp;
    int const N = A.size();
    classes.resize(N);
    for (int i = 0; i < N; ++i)
        classes[i] = 0;
    auto const& maxima = frame->mPeakPos;
    auto const& minima = frame->mPeakBounds;
    // Every bin stays 0 when there are no peaks or fewer than 3 bins.
    if (maxima.empty() || N < 3)
        return found;
    float amax = 0.0f;
    for (int i = 0; i < N; ++i)
        amax = std::max(amax, A[i]);
    // When bin 1 is above bin 2, the first listed peak (k = 0) is skipped.
    int const o = A[1] > A[2] ? 1 : 0;
    // With m = 0, every sinusoid has T - D > 0 >= m and takes 63. Example m = 0.01, T - D = 0.005:
    // 0.005 * 6290 = 31.45, so the value is 31.
    float const grade = m > 0.0f ? static_cast<float>(62.9 / m) : 0.0f;
    bool previousSinusoid = false;
    // The loop stops where minima or bounds lack the entry for k + 1.
    for (int k = o; k < maxima.size() && k + 1 < minima.size() && k + 1 < bounds.size(); ++k) {
        int const p = maxima[k], l = minima[k], r = minima[k + 1];
        bool sinusoid = false;
        float D = 1.0f;
        // Peaks negligible against the frame's largest amplitude keep D = 1 and stay noise.
        if (!(A[p] < amax * kEps * 0.01f)) {
            D = normalisedBandwidth(A, p, l, r);
            sinusoid = D < T;
        }
        if (sinusoid) {
            // When the lower minimum bin is still unclassified, the bound moves down one so that
            // the sinusoid can take that bin.
            if (classes[l] == 0 && bounds[k] > l)
                --bounds[k];
            if (found.firstBin < 0)
                found.firstBin = bounds[k];
            signed char const v =
                (T - D >= m) ? kSinusoid : static_cast<signed char>(static_cast<int>((T - D) * grade));
            for (int j = bounds[k]; j < bounds[k + 1]; ++j)
                classes[j] = v;
            found.energy += A[p] * A[p];
            previousSinusoid = true;
        } else {
            // After a sinusoid, a noise region whose bound sits at its lower minimum gives that
            // bin the previous class and moves its bound up one.
            if (previousSinusoid && bounds[k] == l && l < p && l > 0) {
                classes[l] = classes[l - 1];
                bounds[k] += 1;
            }
            previousSinusoid = false;
        }
    }
    return found;
}

void SinusoidClassifier::keepSinusoidSpectrum(AnaFrame* frame)
{
    if (frame->mCplx.empty())
        return;
    auto& sin = frame->mInfoCplx;
    frame->mInfoCount = -1;
    int const bins = frame->mAmp.size();
    if (sin.size() != bins)
        sin.resize(bins);
    int lastBin = -1;
    for (int i = 0; i < bins; ++i) {
        // Graded bins (class > 0) count as sinusoidal. Bins past either the spectrum or the class
        // vector are off.
        bool const on = i < frame->mCplx.size() && i < frame->mBinClass.size() && frame->mBinClass[i] > 0;
        sin[i] = on ? frame->mCplx[i] : DataFrame::Cplx{};
        if (on)
            lastBin = i;
    }
    // When no bin is sinusoidal, mExtI keeps its earlier value.
    if (lastBin >= 0)
        frame->mExtI = lastBin;
}
