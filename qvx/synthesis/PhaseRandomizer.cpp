/*
 * Randomises the phases of noise-like spectral regions of a frame and scales their amplitudes by
 * overlap compensation gains. process first decides whether the frame is randomised at all. It
 * then finds the cut-off bin from the prewarped voiced/unvoiced position, flags noise bins, and
 * reselects gains when the overlap factor changes. Finally it hands the work to randomizeRegions,
 * and the frame's phases become mPreviousPhase, from which the next frame is predicted.
 * randomizeSpectrum splits a complex spectrum into regions the same way. Both share the random
 * generator, gainRow's table lookup and its once-per-process overflow warning.
 */
#include "synthesis/PhaseRandomizer.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "framework/Globals.h"
#include "grelm/DeferredWarnings.h"
#include "grelm/QVXError.h"
#include "grelm/SpectralUtilities.h"
#include "synthesis/LastSinBin.h"
#include "synthesis/SynthFrame.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

float wrapRegion(float x) { return x - 6.2831855f * std::nearbyint(x * 0.15915494f); }

float power(PhaseRandomizer::Cplx const& v) { return v.real() * v.real() + v.imag() * v.imag(); }

// Once per process, whichever channel gets there first.
std::atomic<bool> overflowWarned{false};

} // namespace

void PhaseRandomizer::setup(int fftSize, double sampleRate)
{
    mFftSize = fftSize;
    mSampleRate = sampleRate;
    // At 44100 Hz and fftSize 2048 a bin is about 21.53 Hz wide.
    mBinWidth = sampleRate / fftSize;
    int const bins = fftSize / 2 + 1;
    mPreviousPhase.reserve(bins);
    mPredictedPhase.reserve(bins);
    mNoiseBins.reserve(bins);
    // The reserve uses lastRow as set at this point, so setParams should come before setup.
    mGains.reserve(mParams.lastRow + 1);
}

bool PhaseRandomizer::needed(double timeRatio, DataFrame const& in) const
{
    // A stretch change is a time ratio above 1.1, or mHop2 differing from mHop by more than a
    // tenth of mHop: hops 256 and 300 differ by 44, which is more than 25.6.
    bool const stretchChange = timeRatio > 1.1 || std::fabs(in.mHop2 - in.mHop) > 0.1 * in.mHop;
    return mParams.force ||
           (mParams.shapeInvariant && (stretchChange || (mParams.prewarpVuf && in.mTransposition > 1.1)));
}

void PhaseRandomizer::startFrom(FloatVector const& phase)
{
    // Only an empty history is seeded, so a running history is never overwritten here.
    if (mPreviousPhase.empty())
        mPreviousPhase = phase;
}

PhaseRandomizer::FloatVector const& PhaseRandomizer::process(DataFrame const& in,
                                                             grelm::Container::VectorSlice<float>& amp,
                                                             FloatVector& phase, FloatVector& tmpPhase,
                                                             FloatVector& outPhase, FrameFacts const& facts)
{
    // 1-3.
    if (in.mFreq.empty() || facts.vuf < 0 || facts.firstFrame || !needed(facts.timeRatio, in)) {
        // The phases are stored even when nothing is randomised, so the next randomised frame
        // predicts from this one.
        mPreviousPhase = phase;
        return phase;
    }
    // 4.
    if (!in.mHasExt)
        in.throwError("Module_Synthese::postProcessVUFShape", "cannot retrieve extended header info\n");
    float v = static_cast<float>(facts.vuf);
    v = getPrewarpedVufPosition(mParams.prewarpVuf, static_cast<float>(in.mTransposition), v,
                                static_cast<float>(in.mExtD6));
    int const bins = amp.size();
    // lo is clamped to [1, bins - 1]: a cut-off of 3000 Hz at 21.53 Hz per bin gives 139.
    int const lo = std::clamp(static_cast<int>(std::nearbyint(v / mBinWidth)), 1, std::max(bins - 1, 1));

    // 5.
    flagNoiseBins(in, lo);

    // 6. The gains of the overlap factor; a gap of 0 (frames that do not
    // advance) overlaps without bound, which the factor's cap 2W limits.
    double const W = facts.winSize;
    double const gap = facts.vufGap;
    // The factor is W / gap rounded and capped at 2W: W = 2048 and gap = 512 give 4.
    float const overlap = static_cast<float>(gap == 0.0 ? 2 * W : std::min(2 * W, std::nearbyint(W / gap)));
    // Gains are recomputed only when the factor changes; reset sets -1 so the next frame always
    // recomputes them.
    if (overlap != mGainsOverlap)
        selectGains(overlap);

    // 7.
    if (&mPredictedPhase == &outPhase)
        throw qvx_2_99_94::InternalError("post_process_unmapped_phases",
                                         "outPhase and tmp phhase vectors cannot be the same", -1);
    // The previous frame's phases stand for themselves when their length changed.
    if (mPreviousPhase.size() != phase.size())
        mPreviousPhase = phase;
    // endFrequency in bins, capped at the int maximum before conversion: 22000 Hz at 21.53 Hz per
    // bin gives 1022.
    int const span =
        static_cast<int>(std::nearbyint(std::min(static_cast<double>(mParams.endFrequency) / mBinWidth, 2147483647.0)));
    // hi, where the amount reaches 1, lies at least 2 N / winSize bins above lo: N = 2048 and
    // winSize = 1024 put it at least 4 bins above.
    int const hi = std::max(lo + (2 * mFftSize) / facts.winSize, span);
    randomizeRegions(phase, tmpPhase, amp, outPhase, mPredictedPhase, lo, mParams.startAmount, mParams.sinAmount,
                     mParams.belowAmount, hi, mPreviousPhase, in.mFreq, mGains, mNoiseBins,
                     static_cast<float>(facts.vufGap), mParams.shapeInvariant);
    // 8.
    mPreviousPhase = phase;
    return outPhase;
}

void PhaseRandomizer::flagNoiseBins(DataFrame const& in, int lo)
{
    auto const& classes = in.mBinClass;
    auto const& transient = in.mBinMask;
    int const count = classes.size();
    if (mNoiseBins.size() != count)
        mNoiseBins.resize(count);
    int const last = lastSinBin(in, mBinWidth, mParams.widenToPeaks);
    // Below top, only steady bins of class 0 count as noise; top is the least of lo + 1, the last
    // sinusoid bin and the bin count.
    int const top = std::min({lo + 1, last, count});
    // A bin is steady when the mask is empty, does not reach it, or is zero there.
    auto steady = [&](int i) { return transient.empty() || i >= transient.size() || !transient[i]; };
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            mNoiseBins[i] = 0;
        else if (i < top)
            mNoiseBins[i] = classes[i] == 0 && steady(i);
        else
            mNoiseBins[i] = steady(i);
    }
}

void PhaseRandomizer::selectGains(float overlap)
{
    Globals const& g = mGlobals;
    mGainsOverlap = overlap;
    auto const& factors = g.mvVUFCompOverlaps;
    auto const& table = g.mVUFCompTable;
    int const rows = table.rows();
    int const columns = table.cols();
    mGains.resize(rows);
    // k is the first column whose factor exceeds 95% of the overlap, else the last column: factors
    // 2, 4, 8 at overlap 4 pick index 1, since 4 > 3.8.
    int k = factors.size() - 1;
    for (int i = 0; i < factors.size(); ++i)
        if (factors[i] > 0.95f * overlap) {
            k = i;
            break;
        }
    if (k < 0 || columns == 0)
        return;
    // Inside the table the column is used as is, or interpolated linearly with the column before
    // when its factor is more than 5% above the overlap: factors 4 and 8 at overlap 6 weigh each
    // column by one half.
    if (k < columns) {
        for (int r = 0; r < rows; ++r)
            mGains[r] = table(r, k);
        if (k > 0 && factors[k] > 1.05f * overlap) {
            float const a = factors[k - 1], b = factors[k];
            for (int r = 0; r < rows; ++r)
                mGains[r] = (table(r, k - 1) * (b - overlap) + table(r, k) * (overlap - a)) / (b - a);
        }
        return;
    }
    // Beyond the table's columns, the last column is rescaled so that its last row equals
    // mvVUFCompFullGains[k].
    float const scale = g.mvVUFCompFullGains[k] / table(rows - 1, columns - 1);
    for (int r = 0; r < rows; ++r)
        mGains[r] = table(r, columns - 1) * scale;
}

int PhaseRandomizer::gainRow(float alpha) const
{
    // The row is the amount divided by amountStep and rounded: 0.37 at 0.01 gives row 37.
    int row = static_cast<int>(std::nearbyint(alpha / mParams.amountStep));
    if (row > mParams.lastRow) {
        if (!overflowWarned.exchange(true))
            qvx_internal::warnWhilePlaying(qvx_internal::WarningSink::standardError,
                                           "ampcompensation overflow alpha = %f alind %d \n", alpha, row);
        row = mParams.lastRow;
    }
    return row;
}

void PhaseRandomizer::randomizeRegions(FloatVector& phase, FloatVector& tmp, grelm::Container::VectorSlice<float>& amp,
                                       FloatVector& out, FloatVector& pred, int lo, float cVal, float sinAlpha,
                                       float belowAlpha, int hi, FloatVector const& prev,
                                       grelm::Container::GrelmVectorDC<float> const& freq, FloatVector const& gains,
                                       Flags const& flags, float gap, bool withPred)
{
    // Regions are only formed over bins that the previous phases, the current phases and the
    // amplitudes all cover.
    int const n = std::min({prev.size(), phase.size(), amp.size()});
    if (out.size() != prev.size())
        out.resize(prev.size());
    if (withPred) {
        if (pred.size() != prev.size())
            pred.resize(prev.size());
        // Each bin's predicted phase is its previous phase advanced by freq times 2 pi gap /
        // sample rate.
        float const g = static_cast<float>(gap * kTwoPi / mSampleRate);
        for (int i = 0; i < prev.size() && i < freq.size(); ++i)
            pred[i] = prev[i] + freq[i] * g;
    }

    int s = 0;
    while (s < n) {
        // Ascent (a NaN ends it), then descent (a NaN does not).
        int j = s + 1;
        while (j < n && amp[j] >= amp[j - 1])
            ++j;
        while (j < n && !(amp[j] > amp[j - 1]))
            ++j;
        // A region runs from s up through a rise and the fall after it, and ends where the
        // amplitude rises again: amplitudes 1, 3, 2, 4 give regions [0, 3) and [3, 4).
        int const end = j;

        float total = 0.f, flagged = 0.f, dev = 0.f;
        for (int i = s; i < end; ++i) {
            total += amp[i];
            if (i < flags.size() && flags[i])
                flagged += amp[i];
            if (withPred)
                dev += SynthFrame::wrap(pred[i] - phase[i]) * amp[i];
        }
        bool const noise = flagged > 0.5f * total;
        float alpha = sinAlpha;
        if (noise) {
            // A noise region's amount follows its centre bin c: belowAlpha at or below lo, 1 at or
            // above hi, and a linear ramp from cVal in between. lo = 100, hi = 300, cVal = 0.3 and
            // c = 200 give 0.65.
            int const c = s + (end - s) / 2;
            if (c <= lo)
                alpha = belowAlpha;
            else if (c >= hi)
                alpha = 1.f;
            else
                alpha = std::min(1.f, static_cast<float>(c - lo) * (1.f - cVal) / static_cast<float>(hi - lo) + cVal);
        }
        // A region with no amount keeps its phases and is not scaled by any gain.
        if (alpha <= FLT_EPSILON) {
            for (int i = s; i < end; ++i)
                out[i] = phase[i];
            s = end;
            continue;
        }
        // The amplitude-weighted mean deviation from the prediction, or 0 when the region's
        // amplitude total is negligible.
        float const meanDev = withPred && std::fabs(total) > FLT_MIN ? dev / total : 0.f;
        int const idx = gainRow(alpha);
        float const u = mRandom();
        // (u - 0.5) times 2 spreads the turn over plus or minus phaseRange times alpha, for u
        // between 0 and 1.
        float const phi = ((u - 0.5f) * mParams.phaseRange * alpha) * 2.f;
        // An amount whose row lies beyond the gains gets a gain of 1.
        float const gain = idx < gains.size() ? gains[idx] : 1.f;
        if (noise) {
            float const d = meanDev * alpha;
            // tmp is corrected only when it covers the whole region.
            bool const inTmp = end <= tmp.size();
            for (int i = s; i < end; ++i) {
                if (inTmp)
                    tmp[i] = SynthFrame::wrap(tmp[i] + d);
                phase[i] = SynthFrame::wrap(phase[i] + d);
            }
        }
        for (int i = s; i < end; ++i) {
            // Every bin of a region gets the same turn, so the phase relations within the region
            // are kept.
            out[i] = phase[i] + phi;
            amp[i] *= gain;
        }
        s = end;
    }
    // Bins beyond the amplitudes keep their phases.
    for (int i = n; i < out.size() && i < phase.size(); ++i)
        out[i] = phase[i];
}

void PhaseRandomizer::randomizeSpectrum(grelm::Container::VectorRange<Cplx>& X, FloatVector& P, int lowBin,
                                        float lowAmount, float sinAmount, float belowAmount, int highBin,
                                        FloatVector const& Q, grelm::Container::VectorRange<float>& R,
                                        grelm::Container::VectorRange<float> const& F, FloatVector const& C,
                                        Flags const& B, float hop)
{
    if (P.size() != Q.size())
        P.resize(Q.size());
    // The predicted phase P is Q advanced by F times 2 pi hop / sample rate.
    float const k = static_cast<float>(hop * kTwoPi / mSampleRate);
    for (int i = 0; i < Q.size(); ++i)
        P[i] = Q[i] + F[i] * k;

    int const n = X.size();
    int s = 0;
    while (s < n) {
        // Ascent (bin s always), then descent; a NaN ends the ascent and
        // continues the descent.
        int j = s + 1;
        float prev = power(X[s]);
        while (j < n && power(X[j]) >= prev)
            prev = power(X[j++]);
        while (j < n && !(power(X[j]) > prev))
            prev = power(X[j++]);
        int const end = j;

        float E = 0.f, D = 0.f, Ef = 0.f;
        for (int i = s; i < end; ++i) {
            float const e = power(X[i]);
            E += e;
            // D weights by power the wrapped gap between the predicted phase P and R.
            D += e * wrapRegion(P[i] - R[i]);
            if (B[i] != 0)
                Ef += e;
        }
        bool const flagged = static_cast<double>(Ef) > 0.25 * static_cast<double>(E);
        float alpha = sinAmount;
        if (flagged) {
            int const c = s + (end - s) / 2;
            if (c <= lowBin)
                alpha = belowAmount;
            else if (c >= highBin)
                alpha = 1.f;
            else
                alpha = std::min(1.f, static_cast<float>(c - lowBin) * (1.f - lowAmount) /
                                              static_cast<float>(highBin - lowBin) +
                                          lowAmount);
        }
        if (alpha > 1.1920929e-07f) {
            float m = std::fabs(E) > 1.1754944e-38f ? D / E : 0.f;
            int const row = gainRow(alpha);
            float const u = mRandom();
            float phi = ((u - 0.5f) * (mParams.phaseRange * alpha)) * 2.f;
            // C is indexed without a check, so it must hold a gain for every row up to lastRow.
            float const g = C[row];
            if (flagged) {
                m *= alpha;
                // For a flagged region, the mean deviation scaled by the amount is added both to
                // the turn and to R, pulling the region towards its prediction.
                phi += m;
                for (int i = s; i < end; ++i)
                    R[i] = wrapRegion(R[i] + m);
            }
            // A single factor of magnitude g and angle phi turns the whole region rigidly and
            // scales it by g.
            Cplx const turn(g * std::cos(phi), g * std::sin(phi));
            for (int i = s; i < end; ++i)
                X[i] = X[i] * turn;
        }
        s = end;
    }
}
