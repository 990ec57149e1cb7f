// Transient detection: for each frame the band counts of active bins just
// after it (the present window) are weighed against those before it (the
// past window); a band whose present proportion lies surely above the past
// one opens a transient. The transient is carried from frame to frame with
// its bins, tested for fading, ended where its envelope peaks, and measured
// against a background spectrum continued from before it.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "analysis/TransientDetector.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "grelm/error.h"

namespace {

constexpr double kNoTime = 4611686018427387904.0;
constexpr float kFloatEps = 1.1920929e-7f;

std::atomic<bool> gEmptyBinsWarned{false};

using Bins = grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl>;
using BoolVec = grelm::Container::GrelmVectorDC<grelm::grelm_indices::BoolEl>;

// The strength norm for a general exponent.
struct EvalStrengthPow {
    explicit EvalStrengthPow(float e) : evExp(e)
    {
        if (std::fabs(e - 2.0f) <= kFloatEps)
            throw qvx_2_99_94::InternalError("EvalStrength::evExp is  close to 2 so norm2 template parameter should be set",
                                             -1);
    }
    float power(float x) const { return std::pow(x, evExp); }
    float root(float x) const { return std::pow(x, 1.0f / evExp); }
    float evExp;
};

// The strength norm of exponent 2: squares and a square root.
struct EvalStrengthNorm2 {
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
    auto const& a = F->mAmp;
    auto const& bins = F->mTransBins;
    for (int b = 0; b < bands.size(); ++b) {
        int const lo = std::max(bands[b].start, 0);
        int const hi = std::min({bands[b].end, a.size() - 1, bins.size() - 1});
        float num = 0.0f, den = 0.0f;
        for (int i = lo; i <= hi; ++i) {
            den += eval.power(a[i]);
            if (bins[i])
                num += eval.power(background ? std::max(0.0f, a[i] - F->mSavedAmp[i]) : a[i]);
        }
        float const s = hi < lo ? 0.0f : eval.root(num / std::max(den, kFloatEps));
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
    int const n = std::min(a.size(), X->mSavedAmp.size());
    for (int i = 0; i < n; ++i)
        if (a[i] && (!b || (i < b->size() && (*b)[i])))
            sum += X->mSavedAmp[i];
    return sum;
}

template <class A>
float energy(AnaFrame const* X, A const& a)
{
    return energy(X, a, static_cast<A const*>(nullptr));
}

bool silent(AnaFrame const* P)
{
    if (!P || P->mSilent)
        return true;
    for (int k = 0; k < P->mAmp.size(); ++k)
        if (P->mAmp[k] != 0.0f)
            return false;
    return true;
}

template <class V>
void zeroAll(V& v, int n)
{
    v.resize(n);
    for (int i = 0; i < n; ++i)
        v[i] = {};
}

} // namespace

bool TransientDetector::detect(AnaFrame* F, AnaFrame* P, AnaFrame* next, AnaFrame const* last, bool sync)
{
    double span;
    AnaFrame* Nx;
    if (!lookAhead(F, next, last, span, Nx))
        return false;
    FrameStep s{F, P, Nx, last, F->mRunningTime, F->mWindowLen, 0.0, 0.0, sync, silent(P)};
    s.X = s.t + (Nx ? Nx->mHop : F->mHop) / (2 * mSampleRate);
    beginFrame(F);
    bool presentValid = true;
    if (span == 0.0)
        mDetectedBands.clear();
    else
        presentValid = detectBands(F, P, Nx, span, s.onset);
    bool const detected = !mDetectedBands.empty();
    saveSpectra(F);
    decide(s, presentValid, detected);
    if (!F->trans(AnaFrame::kAttack) && !F->trans(AnaFrame::kRelease) && !F->trans(AnaFrame::kComplete)) {
        F->mTransLevelA = 0.0f;
    } else {
        transientBackground(F, P);
        F->mTransLevelA = transientStrength(F, P);
    }
    return true;
}

// How far past F detection looks (span), and the frame after F that
// detection may change (Nx, null at the end of the data). False while the
// frames of the look-ahead have not all been classified.
bool TransientDetector::lookAhead(AnaFrame const* F, AnaFrame* next, AnaFrame const* last, double& span,
                                  AnaFrame*& Nx) const
{
    double const t = F->mRunningTime;
    span = transLookAhead(F->mWindowLen);
    Nx = nullptr;
    if (!next) {
        if (!mEndSeen)
            return false;
        span = 0.0;
    } else if (next->mEndOfData) {
        span = 0.0;
    } else {
        Nx = next;
        double const distance = Nx->mRunningTime - t;
        span = std::max(span, distance);
        if (!mEndSeen && span > distance && t + span > last->mRunningTime)
            return false;
    }
    return true;
}

void TransientDetector::beginFrame(AnaFrame* F)
{
    F->setTrans(AnaFrame::kComplete, false);
    F->setTrans(AnaFrame::kSynchronised, false);
    F->mTransLevelA = 0.0f;
    mDetectTime = F->mRunningTime;
    if (F->mTransBins.empty()) {
        if (!gEmptyBinsWarned.exchange(true)) {
            ComplexMessage("warning: time %f vtime %f transdetect uninitialized transient state vectorzero %d\n",
                           F->mTime, F->mRunningTime, static_cast<int>(F->mSilent));
        }
        F->mTransBins.resize(mFftSize / 2 + 1, false);
    }
    for (int k = 0; k < mHistBandCount; ++k)
        mPresentSucc[k] = 0.0f;
}

// The frame's own spectrum, which a transient's background continues from.
void TransientDetector::saveSpectra(AnaFrame* F) const
{
    F->mSavedFreq = F->mFreq;
    F->mSavedClass = F->mBinClass;
    if (mKeepSpectra) {
        F->mSavedCplx = F->mCplx;
        F->mSavedPhase.resize(F->mPha.size());
        for (int k = 0; k < F->mPha.size(); ++k)
            F->mSavedPhase[k] = F->mPha[k];
    }
}

void TransientDetector::decide(FrameStep& s, bool presentValid, bool detected)
{
    AnaFrame* F = s.F;
    bool const attack = F->trans(AnaFrame::kAttack), release = F->trans(AnaFrame::kRelease);
    if (!presentValid && !mParams.preserve) {
        if (s.Nx)
            s.Nx->resetState();
        F->setTrans(AnaFrame::kAttack, false);
        F->setTrans(AnaFrame::kRelease, false);
    } else if (!attack && !detected) {
        if (release)
            followRelease(s);
        else if (s.Nx)
            s.Nx->resetState();
    } else if (!attack && !release) {
        openTransient(s, F, s.t);
        extendTo(s, true);
    } else if (!attack) {
        restartOrResume(s);
    } else {
        followAttack(s);
    }
}

void TransientDetector::openTransient(FrameStep const& s, AnaFrame* X, double start) const
{
    X->setTrans(AnaFrame::kAttack, true);
    X->setTrans(AnaFrame::kComplete, false);
    X->setTrans(AnaFrame::kSynchronised, false);
    X->setTrans(AnaFrame::kAfterSilence, s.previousSilent);
    X->mTransBins = X->mTransBinsC;
    X->mTransTime = start;
    X->mTransMax = s.onset;
}

void TransientDetector::extendTo(FrameStep const& s, bool join) const
{
    if (s.Nx)
        s.Nx->extendState(s.F, mTransDetBand, join, !mParams.preserve);
}

void TransientDetector::completeHere(FrameStep const& s) const
{
    s.F->setTrans(AnaFrame::kComplete, true);
    s.F->setTrans(AnaFrame::kRelease, false);
    s.F->setTrans(AnaFrame::kAttack, false);
}

// A releasing transient without a new detection completes once its end has
// passed, and is otherwise carried on.
void TransientDetector::followRelease(FrameStep& s)
{
    AnaFrame* F = s.F;
    if (F->mTransMin < s.X) {
        if (s.sync)
            extendTo(s, false);
        else if (s.Nx)
            s.Nx->resetState();
        completeHere(s);
    } else {
        F->setTrans(AnaFrame::kComplete, false);
        F->setTrans(AnaFrame::kSynchronised, false);
        extendTo(s, false);
    }
}

// Whether a detection during a release is a new transient: the old one has
// ended and most of the energy lies outside its bins, or the new candidates
// cover too little of the next frame's transient energy.
bool TransientDetector::restarts(FrameStep const& s) const
{
    AnaFrame const* F = s.F;
    AnaFrame const* Nx = s.Nx;
    auto const& cand = Nx->mTransBinsC;
    auto const& fBins = F->mTransBins;
    bool const ended = F->mTransMin < s.X;
    float const inOld = energy(Nx, cand, &fBins);
    if ((ended && 0.5f * energy(Nx, cand) > inOld) || (ended && 0.5f * energy(F, fBins) > energy(F, cand, &fBins)))
        return true;
    if (Nx->mTransBins.empty())
        return false;
    float covered = 0.0f;
    for (int i = 0; i < std::min(cand.size(), Nx->mSavedAmp.size()); ++i)
        if (cand[i] && ((i < fBins.size() && fBins[i]) || (i < F->mTransBinsC.size() && F->mTransBinsC[i])))
            covered += Nx->mSavedAmp[i];
    return covered < 0.5f * energy(Nx, Nx->mTransBins);
}

// A detection while a transient releases: the next frame starts a new
// transient, or this one attacks again.
void TransientDetector::restartOrResume(FrameStep& s)
{
    AnaFrame* F = s.F;
    AnaFrame* Nx = s.Nx;
    if (!Nx) {
        completeHere(s);
        return;
    }
    if (restarts(s)) {
        Nx->resetState();
        Nx->mTransTime = Nx->mRunningTime;
        Nx->mTransMin = kNoTime;
        Nx->mTransMax = s.onset;
        Nx->mTransBins = Nx->mTransBinsC;
        Nx->setTrans(AnaFrame::kAttack, true);
        completeHere(s);
        F->setTrans(AnaFrame::kAttack, true);
        return;
    }
    F->setTrans(AnaFrame::kComplete, false);
    F->setTrans(AnaFrame::kSynchronised, false);
    F->setTrans(AnaFrame::kRelease, false);
    F->setTrans(AnaFrame::kAttack, true);
    if (F->mTransMin >= kNoTime) {
        F->setTrans(AnaFrame::kAfterSilence, s.previousSilent);
        F->mTransBins = F->mTransBinsC;
        F->mTransTime = s.t;
        F->mTransMax = s.onset;
    }
    extendTo(s, true);
}

// An attacking transient turns to release once its energy fades in the next
// frame; a releasing one is then placed in time.
void TransientDetector::followAttack(FrameStep& s)
{
    AnaFrame* F = s.F;
    AnaFrame const* Nx = s.Nx;
    extendTo(s, true);
    if (!(mParams.ksc && s.t < F->mTransMax)) {
        bool fades = true;
        if (Nx)
            fades = energy(Nx, Nx->mTransBins, &Nx->mTransBinsC) < 0.5f * energy(Nx, Nx->mTransBins) &&
                    energy(Nx, Nx->mTransBinsC) <= energy(F, F->mTransBins);
        if (fades) {
            F->setTrans(AnaFrame::kRelease, true);
            F->setTrans(AnaFrame::kAttack, false);
        }
    }
    if (F->trans(AnaFrame::kRelease))
        locateEnd(s);
}

// The releasing transient's end (and start, and with declicking its spread)
// from its envelope; it completes in F when the end comes before the next
// frame, else the next frame carries it.
void TransientDetector::locateEnd(FrameStep& s)
{
    AnaFrame* F = s.F;
    AnaFrame* Nx = s.Nx;
    int const W = s.W;
    double const sr = mSampleRate;
    float const clickLength = mParams.clickLength;
    bool const preserve = mParams.preserve;
    int step = std::max(1, static_cast<int>(std::nearbyint(0.1 * W)));
    bool const declick = clickLength > 0.0f;
    if (declick)
        step = std::max(1, std::min(step, static_cast<int>(std::nearbyint(clickLength * sr * 0.03333))));
    double start = (declick || !preserve) ? 0.0 : -1.0;
    double end = declick ? 0.0 : -1.0, spread = declick ? 0.0 : -1.0;
    bool const startAsked = start >= 0.0;
    double e = getTransStartEndPosition(s.t, F->mTransBins, F->mAmp, F->mPha, F->mCplx, F->mPeakBounds, F->mPeakPos,
                                        step, W, start, end, spread);
    F->mTransMin = e;
    if (startAsked)
        F->mTransTime = std::max(F->mTransTime, start);
    if (!preserve && endsBeyondData(s, e)) {
        F->setTrans(AnaFrame::kAttack, false);
        F->setTrans(AnaFrame::kRelease, false);
        F->mTransMin = kNoTime;
        e = kNoTime;
    }
    // An envelope without energy has no spread to compare.
    if (preserve && declick && spread >= 0.0 && clickLength > spread)
        F->mTransMin = e + W / (2 * sr);
    if (F->mTransMin < s.X) {
        completeHere(s);
        if (!s.sync && Nx)
            Nx->resetState();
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

// Whether an end found at e lies beyond what the history or the newest
// frame's samples have seen, so that detection cannot place it yet.
bool TransientDetector::endsBeyondData(FrameStep const& s, double e) const
{
    double const sr = mSampleRate;
    if (mEndSeen) {
        if (mHistTimes.empty())
            grelm::GrelmError("min/max_elem called for empty vector \n");
        double latest = mHistTimes[0];
        for (int c = 1; c < mHistTimes.size(); ++c)
            latest = std::max(latest, mHistTimes[c]);
        if (e > latest - s.F->mHop / sr)
            return true;
    }
    AnaFrame const* L = s.last;
    return L && e > L->mRunningTime + (L->fillCount() - L->mWindowLen / 2.0) / sr;
}

void TransientDetector::transientBackground(AnaFrame* F, AnaFrame* P) const
{
    int const n = F->mAmp.size();
    bool const spectra = mKeepSpectra;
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
        float const freq = fromOwn ? (i < P->mFreq.size() ? P->mFreq[i] : 0.0f) : P->mSavedFreq[i];
        F->mSavedAmp[i] = fromOwn ? P->mAmp[i] : P->mSavedAmp[i];
        F->mSavedFreq[i] = freq;
        if (fromOwn && !F->mBinClass.empty() && i < P->mBinClass.size())
            F->mBinClass[i] = P->mBinClass[i];
        else if (!fromOwn && !F->mBinClass.empty() && i < P->mSavedClass.size())
            F->mBinClass[i] = P->mSavedClass[i];
        if (!F->mSavedCplx.empty() && !P->mSavedCplx.empty() && i < F->mSavedCplx.size() &&
            i < P->mSavedCplx.size()) {
            float const phi = 2.0f * static_cast<float>(M_PI) * stepSeconds * freq;
            float const c = std::cos(phi), s = std::sin(phi);
            auto const z = P->mSavedCplx[i];
            F->mSavedCplx[i] = DataFrame::Cplx(z.re * c - z.im * s, z.re * s + z.im * c);
            if (i < F->mSavedPhase.size())
                F->mSavedPhase[i] = (fromOwn ? P->mPha[i] : P->mSavedPhase[i]) + phi;
        }
    }
}

float TransientDetector::transientStrength(AnaFrame const* F, AnaFrame const* P) const
{
    if (!F->trans(AnaFrame::kComplete) && !F->trans(AnaFrame::kRelease))
        return 0.0f;
    float const start = (P && P->trans(AnaFrame::kRelease)) ? P->mTransLevelA : 0.0f;
    bool const background = !(mParams.evalStrength & 4) && !F->mSavedAmp.empty();
    if (std::fabs(mParams.evalExponent - 2.0f) <= kFloatEps)
        return bandStrength(EvalStrengthNorm2(mParams.evalExponent), F, mStrengthBands, background, start);
    return bandStrength(EvalStrengthPow(mParams.evalExponent), F, mStrengthBands, background, start);
}

