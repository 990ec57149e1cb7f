// Which spectral peaks are stationary sinusoids: each peak's normalised
// bandwidth against a threshold calibrated once per run on windowed white
// noise for a chosen error level (the share of noise peaks that would pass).

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "analysis/RunSlots.h"
#include "fft/libfft.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/MinMaxLists.h"
#include "grelm/QVXError.h"

namespace {

constexpr float kEps = 1.1920929e-7f;

// Spread of the fourth-power amplitude distribution of the region [l, r],
// relative to its width.
template <class A>
float normalisedBandwidth(A const& amp, int p, int l, int r)
{
    int const B = r - l + 1;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    float const top = amp[p];
    for (int j = 0; j < B; ++j) {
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
    int k = 1;
    while (k < n - 1 && x[k] < v)
        ++k;
    float const x0 = x[k - 1], x1 = x[k];
    if (x1 == x0)
        return y[k];
    return y[k - 1] + (y[k] - y[k - 1]) * (v - x0) / (x1 - x0);
}

} // namespace

char const* version_analyse_sinpeaks() { return "analyse-sinpeaks 2.99.94"; }

double getMeanPL(grelm::Container::GrelmVectorDC<double> const& t, grelm::Container::GrelmVectorDC<double> const& v)
{
    int const n = t.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return v[0];
    double const span = 2.0 * (t[n - 1] - t[0]);
    double sum = 0.0;
    if (std::fabs(span) <= 2.220446049250313e-16) {
        for (int k = 0; k + 1 < v.size(); ++k)
            sum += v[k] + v[k + 1];
        return sum / (2.0 * (v.size() - 1));
    }
    for (int k = 1; k < n; ++k)
        sum += (v[k - 1] + v[k]) * (t[k] - t[k - 1]);
    return sum / span;
}

bool Fft::classificationNeeded() const
{
    Globals const& g = *globals();
    return mSinMix.mValid || mTranspositionMode != 0 || mShapeInvariance || g.parametres.rndForce || mFurtherVuf[0] ||
           mFurtherVuf[1] || envDoClassSinusoids(mEnvProc.get());
}

bool Fft::vufNeeded() const
{
    Globals const& g = *globals();
    return mShapeInvariance || g.parametres.rndForce || mFurtherVuf[0] || mFurtherVuf[1] ||
           envDoClassSinusoids(mEnvProc.get());
}

void Fft::adaptSinThresholds(int windowLength, float mainLobeBins)
{
    Globals& g = *globals();
    int const N = mFftSize, half = N / 2;
    float const nument = mVufBands;
    if (std::nearbyint(nument * mainLobeBins) >= half) {
        throw qvx_2_99_94::ParameterError("Fft::adaptSinThresholds\n",
                                          LookupMessage("analyse-fft:vu_nument_too_small"), -1);
    }
    auto const& w = g.getWindow(track(), windowLength)->window();
    int const L = w.size();
    bool const vector = g.vectorPaths[0];
    Vector<float> work, pairs, amp;
    work.resize(N + 2);
    pairs.resize(N + 2);
    amp.resize(half + 1);
    VectorDC<int> minima, maxima;
    auto trial = [&] {
        for (int i = 0; i < N + 2; ++i) {
            float value = 0.0f;
            if (i < L) {
                mRand48 = (mRand48 * 0x5DEECE66DULL + 0xB) & ((1ULL << 48) - 1);
                float const r = static_cast<float>(static_cast<std::int32_t>(mRand48 >> 17)) * 4.656612873077393e-10f;
                value = (2.0f * r - 1.0f) * w[i];
            }
            work[i] = value;
        }
        libfft::realfft(work.data(), pairs.data(), N, 1, mPlans.forSize(N));
        pairs[N] = pairs[N + 1] = 0.0f;
        if (vector)
            carToAmpP0(N, pairs.data(), pairs.data(), grelm::true_tag{});
        else
            carToAmpP0(N, pairs.data(), pairs.data(), grelm::false_tag{});
        for (int k = 0; k <= half; ++k)
            amp[k] = pairs[2 * k];
        getMinMaxLists(amp, minima, maxima);
    };
    // 1. The share of noise peaks below each bandwidth edge.
    int const edges = 201;
    Vector<float> grid;
    grid.resize(edges);
    for (int k = 0; k < 200; ++k)
        grid[k] = static_cast<float>(k) / 400.0f;
    grid[200] = 1.0f;
    std::vector<long> counts(edges, 0);
    long measured = 0;
    while (measured < 40000) {
        trial();
        for (int k = 0; k < maxima.size(); ++k) {
            float const d = normalisedBandwidth(amp, maxima[k], minima[k], minima[k + 1]);
            ++measured;
            if (d == 1.0f) {
                ++counts[200];
            } else {
                for (int e = 0; e < 200; ++e)
                    if (grid[e] <= d && d < grid[e + 1]) {
                        ++counts[e];
                        break;
                    }
            }
        }
    }
    long total = 0;
    for (long c : counts)
        total += c;
    std::vector<float> P(edges);
    long below = 0;
    for (int k = 0; k < edges; ++k) {
        P[k] = static_cast<float>(static_cast<double>(below) / static_cast<double>(total));
        below += counts[k];
    }
    int first = 0;
    while (first < edges && P[first] == 0.0f)
        ++first;
    if (first == edges)
        throw qvx_2_99_94::InternalError("Fft::adaptSinThresholds\n", "all elements of mvNoiseNBDProb are zero\n", -1);
    int last = 0;
    while (last < edges && P[last] != 1.0f)
        ++last;
    int const from = std::max(first - 1, 0), to = std::min(last, 200);
    mvNoiseNBDProb.resize(to - from + 1);
    mSinBandwidthGrid.resize(to - from + 1);
    for (int k = from; k <= to; ++k) {
        mvNoiseNBDProb[k - from] = P[k];
        mSinBandwidthGrid[k - from] = grid[k];
    }
    // The cache for the error level in force.
    auto slots = runSlots(g);
    float const a = mNoiseErrLevel(0.0, slots);
    float const T = interpolate(mvNoiseNBDProb, mSinBandwidthGrid, a);
    float m = 0.0f;
    if (mHasErrFade) {
        float const b = mNoiseErrFade(0.0, slots);
        m = T - interpolate(mvNoiseNBDProb, mSinBandwidthGrid, std::max(a - std::max(b, 0.0f), 0.0f));
    }
    g.sinThresholds[0] = a;
    g.sinThresholds[2] = T;
    g.sinThresholds[3] = m;
    ComplexMessage("adaptSinThresholds: bthresh %f \n", T);
    // 2. The share of a noise band that classification takes for sinusoidal.
    std::vector<float> ratios;
    Vector<float> sinAmp;
    sinAmp.resize(half + 1);
    int const width = static_cast<int>(std::nearbyint(nument * mainLobeBins));
    int const advance = static_cast<int>(std::nearbyint(std::max(nument * 0.5f, 2.0f) * mainLobeBins));
    while (ratios.size() < 2000) {
        trial();
        for (int k = 0; k <= half; ++k)
            sinAmp[k] = 0.0f;
        for (int k = 0; k < maxima.size(); ++k)
            if (normalisedBandwidth(amp, maxima[k], minima[k], minima[k + 1]) < T)
                for (int j = minima[k]; j <= minima[k + 1]; ++j)
                    sinAmp[j] = amp[j];
        int s = (minima[0] == maxima[0] && minima.size() > 1) ? minima[1] : minima[0];
        for (int e = s + width; e < half + 1; s += std::max(advance, 1), e += std::max(advance, 1)) {
            float Y = 0.0f, S = 0.0f;
            for (int j = s; j <= e; ++j) {
                Y += amp[j];
                S += sinAmp[j];
            }
            ratios.push_back(Y > FLT_MIN ? S / Y : 0.0f);
        }
    }
    int const U = static_cast<int>(ratios.size());
    int const q = static_cast<int>(std::nearbyint(0.1 * U));
    int const k = std::min(U, q < 2 ? 1 : q);
    std::nth_element(ratios.begin(), ratios.begin() + (k - 1), ratios.end(), std::greater<float>());
    float const noise = ratios[k - 1];
    g.sinThresholds[1] = noise;
    ComplexMessage("noisthresh %f (<%f) all noise above %f\n", mVufRatioThreshold * (1.0f - noise) + noise,
                   mVufRatioParams[0], mVufRatioParams[1]);
}

void Fft::classifySinusoidsNew(AnaFrame* frame, VectorDC<signed char>& classes, int& firstBin, float& sinusoidEnergy,
                               VectorDC<int>& bounds)
{
    Globals& g = *globals();
    // Thresholds follow the error level; any channel may refresh them.
    float const a = mNoiseErrLevel(frame->mTime, frame->mRtParams);
    float const g0 = mHasErrFade ? std::max(a - std::max(mNoiseErrFade(frame->mTime, frame->mRtParams), 0.0f), 0.0f)
                                 : -1.0f;
    if (a != g.sinThresholds[0].load()) {
        Fft const* table = this;
        auto const& analyses = g.channelAnalyses[track()];
        if (mSinBandwidthGrid.empty() && g.thresholdChannel < static_cast<int>(analyses.size()) &&
            analyses[g.thresholdChannel])
            table = analyses[g.thresholdChannel];
        float const T = interpolate(table->mvNoiseNBDProb, table->mSinBandwidthGrid, a);
        float const m = g0 >= 0.0f ? T - interpolate(table->mvNoiseNBDProb, table->mSinBandwidthGrid, g0) : 0.0f;
        g.sinThresholds[2] = T;
        g.sinThresholds[3] = m;
        g.sinThresholds[0] = a;
    }
    float const T = g.sinThresholds[2].load();
    float const m = g.sinThresholds[3].load();

    firstBin = -1;
    sinusoidEnergy = 0.0f;
    if (frame->mEndOfData)
        return;
    auto const& A = frame->mAmp;
    int const N = A.size();
    classes.resize(N);
    for (int i = 0; i < N; ++i)
        classes[i] = 0;
    auto const& maxima = frame->mPeakPos;
    auto const& minima = frame->mPeakBounds;
    if (maxima.empty() || N < 3)
        return;
    float amax = 0.0f;
    for (int i = 0; i < N; ++i)
        amax = std::max(amax, A[i]);
    int const o = A[1] > A[2] ? 1 : 0;
    float const grade = m > 0.0f ? static_cast<float>(62.9 / m) : 0.0f;
    bool previousSinusoid = false;
    for (int k = o; k < maxima.size() && k + 1 < minima.size() && k + 1 < bounds.size(); ++k) {
        int const p = maxima[k], l = minima[k], r = minima[k + 1];
        bool sinusoid = false;
        float D = 1.0f;
        if (!(A[p] < amax * kEps * 0.01f)) {
            D = normalisedBandwidth(A, p, l, r);
            sinusoid = D < T;
        }
        if (sinusoid) {
            if (classes[l] == 0 && bounds[k] > l)
                --bounds[k];
            if (firstBin < 0)
                firstBin = bounds[k];
            signed char const v = (T - D >= m) ? 63 : static_cast<signed char>(static_cast<int>((T - D) * grade));
            for (int j = bounds[k]; j < bounds[k + 1]; ++j)
                classes[j] = v;
            sinusoidEnergy += A[p] * A[p];
            previousSinusoid = true;
        } else {
            if (previousSinusoid && bounds[k] == l && l < p && l > 0) {
                classes[l] = classes[l - 1];
                bounds[k] += 1;
            }
            previousSinusoid = false;
        }
    }
}

void Fft::afpClassifySinusoids()
{
    int const code = mCode & eMULTI_REP;
    bool const unwrap = (code == eLINAMPFREQ || code == eLINAMPFREQPS) && !mOwner->mFirstRun;
    if (!classificationNeeded()) {
        if (unwrap) {
            for (; mPos[kClassify] != mFrames.end(); ++mPos[kClassify]) {
                AnaFrame* frame = *mPos[kClassify];
                if (!frame->mSilent && !frame->mEndOfData)
                    frame->unwrapFreqs(mFftSize);
            }
        }
        mPos[kClassify] = mFrames.end();
        return;
    }
    bool const needVuf = vufNeeded();
    for (; mPos[kClassify] != mFrames.end();) {
        AnaFrame* frame = *mPos[kClassify];
        if (!frame->mHasExt)
            frame->throwError("Fft::afpClassifySinusoids", "cannot retrieve extended header info\n");
        ++mPos[kClassify];
        if (frame->mEndOfData)
            return;
        int firstBin = -1;
        float energy = 0.0f;
        if (frame->mPeakBoundsAlt.empty())
            frame->mPeakBoundsAlt = frame->mPeakBounds;
        classifySinusoidsNew(frame, frame->mBinClass, firstBin, energy, frame->mPeakBoundsAlt);
        if (!frame->mSilent && unwrap)
            frame->unwrapFreqs(mFftSize);
        // The voiced/unvoiced cut-off of the frame.
        if (!needVuf) {
            frame->mVufValue = frame->mVuf >= 0.0 ? static_cast<float>(frame->mVuf) : 0.0f;
            frame->mVuf = -4.0;
        } else if (frame->mVuf >= 0.0 && !mVufEstimating) {
            frame->mVufValue = static_cast<float>(frame->mVuf);
            frame->mVuf = 0.0;
            frame->mExtD6 = 0.0;
        } else if (frame->mVuf >= 0.0) {
            frame->mVufValue = getVufFromSinuoids2(frame, firstBin, frame->mExtD6);
        } else {
            mVufEstimating = true;
            frame->mVufValue = estimateVuf(frame, firstBin, energy);
        }
        if (!frame->mCplx.empty()) {
            auto& sin = frame->mInfoCplx;
            frame->mInfoCount = -1;
            int const bins = frame->mAmp.size();
            if (sin.size() != bins)
                sin.resize(bins);
            int lastBin = -1;
            for (int i = 0; i < bins; ++i) {
                bool const on = i < frame->mCplx.size() && i < frame->mBinClass.size() && frame->mBinClass[i] > 0;
                sin[i] = on ? frame->mCplx[i] : DataFrame::Cplx{};
                if (on)
                    lastBin = i;
            }
            if (lastBin >= 0)
                frame->mExtI = lastBin;
        }
    }
}
