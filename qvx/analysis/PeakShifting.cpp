// Transposition of a frame in the spectrum: each peak region is moved by a
// whole number of bins, recorded in the frame's bin map for the synthesis,
// and the remaining fraction of a bin is realised inside the region: a
// modelled sinusoid is rebuilt at its new position with its slope scaled, a
// region whose phase restarts at a transient is interpolated and turned,
// any other region is only moved.

#include <algorithm>
#include <cmath>

#include "analysis/PeakModel.h"
#include "analysis/PeakProcessor.h"
#include "analysis/PeakSLInfo2.h"
#include "framework/DataFrameAna.h"
#include "grelm/QVXError.h"

using namespace qvx_internal;

namespace {

using Cplx = PeakProcessor::Cplx;

// Bin k of the packed spectrum X of N/2 values, also outside 1 to N/2 - 1.
Cplx binOf(grelm::Container::GrelmVectorDC<Cplx> const& X, int k, int half)
{
    if (k < 0) {
        Cplx const v = binOf(X, -k, half);
        return {v.re, -v.im};
    }
    if (k == 0)
        return {X[0].re, 0.0f};
    if (k == half)
        return {X[0].im, 0.0f};
    return X[k];
}

} // namespace

void PeakProcessor::shiftPeaksAS(DataFrameAna* frame, PeakSLInfo2<float> const* est, float f, float fp, float gn,
                                 float gs, bool resolved, Flags const& excluded)
{
    if (frame->mEndOfData)
        return;
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::shiftPeaksAS", "cannot retrieve extended header info\n");
    int const nbins = frame->mAmp.size();
    int const N = mFftSize, half = N / 2;
    auto& map = frame->mInfoInts;
    map.resize(nbins);
    map.setColumn(false);
    map.setText(false);
    map[0] = 0;
    for (int k = 1; k < nbins; ++k)
        map[k] = nbins - 1 - k;
    bool const restart = checkedRestartMarks(frame, "PeakProcessor::shiftPeaksAS::incoherent restart info\n");
    float const fr = resolved ? gn : gs;
    auto const& X = frame->mCplx;
    auto& out = mShiftedSpectrum;
    bool const sinSpectrum = !frame->mInfoCplx.empty();
    float const* w = mRemixGain.empty() ? nullptr : mRemixGain.data();
    float const a = mTransientGain, b = mRelaxTarget;
    int const M = frame->mWindowLen;
    double const sr = mSampleRate, hop = frame->mHop2;
    int const peaks = frame->mPeakPos.size();
    for (int i = 0; i < peaks; ++i) {
        int const k = frame->mPeakPos[i];
        int lo = peakRegionLow(frame, i), hi = peakRegionHigh(frame, i);
        double f0 = -1.0, amp = 0.0, ph = 0.0, sl = 0.0;
        bool const marked = restart && frame->mBinMask[k];
        bool model = false;
        if (marked || !classified(frame, k) || (!excluded.empty() && excluded[k])) {
            fixSinParFreq(frame, false, i, f0, ph, sl);
        } else if (i < frame->mPeakVal1.size()) {
            f0 = frame->mPeakVal1[i];
            amp = frame->mPeakVal2[i];
            ph = frame->mPeakVal3[i];
            sl = frame->mPeakVal4[i];
            model = amp > 0.0;
        } else {
            estimateSinusoidalParams(this, frame, est, i, f0, amp, ph, sl);
            model = fixSinParFreq(frame, true, i, f0, ph, sl);
        }
        if (f * f0 > 0.5) {
            if (k * f > half)
                break;
            continue;
        }
        double const x = N * f0;
        double const q = std::nearbyint(f * x - x);
        double const r = f * x - q - x;
        if (std::fabs(r) > 0.5001)
            throw qvx_2_99_94::InternalError("shiftPeakAS::deltabin out of range", -1);
        int const iq = static_cast<int>(q);
        float const s = sinusoidDegree(frame, k) / 63.0f;
        float const Gs = s * gs + (1 - s) * gn;
        float const Gr = s * fr + (1 - s) * gn;
        bool const keepSin = sinSpectrum && !(frame->mInfoCplx[k] == Cplx());
        if (marked) {
            int const below = r > 0 ? 1 : 0, above = r < 0 ? 1 : 0;
            if (iq + hi + above > half)
                hi = half - iq - above;
            if (iq + lo - below < 0)
                lo = below - iq;
            if (lo > hi)
                continue;
            double const p = x - std::nearbyint(x);
            float const theta = static_cast<float>(6.283185307179586 * f0 * (f - 1.0) *
                                                   (frame->mInfoValues[1] * frame->mSampleRate));
            Cplx const turn(std::cos(theta), std::sin(theta));
            auto& moved = mShiftSpecC;
            moved.resize(hi - lo + 1);
            int const from = lo - below;
            for (int j = 0; j <= hi - lo; ++j) {
                Cplx v = binOf(X, from + j, half);
                if (r + p != p) {
                    Cplx const next = binOf(X, from + j + 1, half);
                    float const rf = static_cast<float>(r);
                    v = r > 0 ? v * rf + next * (1 - rf) : v * (1 + rf) + next * (-rf);
                }
                moved[j] = v * turn;
            }
            for (int j = lo; j <= hi; ++j) {
                map[j] = iq;
                float const gain = w ? (1 - w[j]) * Gs * b + w[j] * a : a;
                out[j] = moved[j - lo] * gain;
                if (keepSin)
                    mApfSpectrum[j] = moved[j - lo];
                frame->mFreq[j] += static_cast<float>(f0 * (f - 1) * sr);
            }
            continue;
        }
        if (iq + lo > half || iq + hi < 0)
            continue;
        int const ls = std::max(lo, -iq), hs = std::min(hi, half - iq);
        double fh = 0.0;
        if (model) {
            auto& residual = mShiftSpecB;
            residual.resize(hi - lo + 1);
            if (frame->mCplxAux1.empty()) {
                double const c = std::nearbyint(x);
                getCplxPeakForSlope(frame, est, static_cast<int>(c), lo, hi, mShiftSpecA, ph, sl, x - c, amp, M,
                                    est->mWindowNorm);
                for (int j = ls; j <= hs; ++j)
                    residual[j - lo] = X[j] - mShiftSpecA[j - lo];
            } else {
                for (int j = ls; j <= hs; ++j)
                    residual[j - lo] = frame->mCplxAux2[j];
            }
            double const y = x + r, c = std::nearbyint(y);
            getCplxPeakForSlope(frame, est, static_cast<int>(c), lo, hi, mShiftSpecA, ph, sl * f, y - c, amp, M,
                                est->mWindowNorm);
            for (int j = ls; j <= hs; ++j) {
                Cplx const peak = mShiftSpecA[j - lo], res = residual[j - lo];
                if (w)
                    out[j] = peak * ((1 - w[j]) * Gs * b + w[j] * a) + res * ((1 - w[j]) * Gr * b + w[j] * a);
                else
                    out[j] = peak * Gs + res * Gr;
                if (keepSin)
                    mApfSpectrum[j] = peak + res;
            }
        } else {
            for (int j = ls; j <= hs; ++j) {
                out[j] = X[j] * (w ? (w[j] * a + (1 - w[j])) * b * gn : gn);
                if (keepSin)
                    mApfSpectrum[j] = X[j];
            }
        }
        fh = (f0 - 0.5 * hop * sl / M) * sr;
        double const ft = fh * (double(fp) + f) / 2;
        for (int j = ls; j <= hs; ++j) {
            map[j] = iq;
            frame->mFreq[j] = static_cast<float>(ft + (frame->mFreq[j] - fh));
        }
    }
    float const ags = std::fabs(gs), agn = std::fabs(gn);
    int const limit = (ags < agn && ags / agn < 0.7f) ? static_cast<int>(3.0 * N * ags / (agn * M)) : N;
    for (auto& o : frame->mSyncOffset)
        if (std::abs(o) > limit)
            o = 0;
}
