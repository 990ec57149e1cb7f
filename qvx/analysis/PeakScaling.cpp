// The remix of sinusoids, noise and transients in a frame that is not moved
// in frequency: amplitudes scaled by each bin's class gain, or, resolved,
// each modelled peak split from its residual and the two mixed in the
// complex domain.

#include <algorithm>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "analysis/EveryOther.h"
#include "analysis/PeakModel.h"
#include "analysis/PeakProcessor.h"
#include "analysis/PeakSLInfo2.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"

using namespace qvx_internal;

struct PeakProcessor::ScaleGains {
    float gs, gn, a, b;
    bool transient, remixSet;
    float const* w;  // remix weights or null
    unsigned char const* r;  // restart marks or null

    float classGain(DataFrameAna const* frame, int k) const
    {
        int const c = sinusoidDegree(frame, k);
        return ((63 - c) * gn + c * gs) / 63;
    }
    // Calls scale(k, factor) for every bin k of [from, to] outside the
    // modelled peaks, with the bin's factor; which rule gives the factor is
    // chosen once for the range, not for each bin.
    template <class Scale>
    void scaleEach(DataFrameAna const* frame, int from, int to, Scale scale) const
    {
        if (!transient) {
            for (int k = from; k <= to; ++k)
                scale(k, classGain(frame, k));
        } else if (w != nullptr && remixSet) {
            for (int k = from; k <= to; ++k)
                scale(k, w[k] * a + (1 - w[k]) * b * classGain(frame, k));
        } else if (w != nullptr) {
            for (int k = from; k <= to; ++k)
                scale(k, w[k] * a + (1 - w[k]) * b);
        } else if (!remixSet && r != nullptr) {
            for (int k = from; k <= to; ++k)
                scale(k, r[k] ? a : 1.0f);
        } else if (!remixSet) {
            for (int k = from; k <= to; ++k)
                scale(k, 1.0f);
        } else if (r == nullptr) {
            for (int k = from; k <= to; ++k)
                scale(k, classGain(frame, k));
        } else {
            for (int k = from; k <= to; ++k)
                scale(k, r[k] ? a : classGain(frame, k));
        }
    }
};

// Where remixModelledPeak writes: the frame's polar form (or its copy), the
// phase memories, and the lock reach it leaves; and the peak estimator.
struct PeakProcessor::RemixTarget {
    PeakSLInfo2<float> const* est = nullptr;
    int lockLimit = 0;
    float* store = nullptr;
    Vector<float>* phaseMemory = nullptr;
    Vector<float>* phaseChangeMemory = nullptr;
};

namespace {

float magnitude(float re, float im)
{
    float const x = std::fabs(re), y = std::fabs(im);
    float const big = std::max(x, y), small = std::min(x, y);
    if (big == 0.0f)
        return 0.0f;
    float const q = small / big;
    return big * std::sqrt(1 + q * q);
}

} // namespace

void PeakProcessor::scalePeaks(DataFrameAna* frame, int windowSet, bool remixSet, float gs, float gn, bool resolved,
                               double cutoffHz, Vector<float>& phaseMemory, Vector<float>* phaseChangeMemory)
{
    if (frame->mSilent || frame->mEndOfData)
        return;
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::scalePeaks", "cannot retrieve extended header info\n");
    int const N = mFftSize;
    double const sr = mSampleRate;
    int const kc = cutoffHz < sr / 2 ? static_cast<int>(std::nearbyint(N * cutoffHz / sr)) : N / 2 + 1;
    if (!remixSet && !mTransientProcessing)
        return;
    if (phaseChangeMemory != nullptr)
        for (auto& v : *phaseChangeMemory)
            v = 0.0f;
    bool const marks = !frame->mBinMask.empty();
    ScaleGains const g{gs, gn, mTransientGain, mRelaxTarget, mTransientProcessing, remixSet,
                       mRemixGain.empty() ? nullptr : mRemixGain.data(),
                       marks ? reinterpret_cast<unsigned char const*>(frame->mBinMask.data()) : nullptr};
    if (!(remixSet && resolved))
        scaleAmplitudes(frame, g, kc);
    else
        remixResolvedPeaks(frame, windowSet, g, kc, phaseMemory, phaseChangeMemory);
    phaseMemory.resize(frame->mPha.size());
    phaseMemory.setColumn(frame->mPha.isColumn());
    phaseMemory.setText(frame->mPha.isText());
    copyEveryOther(phaseMemory.data(), frame->mPha);
}

// Unresolved: the amplitudes up to the region of the first peak past the
// cut-off, each scaled by its bin's gain.
void PeakProcessor::scaleAmplitudes(DataFrameAna* frame, ScaleGains const& g, int kc)
{
    int const N = mFftSize, nbins = frame->mAmp.size();
    int const peaks = frame->mPeakPos.size();
    int end = nbins - 1;
    if (kc < N / 2 + 1)
        for (int i = 0; i < peaks; ++i)
            if (frame->mPeakPos[i] > kc) {
                end = std::min(end, peakRegionHigh(frame, i) + 1);
                break;
            }
    auto& amp = frame->mAmp;
    g.scaleEach(frame, 0, end, [&amp](int k, float factor) { amp[k] *= factor; });
}

// Resolved: below the cut-off, each modelled peak is split from its residual
// and the two remixed in the complex domain; the runs of unmodelled peaks
// between them are scaled as noise. The frame's polar form is written in
// place, or in a copy when the frame's own model is missing.
void PeakProcessor::remixResolvedPeaks(DataFrameAna* frame, int windowSet, ScaleGains const& g, int kc,
                                       Vector<float>& phaseMemory, Vector<float>* phaseChangeMemory)
{
    int const N = mFftSize, nbins = frame->mAmp.size();
    int const peaks = frame->mPeakPos.size();
    float const gs = g.gs, gn = g.gn;
    bool const marks = g.r != nullptr;
    if (phaseMemory.empty())
        phaseMemory.resize(nbins, 0.0f);
    float const ags = std::fabs(gs), agn = std::fabs(gn);
    int const M = frame->mWindowLen;
    RemixTarget target;
    target.est = mGlobals->peakInfos[windowSet][mGlobals->getWindowIndex(windowSet, frame->mWindowLen)].get();
    target.lockLimit =
        (ags < agn && ags / agn < 0.7f) ? static_cast<int>(std::nearbyint(3.0 * N * ags / (agn * M))) : N;
    target.phaseMemory = &phaseMemory;
    target.phaseChangeMemory = phaseChangeMemory;
    bool const copy = !marks && frame->mPeakVal1.size() < peaks;
    if (copy)
        mPolarCopy = frame->mBD;
    float* store = copy ? mPolarCopy.data() : frame->mBD.data();
    target.store = store;
    store[0] *= gn;
    auto scaleBins = [&](int from, int to) {
        if (g.transient)
            g.scaleEach(frame, from, to, [store](int k, float factor) { store[2 * k] *= factor; });
        else
            for (int k = from; k <= to; ++k)
                store[2 * k] *= gn;
    };
    bool const plainNoise = std::fabs(gn - 1.0f) > 0.0001f;
    auto modelled = [&](int i) { return classified(frame, frame->mPeakPos[i]) && !(marks && g.r[frame->mPeakPos[i]]); };
    for (int i = 0; i < peaks && frame->mPeakPos[i] <= kc; ++i) {
        if (!modelled(i)) {
            int j = i;
            while (j + 1 < peaks && !modelled(j + 1))
                ++j;
            if (g.transient || plainNoise)
                scaleBins(peakRegionLow(frame, i), peakRegionHigh(frame, j));
            i = j;
            continue;
        }
        remixModelledPeak(frame, i, g, target);
    }
    if (copy)
        for (int v = 0; v < mPolarCopy.size(); ++v)
            frame->mBD[v] = mPolarCopy[v];
}

// Peak i's region: its model and residual (the frame's, or estimated here)
// mixed by the peak's class gain and the transient weights, then written back
// as magnitude, phase and the frequency the phase advance gives.
void PeakProcessor::remixModelledPeak(DataFrameAna* frame, int i, ScaleGains const& g, RemixTarget const& target)
{
    int const N = mFftSize;
    double const sr = mSampleRate;
    float const gs = g.gs, gn = g.gn;
    int const M = frame->mWindowLen;
    auto const& X = frame->mCplx;
    double const hop = frame->mHop2;
    float* store = target.store;
    int const lo = peakRegionLow(frame, i), hi = peakRegionHigh(frame, i);
    int const c = sinusoidDegree(frame, frame->mPeakPos[i]);
    float const G = ((63 - c) * gn + c * gs) / 63;
    bool valid = true;
    Cplx const* S = nullptr;
    Cplx const* R = nullptr;
    if (i < frame->mPeakVal1.size()) {
        valid = frame->mPeakVal2[i] > 0.0;
        S = frame->mCplxAux1.data() + lo;
        R = frame->mCplxAux2.data() + lo;
    } else {
        double f0, a, ph, sl;
        estimateSinusoidalParams(this, frame, target.est, i, f0, a, ph, sl);
        valid = fixSinParFreq(frame, true, i, f0, ph, sl);
        if (valid) {
            double const x = N * f0, centre = std::nearbyint(x);
            getCplxPeakForSlope(frame, target.est, static_cast<int>(centre), lo, hi, mLobeModel, ph, sl, x - centre,
                                a, M, target.est->mWindowNorm);
            mLobeResidual.resize(hi - lo + 1);
            for (int j = lo; j <= hi; ++j)
                mLobeResidual[j - lo] = X[j] - mLobeModel[j - lo];
            S = mLobeModel.data();
            R = mLobeResidual.data();
        }
    }
    mRemixedLobe.resize(hi - lo + 1);
    for (int j = lo; j <= hi; ++j) {
        Cplx& y = mRemixedLobe[j - lo];
        if (!valid)
            y = X[j] * (g.w ? g.w[j] * g.a + (1 - g.w[j]) * g.b * gn : gn);
        else if (g.w)
            y = (S[j - lo] + R[j - lo]) * (g.w[j] * g.a) + (S[j - lo] * G + R[j - lo] * gn) * ((1 - g.w[j]) * g.b);
        else
            y = S[j - lo] * G + R[j - lo] * gn;
    }
    auto& phaseMemory = *target.phaseMemory;
    for (int k = lo; k <= hi; ++k) {
        Cplx const y = mRemixedLobe[k - lo];
        float const phase = (y.re == 0.0f && y.im == 0.0f) ? 0.0f : std::atan2(y.im, y.re);
        store[2 * k] = magnitude(y.re, y.im);
        if (target.phaseChangeMemory != nullptr)
            (*target.phaseChangeMemory)[k] = phase - store[2 * k + 1];
        store[2 * k + 1] = phase;
        if (!frame->mNoUnwrap) {
            double const fk = k * sr / N;
            float const expected = static_cast<float>(fk * 6.283185307179586 * hop / sr + phaseMemory[k]);
            frame->mFreq[k] = static_cast<float>(fk + wrapRint(phase - expected) * sr / (6.283185307179586 * hop));
        }
        if (!frame->mSyncOffset.empty() && std::abs(frame->mSyncOffset[k]) > target.lockLimit)
            frame->mSyncOffset[k] = 0;
    }
}
