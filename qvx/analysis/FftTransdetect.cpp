// Transient detection: for each frame the band counts of active bins just
// after it (the present window) are weighed against those before it (the
// past window); a band whose present proportion lies surely above the past
// one opens a transient. The transient is carried from frame to frame with
// its bins, tested for fading, ended where its envelope peaks, and measured
// against a background spectrum continued from before it.

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "analysis/Fft.h"
#include "analysis/TransientStatistics.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "grelm/TextLines.h"
#include "grelm/error.h"

namespace {

// Sentinel time: -kNoTime marks "no onset" and the unset previous time, and kNoTime marks a
// transient whose end (mTransMin) is not yet known, which the code tests with >= kNoTime.
constexpr double kNoTime = 4611686018427387904.0;
// Tolerances for double and float comparisons; kFloatEps also floors divisors in bandStrength.
constexpr double kDoubleEps = 2.220446049250313e-16;
constexpr float kFloatEps = 1.1920929e-7f;

// Shared by every Fft instance: exchange returns the old value, so only the first frame found with
// empty transient bins prints the warning, even across threads.
std::atomic<bool> gEmptyBinsWarned{false};

using Bins = grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>;
using BoolVec = grelm::Container::GrelmVectorDC<grelm::grelm_indices::BoolEl>;

// The strength norm for a general exponent.
struct EvalStrengthPow {
    // Exponents within kFloatEps of 2 are rejected here, because transientStrength sends exactly
    // that case to EvalStrengthNorm2 by the same test.
    explicit EvalStrengthPow(float e) : evExp(e)
    {
        if (std::fabs(e - 2.0f) <= kFloatEps)
            throw qvx_2_99_94::InternalError("EvalStrength::evExp is  close to 2 so norm2 template parameter should be set",
                                             -1);
    }
    // power and root are inverses, so root(sum of power) gives a p-norm.
    float power(float x) const { return std::pow(x, evExp); }
    float root(float x) const { return std::pow(x, 1.0f / evExp); }
    float evExp;
};

// The strength norm of exponent 2: squares and a square root.
struct EvalStrengthNorm2 {
    // Accepts only an exponent within kFloatEps of 2, so the square and square root below agree
    // with evExp.
    explicit EvalStrengthNorm2(float e) : evExp(e)
    {
        if (std::fabs(e - 2.0f) > kFloatEps)
            throw qvx_2_99_94::InternalError(
                "EvalStrength::evExp is not close to 2 which is inconsistent with norm2 template parameter", -1);
    }
    float power(float x) const { return x * x; }
    float root(float x) const { return std::sqrt(x); }
    float evExp;
};

// Strength of the transient bins over each band, the largest one.
template <class Eval>
float bandStrength(Eval const& eval, AnaFrame const* F, grelm::Container::GrelmVector<grelm::grelm_indices::Range<int>> const& bands,
                   bool background, float strength)
{
    // For each band the range is clamped to both arrays. den sums the power of every amplitude and
    // num only that of transient bins, so with exponent 2 and amplitudes 3 and 4, of which only 4
    // is a transient bin, s = sqrt(16/25) = 0.8.
    auto const& a = F->mAmp;
    auto const& bins = F->mTransBins;
    for (int b = 0; b < bands.size(); ++b) {
        int const lo = std::max(bands[b].start, 0);
        // hi is clamped to the shorter of the amplitude and bin arrays, so neither is read past
        // its end; hi < lo then means an empty band.
        int const hi = std::min({bands[b].end, a.size() - 1, bins.size() - 1});
        float num = 0.0f, den = 0.0f;
        for (int i = lo; i <= hi; ++i) {
            den += eval.power(a[i]);
            if (bins[i])
                num += eval.power(background ? std::max(0.0f, a[i] - F->mSavedAmp[i]) : a[i]);
        }
        // An empty band gives 0; the kFloatEps floor keeps an all-zero band from dividing by zero.
        float const s = hi < lo ? 0.0f : eval.root(num / std::max(den, kFloatEps));
        // The result is the largest band value, never below the strength passed in.
        strength = std::max(strength, s);
    }
    return strength;
}

// Sum of the frame's background amplitudes over the bins set in a and, when
// given, in b.
template <class A, class B>
float energy(AnaFrame const* X, A const& a, B const* b)
{
    float sum = 0.0f;
    // Both bound by the shorter of a and the background amplitudes; b is checked against its own
    // size per bin.
    int const n = std::min(a.size(), X->mSavedAmp.size());
    for (int i = 0; i < n; ++i)
        if (a[i] && (!b || (i < b->size() && (*b)[i])))
            sum += X->mSavedAmp[i];
    return sum;
}

template <class A>
float energy(AnaFrame const* X, A const& a)
{
    // A null b means no second mask, so every bin set in a counts.
    return energy(X, a, static_cast<A const*>(nullptr));
}

// A missing previous frame counts as silent, as does one flagged silent or with every amplitude
// exactly 0.
bool silent(AnaFrame const* P)
{
    if (!P || P->mSilent)
        return true;
    for (int k = 0; k < P->mAmp.size(); ++k)
        if (P->mAmp[k] != 0.0f)
            return false;
    return true;
}

// out[k] = (float)(w * in[k]), or out[k] += it when adding, for k < n; four
// at a time, each lane with the same double product, rounding and float sum
// as one at a time.
template <bool Adding>
void weightInto(float* out, float const* in, double w, int n)
{
    // Each float is widened to double, multiplied by w and narrowed again, which gives the same
    // bits as static_cast<float>(w * in[k]); the addition itself is done in float.
    __m128d const wv = _mm_set1_pd(w);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128 const c = _mm_loadu_ps(in + k);
        __m128d const low = _mm_mul_pd(_mm_cvtps_pd(c), wv);
        // movehl brings the upper two floats down so _mm_cvtps_pd can widen them.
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
    // When zero-success bands are kept, keepZero is all ones, so the OR below makes every lane
    // pass the success test.
    __m128 const keepZero = skipWithoutSuccesses ? zero : _mm_castsi128_ps(_mm_set1_epi32(-1));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128 const trials = _mm_and_ps(_mm_cmpgt_ps(_mm_loadu_ps(pastTrials + k), zero),
                                         _mm_cmpgt_ps(_mm_loadu_ps(presentTrials + k), zero));
        __m128 const succ = _mm_loadu_ps(presentSucc + k);
        __m128 const some = _mm_or_ps(_mm_cmpneq_ps(succ, zero), keepZero);
        // movemask packs the four lane results into bits 0-3; bits &= bits - 1 clears the lowest
        // set bit and ctz gives its lane, so tests run in rising k.
        for (int bits = _mm_movemask_ps(_mm_and_ps(trials, some)); bits != 0; bits &= bits - 1)
            test(k + __builtin_ctz(static_cast<unsigned>(bits)));
    }
    for (; k < n; ++k) {
        // Written as !(x > 0) so NaN trials are skipped, as cmpgt is false for NaN in the vector
        // loop.
        if (!(pastTrials[k] > 0.0f) || !(presentTrials[k] > 0.0f))
            continue;
        if (skipWithoutSuccesses && presentSucc[k] == 0.0f)
            continue;
        test(k);
    }
}

// Resizes to n, then value-initialises every element, including ones kept from before.
template <class V>
void zeroAll(V& v, int n)
{
    v.resize(n);
    for (int i = 0; i < n; ++i)
        v[i] = {};
}

} // namespace

// Each line whose first number parses becomes a beat time, in file order; lines without one are
// skipped.
void Fft::readBeatPositions(std::string const& file)
{
    std::FILE* stream = std::fopen(file.c_str(), "r");
    if (!stream)
        MessageDie("\n*** ERROR: cannot open the beat position file %s\n", file.c_str());
    mBeats.clear();
    while (char const* line = next_line(stream)) {
        double t;
        if (next_number(&line, &t, NUM_DOUBLE, false)) {
            mBeats.resize(mBeats.size() + 1);
            mBeats[mBeats.size() - 1] = t;
        }
    }
    std::fclose(stream);
    // Resetting the cursor makes beatModulatedConfidence start its search afresh on the new list.
    mBeatCursor = 0;
}

// mBeatCursor persists between calls, so for steadily rising T it moves by only a step or two. The
// base confidence is returned unchanged with no beats, before the first beat, at or after the
// last, or exactly on a beat.
double Fft::beatModulatedConfidence(double T)
{
    double g = mConfidence;
    int const n = mBeats.size();
    if (n == 0)
        return g;
    int& c = mBeatCursor;
    c = std::min(c, n - 1);
    // Step back until a beat at or before T, then forward to the first beat at or after T.
    while (c > 0 && mBeats[c] > T)
        --c;
    while (c < n - 1 && mBeats[c] < T)
        ++c;
    // c now names the first beat at or after T, or the last one.
    if (!(mBeats[c] > T) || c == 0)
        return g;
    double b0 = mBeats[c - 1], b1 = mBeats[c];
    // With a subdivision above 1 the beat interval is cut into equal parts and narrowed to the
    // part holding T: b0 = 1, b1 = 2, sub = 4, T = 1.6 gives len 0.25, trunc(2.4) = 2, so [1.5,
    // 1.75].
    float const sub = mTransFileValues[0];
    if (sub > 1.0f) {
        double const len = (b1 - b0) / sub;
        b0 += std::trunc((T - b0) * sub / (b1 - b0)) * len;
        b1 = b0 + len;
    }
    // Distance to the nearer boundary; in the example min(0.1, 0.15) = 0.1.
    double const delta = std::min(T - b0, b1 - T);
    return qvx_internal::beatConfidence(g, delta, mTransFileValues[1], mTransFileValues[2]);
}

// Fills mDetectedBands with the bands whose present proportion is surely above the past one. It
// returns false only when a missing history column falls inside the present window. With mKsc set,
// onset becomes the weighted mean time of the present columns.
bool Fft::detectBands(AnaFrame* F, AnaFrame* P, AnaFrame* Nx, double span, double& onset)
{
    int const B = mHistBandCount;
    double const t = F->mRunningTime;
    int const W = F->mWindowLen;
    double const d = mAvTransTime * W;
    double const H = transHoldOff(W), R = transHistory(W);
    mDetectedBands.clear();
    onset = -kNoTime;
    // With no bands or no history, no band is detected, but the window still counts as valid.
    if (B == 0 || mdHistOrderedColIndices.empty())
        return true;
    // a. The reference time.
    double m = t;
    if (P && !P->mMapTimes.empty())
        m = (P->mRunningTime + t) / 2;
    else if (Nx)
        m = (3 * t - Nx->mRunningTime) / 2;

    // Entries are column indices in time order; a negative entry -1 - c marks column c as missing,
    // so -1 maps to 0 and -3 to 2.
    auto& queue = mdHistOrderedColIndices;
    auto column = [](int e) { return e >= 0 ? e : -1 - e; };
    auto timeOf = [&](int e) { return mHistTimes[column(e)]; };
    using It = decltype(queue.begin());
    It const oldest = queue.begin();
    It const newest = std::prev(queue.end());
    // The weight of entry e: the distance to its neighbours in units of d.
    auto weight = [&](It e, bool firstTaken, bool wholeHistory) {
        bool const predMissing = e == oldest || *std::prev(e) < 0;
        double delta;
        if (wholeHistory) {
            if (e == newest)
                delta = e == oldest ? d : timeOf(*e) - timeOf(*std::prev(e));
            else if (predMissing)
                delta = timeOf(*std::next(e)) - timeOf(*e);
            else
                delta = (timeOf(*std::next(e)) - timeOf(*std::prev(e))) / 2;
        } else if (firstTaken || e == newest) {
            delta = predMissing ? d : timeOf(*e) - timeOf(*std::prev(e));
        } else {
            delta = predMissing ? timeOf(*std::next(e)) - timeOf(*e) : (timeOf(*std::next(e)) - timeOf(*std::prev(e))) / 2;
        }
        return std::min(1.0, delta / d);
    };
    auto addColumn = [&](Vector<float>& sums, int e, double w) {
        // Reads B consecutive floats starting at HistTrN(0, column) and adds them, scaled by w, to
        // sums.
        weightInto<true>(sums.data(), &HistTrN(0, column(e)), w, B);
    };

    // b. The present window [t, t + span].
    bool valid = true;
    // s1 and s0 accumulate time and weight for the onset mean.
    double presentWeight = 0.0, s1 = 0.0, s0 = 0.0;
    bool firstTaken = true;
    // Walks from the newest entry backward, passing over entries later than t + span. It stops at
    // the first entry earlier than t, or marks the window invalid at a missing entry inside it.
    for (It e = newest;; --e) {
        double const te = timeOf(*e);
        if (*e < 0 && te <= t + span) {
            valid = false;
            break;
        }
        if (te < t)
            break;
        if (te <= t + span) {
            double const w = weight(e, firstTaken, false);
            firstTaken = false;
            presentWeight += w;
            addColumn(mPresentSucc, *e, w);
            // Each column contributes its largest band value as the weight of its time.
            if (mKsc) {
                int const c = column(*e);
                float largest = -INFINITY;
                for (int k = 0; k < B; ++k)
                    largest = std::max(largest, HistTrN(k, c));
                s1 += te * largest;
                s0 += largest;
            }
        }
        if (e == oldest)
            break;
    }
    // An invalid window contributes no successes, and weight 1 keeps the trials finite.
    if (!valid) {
        for (int k = 0; k < B; ++k)
            mPresentSucc[k] = 0.0f;
        presentWeight = 1.0;
    }
    // A window with no entries gets weight 1, so the trials equal the raw maximum column.
    if (presentWeight <= 0.0)
        presentWeight = 1.0;
    // Trials per band are the maximum column HistTrMaxN(0, 0..B-1) scaled by the window's total
    // weight.
    weightInto<false>(mPresentTrials.data(), &HistTrMaxN(0, 0), presentWeight, B);
    // c. The onset, snapped to the next history time.
    if (mKsc && s0 > kFloatEps) {
        onset = s1 / s0;
        // The onset moves to the earliest history time strictly after it; the factor puts it just
        // above that time, so a later strict comparison with that time treats the onset as after
        // it.
        double next = INFINITY;
        for (int e : queue)
            if (timeOf(e) > onset && timeOf(e) < next)
                next = timeOf(e);
        if (next < INFINITY)
            onset = next * 1.0000000000000002;
    }
    // d.
    for (int k = 0; k < B; ++k)
        mPastSucc[k] = 0.0f;
    if (!valid)
        return false;
    // e. The past window [m - (H + R), t - H].
    double const begin = m - (H + R), end = t - H;
    double pastWeight = 0.0;
    bool taking = false;
    // Entries newer than end are skipped. Once the first one at or before end is taken, every
    // older non-missing entry is taken until one falls before begin. Missing entries never end the
    // walk.
    for (It e = newest;; --e) {
        double const te = timeOf(*e);
        if (*e >= 0 && (taking || te <= end + kDoubleEps)) {
            if (te < begin - kDoubleEps)
                break;
            taking = true;
            double const w = weight(e, false, true);
            pastWeight += w;
            addColumn(mPastSucc, *e, w);
        }
        if (e == oldest)
            break;
    }
    if (pastWeight <= 0.0)
        pastWeight = 1.0;
    weightInto<false>(mPastTrials.data(), &HistTrMaxN(0, 0), pastWeight, B);
    // f., g.
    double const g = beatModulatedConfidence(F->mTime);
    // Without present successes the lower bound is (g - sqrt(g * g)) / ..., 0
    // whenever that square root gives g back; 0 never lies above an upper
    // bound (at least 0, or NaN), so such a band needs no bounds.
    bool const zeroWithoutSuccesses = std::sqrt(g * g) == g;
    // A band is detected when the Wilson lower bound of its present proportion exceeds the upper
    // bound of its past one. A lower bound that is not above 0, NaN included, returns early
    // without computing the upper bound.
    forEachTestedBand(mPastTrials.data(), mPresentTrials.data(), mPresentSucc.data(), zeroWithoutSuccesses, B,
                      [&](int k) {
                          float const lower =
                              static_cast<float>(qvx_internal::wilsonLower(mPresentSucc[k], mPresentTrials[k], g));
                          if (!(lower > 0.0f))
                              return;
                          float const upper =
                              static_cast<float>(qvx_internal::wilsonUpper(mPastSucc[k], mPastTrials[k], g));
                          if (lower > upper) {
                              mDetectedBands.resize(mDetectedBands.size() + 1);
                              mDetectedBands[mDetectedBands.size() - 1] = k;
                          }
                      });
    return true;
}

// Continues the background into F's transient bins from the previous frame. It takes P's own
// spectrum when P holds no saved frequencies, otherwise P's continued background. Bins outside the
// transient are not written.
void Fft::transientBackground(AnaFrame* F, AnaFrame* P)
{
    int const n = F->mAmp.size();
    bool const spectra = classificationNeeded();
    // Without a usable previous frame, every background array is zeroed at its current size.
    if (!P || (P->mSavedFreq.empty() && P->mTime <= -kNoTime)) {
        zeroAll(F->mSavedAmp, n);
        zeroAll(F->mSavedFreq, n);
        zeroAll(F->mSavedClass, F->mBinClass.size());
        if (spectra) {
            zeroAll(F->mSavedCplx, F->mSavedCplx.size());
            zeroAll(F->mSavedPhase, F->mSavedPhase.size());
        }
        return;
    }
    bool const fromOwn = P->mSavedFreq.empty();
    float const stepSeconds = static_cast<float>(F->mHop * mSamplePeriod);
    auto const& bins = F->mTransBins;
    F->mSavedAmp.resize(n);
    F->mSavedFreq.resize(n);
    for (int i = 0; i < std::min(n, bins.size()); ++i) {
        if (!bins[i])
            continue;
        // When copying from P's own spectrum, the frequency is bounds-checked; a bin beyond P's
        // frequencies gets 0 Hz.
        float const freq = fromOwn ? (i < P->mFreq.size() ? P->mFreq[i] : 0.0f) : P->mSavedFreq[i];
        F->mSavedAmp[i] = fromOwn ? P->mAmp[i] : P->mSavedAmp[i];
        F->mSavedFreq[i] = freq;
        // F's bin class is overwritten with P's class or P's saved class, whichever matches the
        // source.
        if (fromOwn && !F->mBinClass.empty() && i < P->mBinClass.size())
            F->mBinClass[i] = P->mBinClass[i];
        else if (!fromOwn && !F->mBinClass.empty() && i < P->mSavedClass.size())
            F->mBinClass[i] = P->mSavedClass[i];
        if (!F->mSavedCplx.empty() && !P->mSavedCplx.empty() && i < F->mSavedCplx.size() &&
            i < P->mSavedCplx.size()) {
            // Rotating by the phase a steady sinusoid gains over one hop: a 0.01 s hop at 25 Hz
            // gives phi = pi/2, turning (1, 0) into (0, 1). The phase is advanced by phi without
            // wrapping.
            float const phi = 2.0f * static_cast<float>(M_PI) * stepSeconds * freq;
            float const c = std::cos(phi), s = std::sin(phi);
            auto const z = P->mSavedCplx[i];
            F->mSavedCplx[i] = DataFrame::Cplx(z.re * c - z.im * s, z.re * s + z.im * c);
            if (i < F->mSavedPhase.size())
                F->mSavedPhase[i] = (fromOwn ? P->mPha[i] : P->mSavedPhase[i]) + phi;
        }
    }
}

float Fft::transientStrength(AnaFrame* F, AnaFrame* P)
{
    // Only complete or releasing frames have a strength; all others get 0.
    if (!F->trans(AnaFrame::kComplete) && !F->trans(AnaFrame::kRelease))
        return 0.0f;
    // A frame after a releasing frame starts from that frame's level, so its strength never drops
    // below it.
    float const start = (P && P->trans(AnaFrame::kRelease)) ? P->mTransLevelA : 0.0f;
    // Bit 4 of mEvalStrength, or having no saved background, measures plain amplitudes instead of
    // the rise over the background.
    bool const background = !(mEvalStrength & 4) && !F->mSavedAmp.empty();
    if (std::fabs(mEvalExponent - 2.0f) <= kFloatEps)
        return bandStrength(EvalStrengthNorm2(mEvalExponent), F, mStrengthBands, background, start);
    return bandStrength(EvalStrengthPow(mEvalExponent), F, mStrengthBands, background, start);
}

// Processes frames from mPos[kDetect] up to the last classified one. In sync mode it handles one
// frame per call. It returns, as mPos[kTransient], the frame before the stopping point.
Fft::Position Fft::afpTransdetect(bool sync)
{
    Position& pos = mPos[kDetect];
    Position const classified = mPos[kTransPeaks];
    auto finished = [&]() {
        // The frame before pos is the last one fully processed; at the list start, pos itself is
        // returned.
        mPos[kTransient] = pos == mFrames.begin() ? pos : std::prev(pos);
        return mPos[kTransient];
    };
    // With detection off, both positions jump straight to the classified bound.
    if (!mDetectTransients) {
        pos = classified;
        mPos[kTransient] = classified;
        return classified;
    }
    if (mFrames.empty() || classified == mFrames.begin())
        return finished();
    // L is the last classified frame; it limits both the look-ahead and how far a transient's end
    // may lie.
    AnaFrame* L = *std::prev(classified);
    int const B = mHistBandCount;
    mPresentSucc.resize(B);
    mPresentTrials.resize(B);
    mPastSucc.resize(B);
    mPastTrials.resize(B);
    int const bins = mFftSize / 2 + 1;
    double const sr = mSampleRate;

    while (pos != classified && pos != mFrames.end()) {
        AnaFrame* F = *pos;
        // End-of-data frames are passed without processing; in sync mode passing one uses up the
        // call.
        if (F->mEndOfData) {
            ++pos;
            if (sync)
                break;
            continue;
        }
        AnaFrame* P = pos == mFrames.begin() ? nullptr : *std::prev(pos);
        Position const next = std::next(pos);
        double const t = F->mRunningTime;
        int const W = F->mWindowLen;
        // 4. The look-ahead.
        double span = transLookAhead(W);
        AnaFrame* Nx = nullptr;
        // At the last classified frame the loop waits unless mTransPeakFlag is set; with it set,
        // the frame is handled with no look-ahead. A next frame at end of data also gives span 0,
        // which detects nothing.
        if (next == classified || next == mFrames.end()) {
            if (!mTransPeakFlag)
                break;
            span = 0.0;
        } else if ((*next)->mEndOfData) {
            span = 0.0;
        } else {
            Nx = *next;
            double const distance = Nx->mRunningTime - t;
            span = std::max(span, distance);
            // If the window would reach past the next frame and past L, pos stays on F and it is
            // taken up in a later call.
            if (!mTransPeakFlag && span > distance && t + span > L->mRunningTime)
                break;
        }
        // 3.
        F->setTrans(AnaFrame::kComplete, false);
        F->setTrans(AnaFrame::kSynchronised, false);
        F->mTransLevelA = 0.0f;
        // Taken before F's state changes, so the opened transient records whether it followed
        // silence.
        bool const previousSilent = silent(P);
        // 5.
        mDetectTime = t;
        if (F->mTransBins.empty()) {
            if (!gEmptyBinsWarned.exchange(true)) {
                ComplexMessage("warning: time %f vtime %f transdetect uninitialized transient state vectorzero %d\n",
                               F->mTime, F->mRunningTime, static_cast<int>(F->mSilent));
            }
            // Empty bin vectors are filled with one false per FFT bin, size / 2 + 1.
            F->mTransBins.resize(bins, false);
        }
        for (int k = 0; k < B; ++k)
            mPresentSucc[k] = 0.0f;
        // 6.
        double onset = 0.0;
        bool presentValid = true;
        // With span 0 no bands are detected, but the present window is still valid.
        if (span == 0.0)
            mDetectedBands.clear();
        else
            presentValid = detectBands(F, P, Nx, span, onset);
        bool const detected = !mDetectedBands.empty();
        // 7.
        F->mSavedFreq = F->mFreq;
        F->mSavedClass = F->mBinClass;
        if (classificationNeeded()) {
            F->mSavedCplx = F->mCplx;
            F->mSavedPhase.resize(F->mPha.size());
            for (int k = 0; k < F->mPha.size(); ++k)
                F->mSavedPhase[k] = F->mPha[k];
        }
        // 8.
        auto open = [&](AnaFrame* X, double start) {
            X->setTrans(AnaFrame::kAttack, true);
            X->setTrans(AnaFrame::kComplete, false);
            X->setTrans(AnaFrame::kSynchronised, false);
            X->setTrans(AnaFrame::kAfterSilence, previousSilent);
            X->mTransBins = X->mTransBinsC;
            X->mTransTime = start;
            X->mTransMax = onset;
        };
        // Hands the state on to the next frame; join is true when the new frame is to take part in
        // the transient.
        auto extend = [&](bool join) {
            if (Nx)
                Nx->extendState(F, transDetBand, join, !mPreserveTransients);
        };
        auto resetNext = [&]() {
            if (Nx)
                Nx->resetState();
        };
        auto completeHere = [&]() {
            F->setTrans(AnaFrame::kComplete, true);
            F->setTrans(AnaFrame::kRelease, false);
            F->setTrans(AnaFrame::kAttack, false);
        };
        // X is half a hop after t, using the next frame's hop when there is one: t = 1.0, hop 512
        // at 48 kHz gives X of about 1.00533. A transient whose end lies before X ends in this
        // frame.
        double const X = t + (Nx ? Nx->mHop : F->mHop) / (2 * sr);
        bool const attack = F->trans(AnaFrame::kAttack), release = F->trans(AnaFrame::kRelease);
        // An invalid window drops the transient unless transients are preserved.
        if (!presentValid && !mPreserveTransients) {
            resetNext();
            F->setTrans(AnaFrame::kAttack, false);
            F->setTrans(AnaFrame::kRelease, false);
        } else if (!attack && !detected) {
            if (!release) {
                resetNext();
            } else if (F->mTransMin < X) {
                if (sync)
                    extend(false);
                else
                    resetNext();
                completeHere();
            } else {
                F->setTrans(AnaFrame::kComplete, false);
                F->setTrans(AnaFrame::kSynchronised, false);
                extend(false);
            }
        } else if (!attack && !release) {
            open(F, t);
            extend(true);
        } else if (!attack) {
            if (!Nx) {
                completeHere();
            } else {
                auto const& cand = Nx->mTransBinsC;
                auto const& fBins = F->mTransBins;
                bool const ended = F->mTransMin < X;
                // restart if more than half of the candidates' background energy lies outside F's
                // bins, as 0.5 * 10 > 4, or more than half of F's bins lie outside the candidates.
                float const inOld = energy(Nx, cand, &fBins);
                bool restart = (ended && 0.5f * energy(Nx, cand) > inOld) ||
                               (ended && 0.5f * energy(F, fBins) > energy(F, cand, &fBins));
                // Failing that, restart if F's transient and candidate bins cover under half the
                // background energy of the next frame's transient bins.
                if (!restart && !Nx->mTransBins.empty()) {
                    float covered = 0.0f;
                    for (int i = 0; i < std::min(cand.size(), Nx->mSavedAmp.size()); ++i)
                        if (cand[i] && ((i < fBins.size() && fBins[i]) || (i < F->mTransBinsC.size() && F->mTransBinsC[i])))
                            covered += Nx->mSavedAmp[i];
                    restart = covered < 0.5f * energy(Nx, Nx->mTransBins);
                }
                // The next frame opens afresh at its own time with no end yet, while F is
                // completed yet keeps its attack flag.
                if (restart) {
                    Nx->resetState();
                    Nx->mTransTime = Nx->mRunningTime;
                    Nx->mTransMin = kNoTime;
                    Nx->mTransMax = onset;
                    Nx->mTransBins = Nx->mTransBinsC;
                    Nx->setTrans(AnaFrame::kAttack, true);
                    completeHere();
                    F->setTrans(AnaFrame::kAttack, true);
                } else {
                    F->setTrans(AnaFrame::kComplete, false);
                    F->setTrans(AnaFrame::kSynchronised, false);
                    F->setTrans(AnaFrame::kRelease, false);
                    F->setTrans(AnaFrame::kAttack, true);
                    // No end found yet: the transient is reopened from F's candidates at t.
                    if (F->mTransMin >= kNoTime) {
                        F->setTrans(AnaFrame::kAfterSilence, previousSilent);
                        F->mTransBins = F->mTransBinsC;
                        F->mTransTime = t;
                        F->mTransMax = onset;
                    }
                    extend(true);
                }
            }
        } else {
            // An attacking transient always moves on; the fade test waits until t reaches the
            // onset when mKsc is set.
            extend(true);
            if (!(mKsc && t < F->mTransMax)) {
                bool fades = true;
                // Without a next frame the transient fades. Otherwise it fades when under half of
                // the next frame's transient energy stays in its candidate bins and the candidates
                // hold no more energy than F's transient.
                if (Nx)
                    fades = energy(Nx, Nx->mTransBins, &Nx->mTransBinsC) < 0.5f * energy(Nx, Nx->mTransBins) &&
                            energy(Nx, Nx->mTransBinsC) <= energy(F, F->mTransBins);
                if (fades) {
                    F->setTrans(AnaFrame::kRelease, true);
                    F->setTrans(AnaFrame::kAttack, false);
                }
            }
            if (F->trans(AnaFrame::kRelease)) {
                // The search step is 10% of the window, at least 1 sample, and is shortened for
                // declicking: a 0.005 s click at 48 kHz gives round(7.9992) = 8.
                int step = std::max(1, static_cast<int>(std::nearbyint(0.1 * W)));
                bool const declick = mClickLength > 0.0f;
                if (declick)
                    step = std::max(1, std::min(step, static_cast<int>(std::nearbyint(mClickLength * sr * 0.03333))));
                // Passing 0 asks getTransStartEndPosition for start, end or spread, and -1
                // declines; start is used afterwards only when asked.
                double start = (declick || !mPreserveTransients) ? 0.0 : -1.0;
                double end = declick ? 0.0 : -1.0, spread = declick ? 0.0 : -1.0;
                bool const startAsked = start >= 0.0;
                double e = getTransStartEndPosition(t, F->mTransBins, F->mAmp, F->mPha, F->mCplx, F->mPeakBounds,
                                                    F->mPeakPos, step, W, start, end, spread);
                F->mTransMin = e;
                if (startAsked)
                    F->mTransTime = std::max(F->mTransTime, start);
                if (!mPreserveTransients) {
                    bool cancel = false;
                    if (mTransPeakFlag) {
                        if (mHistTimes.empty())
                            grelm::GrelmError("min/max_elem called for empty vector \n");
                        double latest = mHistTimes[0];
                        for (int c = 1; c < mHistTimes.size(); ++c)
                            latest = std::max(latest, mHistTimes[c]);
                        // The end is rejected when it lies after the newest history time less one
                        // hop.
                        cancel = e > latest - F->mHop / sr;
                    }
                    if (!cancel && L)
                        cancel = e > L->mRunningTime + (L->fillCount() - L->mWindowLen / 2.0) / sr;
                    // A rejected end drops the transient and leaves its end unknown.
                    if (cancel) {
                        F->setTrans(AnaFrame::kAttack, false);
                        F->setTrans(AnaFrame::kRelease, false);
                        F->mTransMin = kNoTime;
                        e = kNoTime;
                    }
                }
                // An envelope without energy has no spread to compare.
                if (mPreserveTransients && declick && spread >= 0.0 && mClickLength > spread)
                    F->mTransMin = e + W / (2 * sr);
                // An end before X completes the transient here. Otherwise the whole state is
                // copied to the next frame, which continues it.
                if (F->mTransMin < X) {
                    completeHere();
                    if (!sync)
                        resetNext();
                } else if (Nx) {
                    for (AnaFrame::TransFlag f : {AnaFrame::kAttack, AnaFrame::kComplete, AnaFrame::kRelease,
                                                  AnaFrame::kSynchronised, AnaFrame::kAfterSilence})
                        Nx->setTrans(f, F->trans(f));
                    Nx->mTransTime = F->mTransTime;
                    Nx->mTransMin = F->mTransMin;
                    Nx->mTransMax = F->mTransMax;
                    Nx->mTransLevelA = F->mTransLevelA;
                }
            }
        }
        // 9., 10.
        if (!F->trans(AnaFrame::kAttack) && !F->trans(AnaFrame::kRelease) && !F->trans(AnaFrame::kComplete)) {
            F->mTransLevelA = 0.0f;
        } else {
            transientBackground(F, P);
            F->mTransLevelA = transientStrength(F, P);
        }
        // 11.
        ++pos;
        if (sync)
            break;
    }
    return finished();
}
