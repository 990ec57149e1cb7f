// The segment displacement of Module_Canal: how far the time map advances
// from one frame to the next, and the values that the segment carries.

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "framework/FrameHeaderBase.h"
#include "framework/Globals.h"
#include "framework/ModulationState.h"
#include "framework/Module_Canal.h"
#include "grelm/LangMessages.h"

namespace {

// Relative tolerance for the comparisons against tLimit and for deciding when a span counts as
// zero.
constexpr double kEps = 2.220446049250313e-16;
constexpr double kOneOver2_1 = 0.47619047619047616;
// Below this mean inverse transposition a segment does not raise the pitch.
constexpr double kNotRaising = 0.99999988079071044921875;
// The breakpoint functions that getNextBPFTime scans; index i here pairs with cursor mCursors[i].
constexpr BPTypeE kCursorTypes[4] = {BP_DILATION, BP_TRANSPOSITION, BP_TRANSPOSITION_KE, BP_TRANSPOSITION_NC};

// Keeps only the starting point, so a segment can be planned again from t.
void cutToFirst(Module_Canal::Vector& v)
{
    v.resize(1);
}

} // namespace

// The minimum segment length for this window type, time and direction, converted to samples by the
// sample rate and rounded: 0.01 at 44100 Hz gives 441.
int Module_Canal::minSegmentWindow(double t, FichierPosition::enFreeDir dir) const
{
    double const v = mGlobals->breakPointDesc.readBPMinSegLen(mWinType, t, anaOversampling(), dir == 1);
    return static_cast<int>(std::nearbyint(v * mSampleRate));
}

void Module_Canal::adapt_segdisplacement(Module_Canal* other, double t, FichierPosition::enFreeDir dir, double tLimit)
{
    double const sr = mSampleRate;
    int M = minSegmentWindow(t, dir);
    // With a partner channel the bound is the smaller of the two, the partner's value first
    // snapped to the partner track's window lengths.
    if (other)
        M = std::min(M, nearestWindowLength(other->mTrack, other->minSegmentWindow(t, dir)));
    M = nearestWindowLength(mTrack, M);
    // Only a window bounds the next one: a chunk is as long as the last step,
    // and bounding by it would shrink every step to an eighth of the one before.
    if (mLastCount > 0 && isWindowed())
        M = std::min(M, mLastCount);

    // The start values are read from the left side only when not moving forward.
    bool const left = dir != 1;
    mStretchPts.resize(1);
    mStretchPts[0] = value(BP_DILATION, t, left);
    mTransp.resize(1);
    mTransp[0] = factor(BP_TRANSPOSITION, t, left);
    mTimes.resize(1);
    // Times are kept in samples, while t is in seconds.
    mTimes[0] = sr * t;
    mTransp2.resize(1);
    mTransp2[0] = factor(BP_TRANSPOSITION_NC, t, left);
    mEnvTransp.resize(1);
    mEnvTransp[0] = factor(BP_TRANSPOSITION_KE, t, left);

    double g = 1.0;
    if (mModulation) {
        dueRandomDraws();
        // The highest pitch ratio the modulation can reach, with amp taken in cents (1200 gives 2)
        // or the plain factor if larger; only time-domain planning uses it.
        g = std::max(std::exp2(mModulation->pitch.amp / 1200.0), mModulation->pitch.factor);
    }
    bool timeDomain = transpositionMode() == 0;
    for (;;) {
        for (int k = 1; k <= mSubSegments; ++k) {
            // A sub-step is skipped once the limit is reached, except the last one while no step
            // exists yet, so every vector ends with at least two points and mStretch is never
            // empty.
            bool const reached = mTimes.back() / sr > tLimit * (1.0 - kEps);
            if (reached && !(mTimes.size() == 1 && k == mSubSegments))
                continue;
            add_subsegdisplacement(M, mSubSegments, dir, tLimit, timeDomain, g);
            double const tb = std::min(mTimes.back() / sr, tLimit);
            // End values are read from the side the step arrives from, as add_subsegdisplacement
            // does.
            mEnvTransp.push_back(factor(BP_TRANSPOSITION_KE, tb, !left));
            mTransp2.push_back(factor(BP_TRANSPOSITION_NC, tb, !left));
        }
        mStretch.resize(mTimes.size() - 1);
        // Runs at most twice: after replanning, timeDomain is true and this test no longer
        // applies.
        if (transpositionMode() == 1 && !timeDomain && getMeanDilate(mTimes, mTransp) > kNotRaising) {
            // The segment does not raise the pitch: it is read faster instead, so plan it again with that.
            cutToFirst(mTimes);
            cutToFirst(mTransp);
            cutToFirst(mEnvTransp);
            cutToFirst(mTransp2);
            cutToFirst(mStretchPts);
            timeDomain = true;
            continue;
        }
        break;
    }
    if (mModulation)
        mModulation->adjustTransp(mTimes, sr, getMeanPL(mTimes, mStretchPts), mTransp, mEnvTransp);
    for (int i = 0; i < mStretch.size(); ++i) {
        // Each interval's stretch is the mean of its end stretches, multiplied in time domain by
        // the mean transposition: stretches 1 and 1.5 with transpositions 1 and 2 give 1.25 × 1.5
        // = 1.875.
        mStretch[i] = (mStretchPts[i] + mStretchPts[i + 1]) / 2;
        if (timeDomain)
            mStretch[i] /= 2.0 / (mTransp[i] + mTransp[i + 1]);
    }
    // The NC factors are applied only now, so neither the raising test nor the stretches above see
    // them; mTransp2 holds one entry per point.
    for (int i = 0; i < mTransp.size(); ++i)
        mTransp[i] *= mTransp2[i];
    // Samples covered by the segment, negative when moving backward.
    mHop = mTimes.back() - mTimes[0];
}

void Module_Canal::add_subsegdisplacement(int M, int N, FichierPosition::enFreeDir dir, double tLimit, bool timeDomain,
                                          double g)
{
    double const sr = mSampleRate;
    double const A = synOversampling();
    double const B = anaOversampling();
    double const B0 = mGlobals->osControl.anaOversampling;
    bool const forward = dir == 1;
    // Values at the end of a step are read from the side the step arrives from.
    bool const left = forward;
    double const tLast = mTimes.back();
    double const sLast = mStretchPts.back();
    double const pLast = mTransp.back() * g;
    double maxStep = forward ? sr * tLimit - mTimes[0] : mTimes[0] - sr * tLimit;

    // The rate that divides M, never below the analysis oversampling; in time domain it includes
    // the last transposition.
    double f = (timeDomain ? pLast : 1.0) * sLast * A;
    f = std::max(f, B);
    // First guess from the start values alone: M 1024, N 4 and rate 1 give 256 samples.
    double h = std::min(maxStep, M / (f * N));
    double sNew;
    double pNew;
    for (;;) {
        double const tProbe = forward ? std::min(tLimit, (tLast + h) / sr) : std::max(tLimit, (tLast - h) / sr);
        sNew = value(BP_DILATION, tProbe, left);
        double sMean = (sLast + sNew) / 2;
        pNew = factor(BP_TRANSPOSITION, tProbe, left);
        if (timeDomain)
            sMean *= (pNew * g + pLast) / 2;
        double const hNew = M / (N * std::max(sMean * A, B));
        double const tol = std::min(hNew / (3 * B0), 1.0);
        // Moves h toward the step that the mean values over the probed interval call for, until
        // the two agree within tol; (1.1·hNew + h)/2.1 leans slightly toward hNew.
        if (hNew - h > tol && h < maxStep) {
            h = std::min((1.1 * hNew + h) * kOneOver2_1, maxStep);
        } else if (h - hNew > tol) {
            // On overshoot, maxStep drops to (3h + hNew)/4 so h can never grow back past it, which
            // makes the loop settle: h 256 and hNew 200 give maxStep 242 and h 226.67.
            maxStep = std::min((3 * h + hNew) / 4, maxStep);
            h = std::max(std::min((1.1 * hNew + h) * kOneOver2_1, maxStep), 0.0);
        } else {
            break;
        }
    }
    double tNext;
    if (forward) {
        tNext = tLast + h;
        // Clamped to the limit; if the product rounds past it, one relative epsilon pulls it back
        // inside, downward for a positive limit.
        if (tNext / sr > tLimit) {
            tNext = sr * tLimit;
            if (tNext / sr > tLimit)
                tNext *= tLimit > 0 ? 1.0 - kEps : 1.0 + kEps;
        }
    } else {
        tNext = tLast - h;
        if (tNext / sr < tLimit) {
            tNext = sr * tLimit;
            if (tNext / sr < tLimit)
                tNext *= tLimit > 0 ? 1.0 + kEps : 1.0 - kEps;
        }
    }
    mTimes.push_back(tNext);
    // pNew is stored without g.
    mTransp.push_back(pNew);
    mStretchPts.push_back(sNew);
}

// Returns the earliest breakpoint strictly after t among the four functions, or kUndeterminedTime
// if there is none; each cursor persists between calls and moves back or forward from where it
// stood, so nearby times take few steps.
double Module_Canal::getNextBPFTime(double t, bool forward, bool dropPassed)
{
    // Only the forward reading is ever asked for.
    (void)forward;
    double result = kUndeterminedTime;
    BreakPointDesc& desc = mGlobals->breakPointDesc;
    for (int i = 0; i < 4; ++i) {
        BPF const& f = desc[kCursorTypes[i]];
        BPF::const_iterator& c = *mCursors[i];
        if (c == f.end())
            c = f.begin();
        while (c != f.begin() && t < c->time)
            --c;
        while (c != f.end() && c->time <= t)
            ++c;
        if (c != f.end())
            result = std::min(result, c->time);
    }
    // dropPassed also removes the breakpoints up to t from each non-empty function.
    if (dropPassed) {
        for (int i = 0; i < 4; ++i) {
            BPF& f = desc[kCursorTypes[i]];
            BPF::const_iterator& c = *mCursors[i];
            if (c != f.end() && c->time < t)
                c = f.end();
            if (!f.empty())
                f.removeUpTo(t);
        }
    }
    return result;
}

double Module_Canal::getMeanDilate(Vector const& t, Vector const& v)
{
    return getMeanDilate(t.data(), v.data(), v.size(), 1.0);
}

// Time-weighted mean of the inverse transposition, where each interval adds 2/(v[i]+v[i+1]) times
// its length: t 0,100,200 with v 1,2,2 gives (66.7 + 50)/200 = 0.583.
double Module_Canal::getMeanDilate(double const* t, double const* v, int n, double timeScale)
{
    if (n <= 0)
        return 1.0;
    // Constant values give the exact inverse of that value.
    if (std::all_of(v, v + n, [&](double x) { return x == v[0]; }))
        return 1.0 / v[0];
    static std::atomic<bool> warned{false};
    double sum = 0;
    for (int i = 0; i + 1 < n; ++i) {
        double d = 2.0 / (v[i] + v[i + 1]);
        // A non-positive or NaN interval value is replaced by v[i+1], with only one warning per
        // process.
        if (d < DBL_MIN || std::isnan(d)) {
            d = v[i + 1];
            if (!warned.exchange(true))
                ComplexWarning("extreme transposition settings deteced, output may be noisy\n");
        }
        sum += d * (t[i + 1] * timeScale - t[i] * timeScale);
    }
    double const span = t[n - 1] * timeScale - t[0] * timeScale;
    // A zero span yields 1; timeScale cancels in the ratio but decides what counts as zero.
    return std::fabs(span) > kEps ? sum / span : 1.0;
}

double Module_Canal::getMeanDilate(FrameHeaderBase const& frame, double sampleRate)
{
    return getMeanDilate(frame.mMapTimes.data(), frame.mTranspMap.data(), frame.mTranspMap.size(), sampleRate);
}

// Trapezoid mean of v over t: t 0,10,30 with v 1,3,1 gives (4·10 + 4·20)/60 = 2. No points gives
// 0, one point gives its value, and a zero span gives the plain mean of the interval midpoints.
double Module_Canal::getMeanPL(Vector const& t, Vector const& v)
{
    int const n = t.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return v[0];
    double const span = 2 * (t[n - 1] - t[0]);
    double sum = 0;
    if (std::fabs(span) > kEps) {
        for (int i = 0; i + 1 < n; ++i)
            sum += (v[i] + v[i + 1]) * (t[i + 1] - t[i]);
        return sum / span;
    }
    int const m = v.size();
    for (int i = 0; i + 1 < m; ++i)
        sum += v[i] + v[i + 1];
    return sum / (2 * m - 2);
}
