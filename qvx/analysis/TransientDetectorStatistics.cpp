// The band statistics of transient detection: for a frame, the band counts
// of active bins in the history just after it (the present window) are
// weighed against those before it (the past window), each column by its
// share of the time it stands for; a band whose present proportion lies
// surely above the past one (Wilson score bounds at the run's confidence)
// is detected.

#include <emmintrin.h>

#include <cmath>
#include <iterator>

#include "analysis/TransientDetector.h"
#include "analysis/TransientStatistics.h"

namespace {

constexpr double kNoTime = 4611686018427387904.0;
constexpr double kDoubleEps = 2.220446049250313e-16;
constexpr float kFloatEps = 1.1920929e-7f;

int column(int e) { return e >= 0 ? e : -1 - e; }

// out[k] = (float)(w * in[k]), or out[k] += it when adding, for k < n; four
// at a time, each lane with the same double product, rounding and float sum
// as one at a time. A weight of 1 (the columns of a regular history) gives
// each float back as it was, so its product is the float itself.
template <bool Adding>
void weightInto(float* out, float const* in, double w, int n)
{
    int k = 0;
    if (w == 1.0) {
        for (; k + 4 <= n; k += 4) {
            __m128 const c = _mm_loadu_ps(in + k);
            _mm_storeu_ps(out + k, Adding ? _mm_add_ps(_mm_loadu_ps(out + k), c) : c);
        }
        for (; k < n; ++k)
            out[k] = Adding ? out[k] + in[k] : in[k];
        return;
    }
    __m128d const wv = _mm_set1_pd(w);
    for (; k + 4 <= n; k += 4) {
        __m128 const c = _mm_loadu_ps(in + k);
        __m128d const low = _mm_mul_pd(_mm_cvtps_pd(c), wv);
        __m128d const high = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), wv);
        __m128 const product = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
        _mm_storeu_ps(out + k, Adding ? _mm_add_ps(_mm_loadu_ps(out + k), product) : product);
    }
    for (; k < n; ++k)
        out[k] = Adding ? out[k] + static_cast<float>(w * in[k]) : static_cast<float>(w * in[k]);
}

// Calls test(k), in rising order, for each band k < n with both trial counts
// above 0 and, unless present successes may be 0, present successes other
// than 0; four bands are screened at a time.
template <class Test>
void forEachTestedBand(float const* pastTrials, float const* presentTrials, float const* presentSucc,
                       bool skipWithoutSuccesses, int n, Test test)
{
    __m128 const zero = _mm_setzero_ps();
    __m128 const keepZero = skipWithoutSuccesses ? zero : _mm_castsi128_ps(_mm_set1_epi32(-1));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128 const trials = _mm_and_ps(_mm_cmpgt_ps(_mm_loadu_ps(pastTrials + k), zero),
                                         _mm_cmpgt_ps(_mm_loadu_ps(presentTrials + k), zero));
        __m128 const succ = _mm_loadu_ps(presentSucc + k);
        __m128 const some = _mm_or_ps(_mm_cmpneq_ps(succ, zero), keepZero);
        for (int bits = _mm_movemask_ps(_mm_and_ps(trials, some)); bits != 0; bits &= bits - 1)
            test(k + __builtin_ctz(static_cast<unsigned>(bits)));
    }
    for (; k < n; ++k) {
        if (!(pastTrials[k] > 0.0f) || !(presentTrials[k] > 0.0f))
            continue;
        if (skipWithoutSuccesses && presentSucc[k] == 0.0f)
            continue;
        test(k);
    }
}

} // namespace

bool TransientDetector::detectBands(AnaFrame* F, AnaFrame* P, AnaFrame* Nx, double span, double& onset)
{
    double const t = F->mRunningTime;
    int const W = F->mWindowLen;
    double const d = mAvTransTime * W;
    double const H = transHoldOff(W), R = transHistory(W);
    mDetectedBands.clear();
    onset = -kNoTime;
    if (mHistBandCount == 0 || mHistOrder.empty())
        return true;
    double const m = referenceTime(F, P, Nx);
    double s1 = 0.0, s0 = 0.0;
    bool const valid = presentWindow(t, span, d, s1, s0);
    if (mParams.ksc && s0 > kFloatEps)
        onset = snappedOnset(s1 / s0);
    if (!valid)
        return false;
    pastWindow(m - (H + R), t - H, d);
    testBands(beatModulatedConfidence(F->mTime));
    return true;
}

// The centre between F and the frame before it, or as far before F as the
// next frame lies after it.
double TransientDetector::referenceTime(AnaFrame const* F, AnaFrame const* P, AnaFrame const* Nx) const
{
    double const t = F->mRunningTime;
    if (P && !P->mMapTimes.empty())
        return (P->mRunningTime + t) / 2;
    if (Nx)
        return (3 * t - Nx->mRunningTime) / 2;
    return t;
}

double TransientDetector::entryTime(int e) const { return mHistTimes[column(e)]; }

// The weight of history entry e: the distance to its neighbours in units of
// d, at most 1. In the present window the first entry taken and the newest
// look back only.
double TransientDetector::entryWeight(Entry e, bool firstTaken, bool wholeHistory, double d) const
{
    Entry const oldest = mHistOrder.begin();
    Entry const newest = std::prev(mHistOrder.end());
    bool const predMissing = e == oldest || *std::prev(e) < 0;
    double delta;
    if (wholeHistory) {
        if (e == newest)
            delta = e == oldest ? d : entryTime(*e) - entryTime(*std::prev(e));
        else if (predMissing)
            delta = entryTime(*std::next(e)) - entryTime(*e);
        else
            delta = (entryTime(*std::next(e)) - entryTime(*std::prev(e))) / 2;
    } else if (firstTaken || e == newest) {
        delta = predMissing ? d : entryTime(*e) - entryTime(*std::prev(e));
    } else {
        delta = predMissing ? entryTime(*std::next(e)) - entryTime(*e)
                            : (entryTime(*std::next(e)) - entryTime(*std::prev(e))) / 2;
    }
    return std::min(1.0, delta / d);
}

// The present window [t, t + span], newest entry first, into the present
// successes and trials; with "-td_ksc" the sums s1, s0 of the onset. False
// when a frame without a full window lies in it: then nothing counts.
bool TransientDetector::presentWindow(double t, double span, double d, double& s1, double& s0)
{
    int const B = mHistBandCount;
    Entry const oldest = mHistOrder.begin();
    bool valid = true;
    double weight = 0.0;
    bool firstTaken = true;
    for (Entry e = std::prev(mHistOrder.end());; --e) {
        double const te = entryTime(*e);
        if (*e < 0 && te <= t + span) {
            valid = false;
            break;
        }
        if (te < t)
            break;
        if (te <= t + span) {
            double const w = entryWeight(e, firstTaken, false, d);
            firstTaken = false;
            weight += w;
            weightInto<true>(mPresentSucc.data(), &mHistTrN(0, column(*e)), w, B);
            if (mParams.ksc) {
                int const c = column(*e);
                float largest = -INFINITY;
                for (int k = 0; k < B; ++k)
                    largest = std::max(largest, mHistTrN(k, c));
                s1 += te * largest;
                s0 += largest;
            }
        }
        if (e == oldest)
            break;
    }
    if (!valid) {
        for (int k = 0; k < B; ++k)
            mPresentSucc[k] = 0.0f;
        weight = 1.0;
    }
    if (weight <= 0.0)
        weight = 1.0;
    weightInto<false>(mPresentTrials.data(), &mHistTrMaxN(0, 0), weight, B);
    return valid;
}

// The onset moves on to the next history time after it.
double TransientDetector::snappedOnset(double onset) const
{
    double next = INFINITY;
    for (int e : mHistOrder)
        if (entryTime(e) > onset && entryTime(e) < next)
            next = entryTime(e);
    return next < INFINITY ? next * 1.0000000000000002 : onset;
}

// The past window [begin, end], newest entry first: the columns it takes
// with their weights, and the past trials; frames without a full window are
// passed over. Few bands are tested, so their successes are summed only
// when a test asks for them (pastSuccessesOfTested).
void TransientDetector::pastWindow(double begin, double end, double d)
{
    int const B = mHistBandCount;
    Entry const oldest = mHistOrder.begin();
    double weight = 0.0;
    bool taking = false;
    mPastColumns.clear();
    mPastWeights.clear();
    for (Entry e = std::prev(mHistOrder.end());; --e) {
        double const te = entryTime(*e);
        if (*e >= 0 && (taking || te <= end + kDoubleEps)) {
            if (te < begin - kDoubleEps)
                break;
            taking = true;
            double const w = entryWeight(e, false, true, d);
            weight += w;
            mPastColumns.push_back(column(*e));
            mPastWeights.push_back(w);
        }
        if (e == oldest)
            break;
    }
    if (weight <= 0.0)
        weight = 1.0;
    weightInto<false>(mPastTrials.data(), &mHistTrMaxN(0, 0), weight, B);
}

// The tested bands' successes over the past window, two bands at a time:
// each lane adds the columns newest first, each weighted and added as
// weightInto adds it, so each sum is bit for bit that of a pass over every
// band.
void TransientDetector::pastSuccessesOfTested()
{
    int const n = mTestedBands.size();
    for (int i = 0; i < n; i += 2) {
        int const a = mTestedBands[i], b = mTestedBands[i + 1 < n ? i + 1 : i];
        __m128 sum = _mm_setzero_ps();
        for (int j = 0; j < mPastColumns.size(); ++j) {
            int const c = mPastColumns[j];
            __m128d const counts = _mm_set_pd(mHistTrN(b, c), mHistTrN(a, c));
            sum = _mm_add_ps(sum, _mm_cvtpd_ps(_mm_mul_pd(_mm_set1_pd(mPastWeights[j]), counts)));
        }
        mPastSuccesses[a] = _mm_cvtss_f32(sum);
        mPastSuccesses[b] = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(1, 1, 1, 1)));
    }
}

// The bands whose present lower bound lies above the past upper bound, at
// confidence g (z squared). The bounds are taken two bands at a time: the
// tested bands' present lower bounds, then the past upper bounds of those
// whose lower bound lies above 0.
void TransientDetector::testBands(double g)
{
    // Without present successes the lower bound is (g - sqrt(g * g)) / ..., 0
    // whenever that square root gives g back; 0 never lies above an upper
    // bound (at least 0, or NaN), so such a band needs no bounds.
    bool const zeroWithoutSuccesses = std::sqrt(g * g) == g;
    mTestedBands.clear();
    forEachTestedBand(mPastTrials.data(), mPresentTrials.data(), mPresentSucc.data(), zeroWithoutSuccesses,
                      mHistBandCount, [&](int k) { mTestedBands.push_back(k); });
    boundsInPairs<false>(mPresentSucc.data(), mPresentTrials.data(), g, mLowerBounds);
    int kept = 0;
    for (int i = 0; i < mTestedBands.size(); ++i) {
        if (!(mLowerBounds[i] > 0.0f))
            continue;
        mTestedBands[kept] = mTestedBands[i];
        mLowerBounds[kept] = mLowerBounds[i];
        ++kept;
    }
    mTestedBands.resize(kept);
    pastSuccessesOfTested();
    boundsInPairs<true>(mPastSuccesses.data(), mPastTrials.data(), g, mUpperBounds);
    for (int i = 0; i < kept; ++i)
        if (mLowerBounds[i] > mUpperBounds[i])
            mDetectedBands.push_back(mTestedBands[i]);
}

// out[i], as a float, is the Wilson bound of successes over trials of band
// mTestedBands[i]; an odd last band is paired with itself.
template <bool Upper>
void TransientDetector::boundsInPairs(float const* successes, float const* trials, double g,
                                      Vector<float>& out) const
{
    int const n = mTestedBands.size();
    out.resize(n);
    for (int i = 0; i < n; i += 2) {
        int const a = mTestedBands[i], b = mTestedBands[i + 1 < n ? i + 1 : i];
        __m128d const bounds = qvx_internal::wilsonBounds<Upper>(_mm_set_pd(successes[b], successes[a]),
                                                                 _mm_set_pd(trials[b], trials[a]), g);
        __m128 const rounded = _mm_cvtpd_ps(bounds);
        out[i] = _mm_cvtss_f32(rounded);
        if (i + 1 < n)
            out[i + 1] = _mm_cvtss_f32(_mm_shuffle_ps(rounded, rounded, _MM_SHUFFLE(1, 1, 1, 1)));
    }
}
