#include "analysis/PeakProcessor.h"

#include "analysis/RunSlots.h"
#include "framework/Globals.h"

namespace {

// Grows v to n elements (new ones 0), keeping what it holds.
template <class V>
void growTo(V& v, int n)
{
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
        if (!(v >= 0.0f)) {
            mRelaxParam.~ParameterHandler();
            new (&mRelaxParam) ParameterHandler<false>();
        }
    }
    if (mRelaxParam.mValid) {
        mRelaxToParam.mText = params.tdRelaxTo;
        mRelaxToParam.init_from_local(slots, channel, 1.0f);
    }
    mAmpFactorParam.mText = params.tdAmpFactor;
    mAmpFactorParam.init_from_local(slots, channel, 1.0f);
    publishSlots(*globals, slots);
    mForceRelax = params.tdForceRelax;
    mReplaceLevel = params.vuRepGain;
    mReplacePartials.setColumn(params.vuRepSet.isColumn());
    mReplacePartials.resize(params.vuRepSet.size(), 0.0f);
    for (int i = 0; i < params.vuRepSet.size(); ++i)
        mReplacePartials[i] = params.vuRepSet[i];
}

void PeakProcessor::setSize(int fftSize, double sampleRate)
{
    int const n = fftSize, half = n / 2 + 1;
    mFftSize = n;
    mSampleRate = sampleRate;
    mSamplePeriod = 1.0 / sampleRate;
    mBinWidthHz = static_cast<float>(sampleRate / n);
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
    mBinClasses.resize(n);
    for (int i = 0; i < n; ++i)
        mBinClasses[i] = SNPeakClasses::cNoise;
    growTo(mReplaceWorkF, n);
    mReplaceWorkA.reserve(n + 2);
    for (auto* v : {&mReplaceWorkB, &mPulseWorkC, &mPulseWorkA, &mPulseWorkB, &mReplaceWorkC})
        v->reserve(n);
    for (auto* v : {&mShiftSpecA, &mShiftSpecB, &mShiftSpecC})
        v->reserve(half);
    // Peak replacement's per-harmonic tables.
    for (auto* v : {&mReplaceIndexA, &mReplaceIndexB, &mReplaceIndexC, &mReplaceIndexD})
        v->reserve(half);
    for (auto* v : {&mReplaceRangesA, &mReplaceRangesB})
        v->reserve(half);
    for (auto* v : {&mReplaceWorkD, &mReplaceWorkE, &mPulseWeights})
        v->reserve(half);
}

void PeakProcessor::reset()
{
    for (auto* v : {&mRemixReference, &mRelaxWeight, &mRemixGain})
        for (int i = 0; i < v->size(); ++i)
            (*v)[i] = 0.0f;
    mFirstFrame = true;
    mShiftedSpectrum.clear();
}

PeakProcessor::~PeakProcessor() = default;
