// The frame split into model peaks and residual, and the repair of a peak
// estimate that left its region.

#include <cmath>

#include "analysis/PeakModel.h"
#include "analysis/PeakProcessor.h"
#include "analysis/PeakSLInfo2.h"
#include "analysis/CartoFreq.h"
#include "framework/DataFrameAna.h"

using namespace qvx_internal;

bool PeakProcessor::fixSinParFreq(DataFrameAna* frame, bool real, int i, double& freq, double& phase, double& slope)
{
    // The estimate is kept only if its bin position f·N lies within half a bin of the peak's
    // region [lo, hi]. N is the FFT size implied by nbins = N/2 + 1 amplitudes, so 513 bins give N
    // = 1024.
    int const lo = peakRegionLow(frame, i), hi = peakRegionHigh(frame, i);
    auto const& A = frame->mAmp;
    auto const& P = frame->mPha;
    int const nbins = A.size();
    int const N = 2 * nbins - 2;
    auto inside = [&](double f) { return lo - 0.5 <= f * N && f * N <= hi + 0.5; };
    // An estimate inside the region is returned untouched, along with the modelled flag as given.
    if (inside(freq))
        return real;
    int const k = frame->mPeakPos[i];
    auto const& lock = frame->mSyncOffset;
    auto locked = [&](int j) { return !lock.empty() && lock[j] != 0; };
    // Bins with a nonzero sync offset are locked to another centre. The walks find the nearest
    // unlocked bin at or above the peak and at or below it. The louder of the two, or the upper
    // one on a tie, lends its frequency, normalised by the sample rate. If the region has no
    // unlocked bin, freq stays as it was.
    int u = k;
    while (u <= hi && locked(u))
        ++u;
    int l = k;
    while (l >= lo && locked(l))
        --l;
    if (u <= hi && (l < lo || A[l] <= A[u]))
        freq = frame->mFreq[u] / mSampleRate;
    else if (l >= lo)
        freq = frame->mFreq[l] / mSampleRate;
    bool parabola = false;
    // If the estimate is still outside, a parabola is fitted through the peak bin and its two
    // neighbours. It uses log amplitudes when all three exceed the smallest normal double, and
    // linear amplitudes otherwise. A vertex offset beyond half a bin is dropped. Example: log
    // values 1, 2, 1.5 give curve -0.75 and offset 0.5/2/1.5 ≈ 0.167.
    if (!inside(freq)) {
        parabola = true;
        if (k > 0 && k < nbins - 1) {
            double a = A[k - 1], b = A[k], c = A[k + 1];
            if (a > 2.2250738585072014e-308 && b > 2.2250738585072014e-308 && c > 2.2250738585072014e-308) {
                a = std::log(a);
                b = std::log(b);
                c = std::log(c);
            }
            double const curve = (c + a - 2 * b) / 2;
            double offset = curve == 0.0 ? 0.0 : (c - a) / 2 / (-2 * curve);
            if (std::fabs(offset) > 0.5)
                offset = 0.0;
            freq = (k + offset) / N;
        } else {
            freq = static_cast<double>(k) / N;
        }
    }
    // The phase is read at the repaired bin position h. Inside the spectrum it is interpolated
    // between the floor and ceiling bins using the wrapped phase step; the weight h - e + 1 equals
    // the fraction h - b when h is not whole. At the edges it comes from the nearest bin in [1,
    // count - 2]. The slope is always reset.
    slope = 0.0;
    double const h = freq * N;
    double const b = std::floor(h), e = std::ceil(h);
    int const count = P.size();
    if (b > 0 && e < count - 1) {
        int const ib = static_cast<int>(b), ie = static_cast<int>(e);
        phase = P[ib] + (h - e + 1) * wrapRint(P[ie] - P[ib]);
    } else {
        int const t = b <= 0 ? std::max(1, static_cast<int>(e)) : std::min(count - 2, static_cast<int>(b));
        phase = wrapRint(P[t]);
    }
    // A parabola repair reports the peak as not modelled.
    return parabola ? false : real;
}

void PeakProcessor::extractSinusoidalParameters(DataFrameAna* frame, PeakSLInfo2<float> const* est,
                                                Flags const& excluded)
{
    if (frame->mEndOfData)
        return;
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::extractSinusoidalParameters", "cannot retrieve extended header info\n");
    bool const restart =
        checkedRestartMarks(frame, "PeakProcessor::extractSinusoidalParameters::incoherent restart info\n");
    // mCplxAux1 collects the model lobes and starts at zero. mCplxAux2 starts as the frame
    // spectrum and has each lobe subtracted from it, leaving the residual.
    auto const& X = frame->mCplx;
    frame->mCplxAux1.resize(X.size());
    for (auto& v : frame->mCplxAux1)
        v = Cplx();
    frame->mCplxAux2 = X;
    int const peaks = frame->mPeakPos.size();
    // The four per-peak outputs are frequency, amplitude, phase and slope, and all stay zero for
    // any skipped peak.
    for (auto* v : {&frame->mPeakVal1, &frame->mPeakVal2, &frame->mPeakVal3, &frame->mPeakVal4}) {
        v->resize(peaks);
        for (auto& x : *v)
            x = 0.0;
    }
    int const N = mFftSize;
    for (int i = 0; i < peaks; ++i) {
        int const k = frame->mPeakPos[i];
        double f = -1.0, a = 0.0, ph = 0.0, sl = 0.0;
        // A peak is modelled only if it is not marked for a restart, its bin is classified, and it
        // is not in the excluded set.
        bool const marked = restart && frame->mBinMask[k];
        bool const modelled = !marked && classified(frame, k) && !(!excluded.empty() && excluded[k]);
        if (modelled)
            estimateSinusoidalParams(this, frame, est, i, f, a, ph, sl);
        // Every peak gets a frequency, including unmodelled ones whose f starts at -1. For those,
        // ok is always false, because fixSinParFreq returns either its real flag or false.
        bool const ok = fixSinParFreq(frame, modelled, i, f, ph, sl);
        frame->mPeakVal1[i] = f;
        int const lo = peakRegionLow(frame, i), hi = peakRegionHigh(frame, i);
        if (marked || hi < lo || !ok)
            continue;
        frame->mPeakVal2[i] = a;
        frame->mPeakVal3[i] = ph;
        frame->mPeakVal4[i] = sl;
        // The lobe is built around the nearest bin c with the fractional offset x - c, over the
        // peak's region. It is written into mLobeModel starting at index 0 for bin lo.
        double const x = f * N;
        double const c = std::nearbyint(x);
        getCplxPeakForSlope(frame, est, static_cast<int>(c), lo, hi, mLobeModel, ph, sl, x - c, a, frame->mWindowLen,
                            est->mWindowNorm);
        for (int j = lo; j <= hi; ++j) {
            frame->mCplxAux1[j] = mLobeModel[j - lo];
            frame->mCplxAux2[j] -= mLobeModel[j - lo];
        }
    }
}
