/*
 * Sets each analysis frame's voiced/unvoiced cut-off in two stages. frameCutoff computes a frame's
 * own estimate: it slides a band up the spectrum while the share of fully sinusoidal amplitude in
 * the band stays high enough, and it also applies a forced count of harmonics. finalize gathers
 * the estimates in mVufValue of the queued frames within span() of the frame, scales their median
 * by weight, stores the result as mVuf and passes it to finishFrame. finishFrame updates the
 * frame's sinusoid energy centre and rescales or clears its sinusoid spectrum mInfoCplx. setup
 * must run first, because it sets the bin width, FFT size, sample rate and the globals read for
 * the threshold.
 */
#include "analysis/VufEstimator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "analysis/RunSlots.h"
#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"

namespace {

// The bin class that frameCutoff counts as fully sinusoidal; finishFrame instead counts any class
// above 0.
constexpr signed char kSinusoid = 63;

// Once per process, whichever channel gets there first.
std::atomic<bool> inconsistencyWarned{false};

int nearest(double x) { return static_cast<int>(std::nearbyint(x)); }

} // namespace

// If the 8 bit of vuDemod is set, sinPartForce is not initialised here; frameCutoff then skips the
// harmonic part as long as the handler's text is empty.
void VufEstimator::setParams(ParametresAnalyseur const& p, grelm::Container::GrelmVectorDC<double>& slots,
                             int channel, bool shapeInvariance)
{
    mParams.bandLobes = p.vuBandCount;
    mParams.ratioThreshold = p.vuRatioThreshold;
    mParams.ratioLow = p.vuRthFreqLow;
    mParams.ratioHigh = p.vuRthFreqHigh;
    mParams.weight = p.vuFactor;
    initHandler(mParams.lowSinPartLimit, p.vuLowSinPartLimit, slots, channel, 0.0f, false);
    if (!(p.vuDemod & 8))
        initHandler(mParams.sinPartForce, p.vuSinPartForce, slots, channel, 1.0f, true);
    mParams.shapeInvariance = shapeInvariance;
}

// Bin width is sampleRate / fftSize, for example 44100 / 2048 ≈ 21.53 Hz; the reserve covers the
// fftSize/2 + 1 bins of a real spectrum.
void VufEstimator::setup(Globals const* globals, int fftSize, double sampleRate)
{
    mGlobals = globals;
    mFftSize = fftSize;
    mSampleRate = sampleRate;
    mBinWidth = static_cast<float>(sampleRate / fftSize);
    mSinusoidAmp.reserve(fftSize / 2 + 1);
}

float VufEstimator::frameCutoff(AnaFrame* frame, int firstBin, float lobeBins, double& state)
{
    auto const& maxima = frame->mPeakPos;
    // These cases return 0 without writing state.
    if (frame->mSilent || firstBin < 0 || maxima.empty())
        return 0.0f;
    auto const& A = frame->mAmp;
    auto const& classes = frame->mBinClass;
    int const bins = A.size();
    double const bw = mBinWidth;
    double const t = frame->mTime;
    double const F0 = frame->mF0;

    // Harmonic limit and the bin above which no first sinusoid may lie.
    int m = bins;
    int h = 0;
    // The harmonic part runs only when sinPartForce has text. F0 == 0 zeroes state and returns 0;
    // a negative F0 skips the part but the band walk still runs.
    if (!mParams.sinPartForce.mText.empty()) {
        if (F0 == 0.0) {
            state = 0.0;
            return 0.0f;
        }
        if (F0 > 0.0) {
            if (mParams.lowSinPartLimit.mValid)
                m = nearest(mParams.lowSinPartLimit(t, frame->mRtParams) * F0 / bw);
            auto const& bounds = frame->mPeakBoundsAlt.empty() ? frame->mPeakBounds : frame->mPeakBoundsAlt;
            int const n = nearest(mParams.sinPartForce(t, frame->mRtParams));
            int next = 0;
            // For each of the first n harmonics that falls on a bin of nonzero class, h becomes
            // the first bound above that bin, or the last bound when none lies above. The last
            // such harmonic decides h. next only moves forward because harmonic bins rise with j.
            for (int j = 1; j <= n; ++j) {
                int const b = nearest(j * F0 / bw);
                // A harmonic past the last bin has no class to read.
                if (b >= classes.size())
                    break;
                if (classes[b] == 0 || bounds.empty())
                    continue;
                while (next < bounds.size() && bounds[next] <= b)
                    ++next;
                h = next < bounds.size() ? bounds[next] : bounds[bounds.size() - 1];
            }
        }
    }

    float const lobe = lobeBins;
    // state is the main lobe in Hz plus F0, for example 4 bins × 21.53 = 86.13 Hz + F0. It is set
    // before the m check, so it holds even when 0 is returned.
    state = static_cast<double>(lobe * static_cast<float>(bw)) + F0;
    if (m < firstBin)
        return 0.0f;

    // Amplitudes of the fully sinusoidal bins.
    int const classCount = classes.size();
    // Bins beyond the class array count as non-sinusoidal (0).
    mSinusoidAmp.resize(bins);
    for (int k = 0; k < bins; ++k)
        mSinusoidAmp[k] = k < classCount && classes[k] == kSinusoid ? A[k] : 0.0f;

    auto const& minima = frame->mPeakBounds;
    // With no minima only the harmonic limit h × bw can be returned.
    if (minima.empty())
        return static_cast<float>(h * bw);
    // The band starts at the first minimum, or at the second when the first minimum sits on the
    // first peak. The band spans bandLobes × lobe bins (6 × 4 = 24) and moves up by two lobes each
    // round.
    int E = minima[0];
    if (E == maxima[0] && minima.size() > 1)
        E = minima[1];
    int O = E + nearest(mParams.bandLobes * lobe);
    int const step = nearest(2.0f * lobe);
    // Frequency limits become bins by truncation: 4000 × 2048 / 44100 = 185.8 gives 185, and 12000
    // gives 557.
    int const lo = static_cast<int>(mParams.ratioLow * mFftSize / mSampleRate);
    int const hi = static_cast<int>(mParams.ratioHigh * mFftSize / mSampleRate);
    float const T0 = mGlobals->sinThresholds[1].load();
    float const r = mParams.ratioThreshold;
    double f = 0.0;
    int walk = 0;
    // The walk ends when the band reaches the last bin or its centre passes hi. It does not run at
    // all when two lobes round to 0 bins.
    while (O < bins - 1 && step > 0) {
        double sin = 0.0, all = 0.0;
        for (int k = std::max(E, 0); k <= O; ++k) {
            sin += mSinusoidAmp[k];
            all += A[k];
        }
        // An undefined ratio counts as 0.
        float const ratio = all > 0.0 ? static_cast<float>(sin / all) : 0.0f;
        // Rescales the share so that T0 maps to 0 and 1 stays 1: T0 0.2 and ratio 0.6 give 0.5.
        // The test !(R > 0) also turns NaN into 0.
        float R = (ratio - T0) / (1.0f - T0);
        if (!(R > 0.0f))
            R = 0.0f;
        int const centre = (E + O) / 2;
        if (centre > hi)
            break;
        // The threshold is r up to lo and then rises linearly to 1 at hi: with r 0.3, lo 185, hi
        // 557 and centre 371 it is 0.3 + 186 × 0.7 / 372 = 0.65.
        float threshold = r;
        if (centre > lo)
            threshold += static_cast<float>(centre - lo) * (1.0f - r) / static_cast<float>(hi - lo);
        if (R >= threshold) {
            // When a band passes, walk moves over the peaks below O. Each sinusoidal peak that has
            // a following minimum sets f to that minimum's frequency. walk persists across bands,
            // so each peak is visited once, and a failing band leaves f unchanged.
            for (; walk < maxima.size() && maxima[walk] < O; ++walk)
                if (mSinusoidAmp[maxima[walk]] > 0.0f && walk + 1 < minima.size())
                    f = minima[walk + 1] * bw;
        }
        E += step;
        O += step;
    }
    // The estimate is the higher of the harmonic limit and the band limit.
    return static_cast<float>(std::max(h * bw, f));
}

double VufEstimator::span(AnaFrame const* frame) const
{
    return frame->mWindowLen * (1.0 / mSampleRate) * frame->mVuf * -0.125;
}

void VufEstimator::collect(AnaFrame const* frame, int& n)
{
    // Silent frames and negative estimates, including those marked -1 by finalize, are skipped,
    // and nothing is added once the buffer is full.
    if (!frame->mSilent && frame->mVufValue >= 0.0f && n < mMedianValues.size())
        mMedianValues[n++] = frame->mVufValue;
}

float VufEstimator::median(int n)
{
    // After nth_element every element before mid is ≤ *mid, so for an even n their maximum is the
    // lower middle value. For {4, 1, 3, 2}, mid holds 3, the maximum before it is 2, and the
    // result is 2.5.
    if (n == 0)
        return std::nanf("");
    float* first = mMedianValues.data();
    float* mid = first + n / 2;
    std::nth_element(first, mid, first + n);
    if (n % 2)
        return *mid;
    float const lower = *std::max_element(first, mid);
    return (lower + *mid) * 0.5f;
}

void VufEstimator::finalize(FrameQueue& frames, Position at)
{
    AnaFrame* frame = *at;
    double const t = frame->mTime;
    // span is positive only while mVuf is negative. A window of 2048 at 44100 Hz with mVuf -4
    // gives 0.04644 × 4 × 0.125 ≈ 0.0232 s.
    double const V = span(frame);
    // A finished transient ends the validity of the estimates before it.
    if (mEstimating && frame->trans(AnaFrame::kComplete))
        for (Position p = frames.begin(); p != at; ++p)
            (*p)->mVufValue = -1.0f;

    int n = 0;
    // The buffer grows to the queue size and never shrinks, so there is always room for one
    // estimate per queued frame.
    mMedianValues.resize(std::max(mMedianValues.size(), static_cast<int>(frames.items.size())));
    collect(frame, n);
    // When V ≤ 0 only the frame's own estimate is used. The forward scan stops at an end-of-data
    // frame or beyond V seconds; the backward scan stops at the first frame farther than V.
    if (V > 0.0) {
        for (Position p = std::next(at); p != frames.end() && !(*p)->mEndOfData && (*p)->mTime - t <= V; ++p)
            collect(*p, n);
        // The queue's sentinel lies far ahead in time: never within the span.
        for (Position p = at; p != frames.begin();) {
            --p;
            if (std::fabs(t - (*p)->mTime) > V)
                break;
            collect(*p, n);
        }
    }
    // exchange returns true after the first call, so the warning is printed at most once per
    // process.
    if (at != frames.begin() && !frame->mSilent && frame->mMapTimes.size() == 0 &&
        !inconsistencyWarned.exchange(true))
        std::fprintf(stderr, "internal inconsistency in finalizeVUF detected: a frame without time map\n");

    // Nothing collected: no cut-off, rather than a NaN that meets integer conversions.
    float const m = median(n);
    double const vuf = n == 0 ? -1.0 : static_cast<double>(mParams.weight * m);
    frame->mVuf = vuf;
    finishFrame(frame, vuf);
}

void VufEstimator::finishFrame(AnaFrame* frame, double vuf)
{
    auto const& A = frame->mAmp;
    auto const& classes = frame->mBinClass;
    double const bw = mBinWidth;

    // Energy centre of the sinusoids below the cut-off.
    if (classes.empty()) {
        frame->mExtD6 = 0.0;
    } else {
        // The cut-off bin is clamped to 0 … fftSize/2: 1000 Hz / 21.53 = 46.4 gives 46.
        int const kv = std::min(std::max(nearest(vuf / bw), 0), mFftSize / 2);
        double E1 = 0.0, E2 = 0.0;
        for (int k = 0; k <= kv && k < A.size(); ++k) {
            double const u = k < classes.size() && classes[k] > 0 ? A[k] : 0.0;
            E1 += u * u;
            E2 += k * u * u;
        }
        // d is the energy-weighted mean bin times bw. mExtD6 can only rise here and is capped at
        // vuf, so a cut-off of -1 sets it to -1.
        double const d = E1 > 0.0 ? E2 / E1 * bw : 0.0;
        frame->mExtD6 = std::min(vuf, std::max(frame->mExtD6, d));
    }

    auto const& maxima = frame->mPeakPos;
    if (maxima.empty())
        return;
    auto const& minima = frame->mPeakBounds;
    auto const& bounds = frame->mPeakBoundsAlt.empty() ? minima : frame->mPeakBoundsAlt;
    // o skips the first peak when it coincides with the first minimum and further peaks follow.
    int const o = !minima.empty() && minima[0] == maxima[0] && maxima.size() > 1 ? 1 : 0;

    // The loudest peak below the cut-off and the first peak at or above it.
    int loudest = o;
    int above = o;
    // Without shape invariance, loudest and above both stay o, so no rescaling happens and
    // clearing starts at bounds[o].
    if (mParams.shapeInvariance) {
        above = maxima.size();
        for (int j = o; j < maxima.size(); ++j) {
            // The comparison is done in float. above stays maxima.size() when no peak reaches the
            // cut-off, and then nothing is cleared.
            if (!(static_cast<float>(maxima[j] * bw) < static_cast<float>(vuf))) {
                above = j;
                break;
            }
            if (A[maxima[j]] > A[maxima[loudest]])
                loudest = j;
        }
    }

    auto& sin = frame->mInfoCplx;
    if (sin.empty())
        return;
    auto const& X = frame->mCplx;
    auto magnitude = [](DataFrame::Cplx const& v) { return std::hypot(v.real(), v.imag()); };
    // Each peak region below the loudest is copied from mCplx. Peaks on a classified bin with
    // nonzero magnitude are scaled by sqrt(top / here), which gives them magnitude sqrt(top ×
    // here): 1 against a top of 4 becomes 2.
    if (loudest != o && maxima[loudest] < X.size()) {
        float const top = magnitude(X[maxima[loudest]]);
        for (int j = o; j < loudest && j + 1 < bounds.size(); ++j) {
            int const p = maxima[j];
            float const here = p < X.size() ? magnitude(X[p]) : 0.0f;
            bool const scaled = p < classes.size() && classes[p] > 0 && here > 0.0f;
            float const g = scaled ? std::sqrt(top / here) : 1.0f;
            for (int k = bounds[j]; k < bounds[j + 1] && k < sin.size() && k < X.size(); ++k)
                sin[k] = X[k] * g;
        }
    }

    // Clears the sinusoid spectrum from the lower bound of the first peak at or above the cut-off.
    // If mExtI pointed into the cleared range, it moves to the last nonzero bin below that bound,
    // or to -1 when there is none.
    if (above < maxima.size() && above < bounds.size()) {
        int const from = std::max(bounds[above], 0);
        for (int k = from; k < sin.size(); ++k)
            sin[k] = DataFrame::Cplx{};
        if (frame->mExtI >= from) {
            int last = std::min(from, sin.size()) - 1;
            while (last >= 0 && sin[last].real() == 0.0f && sin[last].imag() == 0.0f)
                --last;
            frame->mExtI = last;
        }
    }
}
