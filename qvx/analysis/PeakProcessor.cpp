/*
 * Sets up a channel's PeakProcessor. The constructor reads the transient relaxation, relaxation
 * target and amplitude-factor handlers, publishes their slots and copies the replacement settings.
 * setSize must run for an FFT size before frames arrive; it sizes per-bin state and reserves every
 * work vector. reset clears the remix state, and endRemixedFrame records the transposition that
 * the next frame glides from.
 */
#include "analysis/PeakProcessor.h"

#include "analysis/RunSlots.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"

namespace {

// Grows v to n elements (new ones 0), keeping what it holds.
template <class V>
void growTo(V& v, int n)
{
    // Resizing with a value-initialised element makes new entries zero and keeps the existing
    // ones.
    if (v.size() != n)
        v.resize(n, typename std::decay_t<decltype(v[0])>{});
}

} // namespace

PeakProcessor::PeakProcessor(Globals* globals, ParametresAnalyseur const& params, int channel, int analysisIndex)
    : mGlobals(globals), mAnalysisIndex(analysisIndex)
{
    mTransientProcessing = params.transientPreserve != 0;
    auto slots = runSlots(*globals);
    mRelaxParam.mText = params.tdRelax;
    mRelaxParam.init_nosc_from_local(slots, channel, 0.0f);
    // A constant relaxation that is negative switches the relaxation off.
    if (mRelaxParam.mValid && mRelaxParam.mSlot < 0 && mRelaxParam.mTimes.size() <= 1) {
        float const v = mRelaxParam(0.0, slots);
        // The negated test also catches NaN.
        if (!(v >= 0.0f)) {
            mRelaxParam.~ParameterHandler();
            // The handler is destroyed and rebuilt in place as a default one, which the mValid
            // test below then sees.
            new (&mRelaxParam) ParameterHandler<false>();
        }
    }
    // The relaxation target is read only while a relaxation is in force.
    if (mRelaxParam.mValid) {
        mRelaxToParam.mText = params.tdRelaxTo;
        mRelaxToParam.init_from_local(slots, channel, 1.0f);
    }
    mAmpFactorParam.mText = params.tdAmpFactor;
    mAmpFactorParam.init_from_local(slots, channel, 1.0f);
    // Slots are published once all three handlers have registered theirs.
    publishSlots(*globals, slots);
    mForceRelax = params.tdForceRelax;
    mReplacement.level = params.vuRepGain;
    auto& forced = mReplacement.forcedHarmonics;
    forced.setColumn(params.vuRepSet.isColumn());
    forced.resize(params.vuRepSet.size(), 0.0f);
    for (int i = 0; i < params.vuRepSet.size(); ++i)
        forced[i] = params.vuRepSet[i];
}

void PeakProcessor::setSize(int fftSize, double sampleRate)
{
    // half is the real spectrum's bin count, e.g. 513 for 1024.
    int const n = fftSize, half = n / 2 + 1;
    mFftSize = n;
    mSampleRate = sampleRate;
    mSamplePeriod = 1.0 / sampleRate;
    mBinWidthHz = static_cast<float>(sampleRate / n);
    // The gain and weight vectors exist only with a valid relaxation; the reference exists
    // whenever transient processing is on.
    if (mTransientProcessing) {
        if (mRelaxParam.mValid) {
            growTo(mRemixGain, half);
            growTo(mRelaxWeight, half);
        }
        growTo(mRemixReference, half);
    }
    mBinFlags.reserve(half);
    mShiftedSpectrum.reserve(half);
    mApfSpectrum.reserve(half);
    mPolarCopy.reserve(n + 2);
    for (auto* v : {&mLobeModel, &mLobeResidual, &mRemixedLobe, &mMovedLobe})
        v->reserve(half);
    // Peak replacement's memory and per-harmonic tables.
    Replacement& r = mReplacement;
    r.harmonicClass.resize(n);
    // Every setSize restarts each harmonic's remembered class as noise.
    for (int i = 0; i < n; ++i)
        r.harmonicClass[i] = SNPeakClasses::cNoise;
    growTo(r.harmonicPhase, n);
    r.donorAmp.reserve(n + 2);
    for (auto* v : {&r.framePhase, &r.candidateErrors, &r.candidatePhases, &r.donorFreq, &r.pulsePhases, &r.pulseFreqs})
        v->reserve(n);
    for (auto* v : {&r.maxBins, &r.peaks, &r.donors, &r.donorLock})
        v->reserve(half);
    for (auto* v : {&r.lobes, &r.replaced})
        v->reserve(half);
    for (auto* v : {&r.lobeAmps, &r.donorPhase, &r.pulseWeights})
        v->reserve(half);
}

void PeakProcessor::reset()
{
    // Vectors that setSize never grew are empty, so their loops do nothing.
    for (auto* v : {&mRemixReference, &mRelaxWeight, &mRemixGain})
        for (int i = 0; i < v->size(); ++i)
            (*v)[i] = 0.0f;
    mFirstFrame = true;
    mShiftedSpectrum.clear();
}

void PeakProcessor::endRemixedFrame(DataFrameAna const* frame)
{
    // A frame without a transposition curve leaves the previous factor in place.
    if (!frame->mTranspMap.empty())
        mPrevTransFactor = frame->mTranspMap[frame->mTranspMap.size() - 1];
    mFirstFrame = false;
}

PeakProcessor::~PeakProcessor() = default;
