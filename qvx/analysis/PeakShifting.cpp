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

// What every peak region of one shift shares: the frame, the factors and
// gains of the shift, the remix weights and the frame's sizes.
struct PeakProcessor::ShiftContext {
    DataFrameAna* frame;
    PeakSLInfo2<float> const* est;
    float f, fp, gn, gs, fr;
    // The remix weights by bin (none without relaxation), the transient gain
    // and the relaxation target.
    float const* w;
    float a, b;
    int N, half, M;
    double sr, hop;
    bool sinSpectrum;
};

// How one peak region moves: its bins, the whole bins of its shift, its
// frequency in bins and the fraction of a bin left, its gains and whether
// the sinusoid spectrum keeps it.
struct PeakProcessor::RegionMove {
    int lo, hi, iq;
    double x, r;
    float Gs, Gr;
    bool keepSin;
};

PeakProcessor::PeakEstimate PeakProcessor::estimateForShift(DataFrameAna* frame, PeakSLInfo2<float> const* est, int i,
                                                            bool marked, Flags const& excluded)
{
    PeakEstimate e;
    int const k = frame->mPeakPos[i];
    if (marked || !classified(frame, k) || (!excluded.empty() && excluded[k])) {
        fixSinParFreq(frame, false, i, e.f0, e.ph, e.sl);
    } else if (i < frame->mPeakVal1.size()) {
        e.f0 = frame->mPeakVal1[i];
        e.amp = frame->mPeakVal2[i];
        e.ph = frame->mPeakVal3[i];
        e.sl = frame->mPeakVal4[i];
        e.model = e.amp > 0.0;
    } else {
        estimateSinusoidalParams(this, frame, est, i, e.f0, e.amp, e.ph, e.sl);
        e.model = fixSinParFreq(frame, true, i, e.f0, e.ph, e.sl);
    }
    return e;
}

void PeakProcessor::shiftPeaksAS(DataFrameAna* frame, PeakSLInfo2<float> const* est, float f, float fp, float gn,
                                 float gs, bool resolved, Flags const& excluded)
{
    if (frame->mEndOfData)
        return;
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::shiftPeaksAS", "cannot retrieve extended header info\n");
    // 1. Every bin is mapped away until its region moves.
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
    ShiftContext const s{frame, est, f, fp, gn, gs, resolved ? gn : gs,
                         mRemixGain.empty() ? nullptr : mRemixGain.data(), mTransientGain, mRelaxTarget,
                         N, half, frame->mWindowLen, mSampleRate, frame->mHop2, !frame->mInfoCplx.empty()};
    // 2. Each peak region, by the whole bins of its shift and the fraction left.
    int const peaks = frame->mPeakPos.size();
    for (int i = 0; i < peaks; ++i) {
        int const k = frame->mPeakPos[i];
        bool const marked = restart && frame->mBinMask[k];
        PeakEstimate const e = estimateForShift(frame, est, i, marked, excluded);
        if (f * e.f0 > 0.5) {
            if (k * f > half)
                break;
            continue;
        }
        double const x = N * e.f0;
        double const q = std::nearbyint(f * x - x);
        double const r = f * x - q - x;
        if (std::fabs(r) > 0.5001)
            throw qvx_2_99_94::InternalError("shiftPeakAS::deltabin out of range", -1);
        float const degree = sinusoidDegree(frame, k) / 63.0f;
        RegionMove const move{peakRegionLow(frame, i),
                              peakRegionHigh(frame, i),
                              static_cast<int>(q),
                              x,
                              r,
                              degree * gs + (1 - degree) * gn,
                              degree * s.fr + (1 - degree) * gn,
                              s.sinSpectrum && !(frame->mInfoCplx[k] == Cplx())};
        if (marked)
            shiftRestartedRegion(s, move, e.f0);
        else
            shiftRegion(s, move, e);
    }
    // 3. Locks reaching past where the remix lets a sinusoid lead are released.
    float const ags = std::fabs(gs), agn = std::fabs(gn);
    int const limit = (ags < agn && ags / agn < 0.7f) ? static_cast<int>(3.0 * N * ags / (agn * s.M)) : N;
    for (auto& o : frame->mSyncOffset)
        if (std::abs(o) > limit)
            o = 0;
}

// A region whose phase restarts at a transient is interpolated by the
// fraction of a bin, turned by the phase its shift adds, and moved whole.
void PeakProcessor::shiftRestartedRegion(ShiftContext const& s, RegionMove const& move, double f0)
{
    DataFrameAna* frame = s.frame;
    auto const& X = frame->mCplx;
    auto& map = frame->mInfoInts;
    int const iq = move.iq;
    double const r = move.r;
    int lo = move.lo, hi = move.hi;
    int const below = r > 0 ? 1 : 0, above = r < 0 ? 1 : 0;
    if (iq + hi + above > s.half)
        hi = s.half - iq - above;
    if (iq + lo - below < 0)
        lo = below - iq;
    if (lo > hi)
        return;
    double const p = move.x - std::nearbyint(move.x);
    float const theta = static_cast<float>(6.283185307179586 * f0 * (s.f - 1.0) *
                                           (frame->mInfoValues[1] * frame->mSampleRate));
    Cplx const turn(std::cos(theta), std::sin(theta));
    auto& moved = mMovedLobe;
    moved.resize(hi - lo + 1);
    int const from = lo - below;
    for (int j = 0; j <= hi - lo; ++j) {
        Cplx v = binOf(X, from + j, s.half);
        if (r + p != p) {
            Cplx const next = binOf(X, from + j + 1, s.half);
            float const rf = static_cast<float>(r);
            v = r > 0 ? v * rf + next * (1 - rf) : v * (1 + rf) + next * (-rf);
        }
        moved[j] = v * turn;
    }
    float const* w = s.w;
    for (int j = lo; j <= hi; ++j) {
        map[j] = iq;
        float const gain = w ? (1 - w[j]) * move.Gs * s.b + w[j] * s.a : s.a;
        mShiftedSpectrum[j] = moved[j - lo] * gain;
        if (move.keepSin)
            mApfSpectrum[j] = moved[j - lo];
        frame->mFreq[j] += static_cast<float>(f0 * (s.f - 1) * s.sr);
    }
}

// Any other region moves whole; a modelled sinusoid is rebuilt at its new
// position with its slope scaled, over the residual it leaves.
void PeakProcessor::shiftRegion(ShiftContext const& s, RegionMove const& move, PeakEstimate const& e)
{
    DataFrameAna* frame = s.frame;
    auto const& X = frame->mCplx;
    auto& out = mShiftedSpectrum;
    int const lo = move.lo, hi = move.hi, iq = move.iq;
    if (iq + lo > s.half || iq + hi < 0)
        return;
    int const ls = std::max(lo, -iq), hs = std::min(hi, s.half - iq);
    float const* w = s.w;
    float const a = s.a, b = s.b, gn = s.gn;
    if (e.model) {
        auto& residual = mLobeResidual;
        residual.resize(hi - lo + 1);
        double const x = move.x;
        if (frame->mCplxAux1.empty()) {
            double const c = std::nearbyint(x);
            getCplxPeakForSlope(frame, s.est, static_cast<int>(c), lo, hi, mLobeModel, e.ph, e.sl, x - c, e.amp, s.M,
                                s.est->mWindowNorm);
            for (int j = ls; j <= hs; ++j)
                residual[j - lo] = X[j] - mLobeModel[j - lo];
        } else {
            for (int j = ls; j <= hs; ++j)
                residual[j - lo] = frame->mCplxAux2[j];
        }
        double const y = x + move.r, c = std::nearbyint(y);
        getCplxPeakForSlope(frame, s.est, static_cast<int>(c), lo, hi, mLobeModel, e.ph, e.sl * s.f, y - c, e.amp, s.M,
                            s.est->mWindowNorm);
        for (int j = ls; j <= hs; ++j) {
            Cplx const peak = mLobeModel[j - lo], res = residual[j - lo];
            if (w)
                out[j] = peak * ((1 - w[j]) * move.Gs * b + w[j] * a) + res * ((1 - w[j]) * move.Gr * b + w[j] * a);
            else
                out[j] = peak * move.Gs + res * move.Gr;
            if (move.keepSin)
                mApfSpectrum[j] = peak + res;
        }
    } else {
        for (int j = ls; j <= hs; ++j) {
            out[j] = X[j] * (w ? (w[j] * a + (1 - w[j])) * b * gn : gn);
            if (move.keepSin)
                mApfSpectrum[j] = X[j];
        }
    }
    double const fh = (e.f0 - 0.5 * s.hop * e.sl / s.M) * s.sr;
    double const ft = fh * (double(s.fp) + s.f) / 2;
    for (int j = ls; j <= hs; ++j) {
        frame->mInfoInts[j] = iq;
        frame->mFreq[j] = static_cast<float>(ft + (frame->mFreq[j] - fh));
    }
}
