// The voiced/unvoiced cut-off of the analysis: each frame's own estimate
// from where its classified sinusoids stop dominating the spectrum, then a
// median over the frames around it, the energy centre of the sinusoids below
// it, and the sinusoid spectrum trimmed to it.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "framework/Globals.h"

namespace {

constexpr double kNoTime = -4611686018427387904.0;
constexpr signed char kSinusoid = 63;

// Once per process, whichever channel gets there first.
std::atomic<bool> inconsistencyWarned{false};

int nearest(double x) { return static_cast<int>(std::nearbyint(x)); }

// The median of the first n values of v, reordered in place; NaN when n is 0.
float medianInPlace(grelm::Container::GrelmVector<float>& v, int n)
{
    if (n == 0)
        return std::nanf("");
    float* first = v.data();
    float* mid = first + n / 2;
    std::nth_element(first, mid, first + n);
    if (n % 2)
        return *mid;
    float const lower = *std::max_element(first, mid);
    return (lower + *mid) * 0.5f;
}

} // namespace

float Fft::getVufFromSinuoids2(AnaFrame* frame, int firstBin, double& state)
{
    auto const& maxima = frame->mPeakPos;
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
    if (!mSinPartForce.mText.empty()) {
        if (F0 == 0.0) {
            state = 0.0;
            return 0.0f;
        }
        if (F0 > 0.0) {
            if (mLowSinParLimit.mValid)
                m = nearest(mLowSinParLimit(t, frame->mRtParams) * F0 / bw);
            auto const& bounds = frame->mPeakBoundsAlt.empty() ? frame->mPeakBounds : frame->mPeakBoundsAlt;
            int const n = nearest(mSinPartForce(t, frame->mRtParams));
            int next = 0;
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

    float const lobe = static_cast<float>(globals()->minWindowSize[track()]) * mMainLobeWidth /
                       static_cast<float>(frame->mWindowLen);
    state = static_cast<double>(lobe * static_cast<float>(bw)) + F0;
    if (m < firstBin)
        return 0.0f;

    // Amplitudes of the fully sinusoidal bins.
    int const classCount = classes.size();
    mVufSinAmp.resize(bins);
    for (int k = 0; k < bins; ++k)
        mVufSinAmp[k] = k < classCount && classes[k] == kSinusoid ? A[k] : 0.0f;

    auto const& minima = frame->mPeakBounds;
    if (minima.empty())
        return static_cast<float>(h * bw);
    int E = minima[0];
    if (E == maxima[0] && minima.size() > 1)
        E = minima[1];
    int O = E + nearest(mVufBands * lobe);
    int const step = nearest(2.0f * lobe);
    int const lo = static_cast<int>(mVufRatioParams[0] * mFftSize / mSampleRate);
    int const hi = static_cast<int>(mVufRatioParams[1] * mFftSize / mSampleRate);
    float const T0 = globals()->sinThresholds[1].load();
    float const r = mVufRatioThreshold;
    double f = 0.0;
    int walk = 0;
    while (O < bins - 1 && step > 0) {
        double sin = 0.0, all = 0.0;
        for (int k = std::max(E, 0); k <= O; ++k) {
            sin += mVufSinAmp[k];
            all += A[k];
        }
        // An undefined ratio counts as 0.
        float const ratio = all > 0.0 ? static_cast<float>(sin / all) : 0.0f;
        float R = (ratio - T0) / (1.0f - T0);
        if (!(R > 0.0f))
            R = 0.0f;
        int const centre = (E + O) / 2;
        if (centre > hi)
            break;
        float threshold = r;
        if (centre > lo)
            threshold += static_cast<float>(centre - lo) * (1.0f - r) / static_cast<float>(hi - lo);
        if (R >= threshold) {
            for (; walk < maxima.size() && maxima[walk] < O; ++walk)
                if (mVufSinAmp[maxima[walk]] > 0.0f && walk + 1 < minima.size())
                    f = minima[walk + 1] * bw;
        }
        E += step;
        O += step;
    }
    return static_cast<float>(std::max(h * bw, f));
}

Fft::Position Fft::afpFinalizeVUF()
{
    Position& pos = mPos[kVuf];
    Position const previous = mPos[kPhaseCopy];
    if (!(mVufOn || vufNeeded() || envDoClassSinusoids(mEnvProc.get()))) {
        pos = previous;
        return pos;
    }

    // How far ahead the queue reaches.
    double limit = kNoTime;
    bool endSeen = false;
    for (Position p = pos; p != previous && p != mFrames.end(); ++p) {
        limit = (*p)->mTime;
        if ((*p)->mEndOfData) {
            endSeen = true;
            break;
        }
    }
    // Transient detection finishes the end-of-data frame last, so the stages
    // after it stop in front of that frame: no later frame will come.
    if (previous != mFrames.end() && (*previous)->mEndOfData)
        endSeen = true;

    for (; pos != previous && pos != mFrames.end(); ++pos) {
        AnaFrame* frame = *pos;
        if (frame->mEndOfData) {
            pos = previous;
            return pos;
        }
        double const t = frame->mTime;
        double const V = frame->mWindowLen * (1.0 / mSampleRate) * frame->mVuf * -0.125;
        if (!endSeen && limit < t + V)
            return pos;

        // A finished transient ends the validity of the estimates before it.
        if (mVufEstimating && frame->trans(AnaFrame::kComplete))
            for (Position p = mFrames.begin(); p != pos; ++p)
                (*p)->mVufValue = -1.0f;

        int n = 0;
        mVufList.resize(std::max(mVufList.size(), static_cast<int>(mFrames.items.size())));
        auto collect = [&](AnaFrame const* f) {
            if (!f->mSilent && f->mVufValue >= 0.0f && n < mVufList.size())
                mVufList[n++] = f->mVufValue;
        };
        collect(frame);
        if (V > 0.0) {
            for (Position p = std::next(pos); p != mFrames.end() && !(*p)->mEndOfData && (*p)->mTime - t <= V; ++p)
                collect(*p);
            // The queue's sentinel lies far ahead in time: never within the span.
            for (Position p = pos; p != mFrames.begin();) {
                --p;
                if (std::fabs(t - (*p)->mTime) > V)
                    break;
                collect(*p);
            }
        }
        if (pos != mFrames.begin() && !frame->mSilent && frame->mMapTimes.size() == 0 &&
            !inconsistencyWarned.exchange(true))
            std::fprintf(stderr, "internal inconsistency in finalizeVUF detected: a frame without time map\n");

        // Nothing collected: no cut-off, rather than a NaN that meets integer conversions.
        float const median = medianInPlace(mVufList, n);
        double const vuf = n == 0 ? -1.0 : static_cast<double>(mVufWeight * median);
        frame->mVuf = vuf;

        finishVufFrame(frame, vuf);
    }
    return pos;
}

void Fft::finishVufFrame(AnaFrame* frame, double vuf)
{
    auto const& A = frame->mAmp;
    auto const& classes = frame->mBinClass;
    double const bw = mBinWidth;

    // Energy centre of the sinusoids below the cut-off.
    if (classes.empty()) {
        frame->mExtD6 = 0.0;
    } else {
        int const kv = std::min(std::max(nearest(vuf / bw), 0), mFftSize / 2);
        double E1 = 0.0, E2 = 0.0;
        for (int k = 0; k <= kv && k < A.size(); ++k) {
            double const u = k < classes.size() && classes[k] > 0 ? A[k] : 0.0;
            E1 += u * u;
            E2 += k * u * u;
        }
        double const d = E1 > 0.0 ? E2 / E1 * bw : 0.0;
        frame->mExtD6 = std::min(vuf, std::max(frame->mExtD6, d));
    }

    auto const& maxima = frame->mPeakPos;
    if (maxima.empty())
        return;
    auto const& minima = frame->mPeakBounds;
    auto const& bounds = frame->mPeakBoundsAlt.empty() ? minima : frame->mPeakBoundsAlt;
    int const o = !minima.empty() && minima[0] == maxima[0] && maxima.size() > 1 ? 1 : 0;

    // The loudest peak below the cut-off and the first peak at or above it.
    int loudest = o;
    int above = o;
    if (mShapeInvariance) {
        above = maxima.size();
        for (int j = o; j < maxima.size(); ++j) {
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
