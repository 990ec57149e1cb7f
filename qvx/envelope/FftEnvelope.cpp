#include "envelope/FftEnvelope.h"

#include <memory>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "envelope/FrameEnvelope.h"
#include "envelope/TEnv.h"
#include "framework/CodeE.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/SpectralUtilities.h"
#include "grelm/basic_ops.h"

using grelm::Container::GrelmVectorDC;
using grelm::sig_proc::TrueEnvData;

FftEnvelope::FftEnvelope(int trueEnvelopeMode) : mTrueEnvelopeMode(trueEnvelopeMode) {}

FftEnvelope::~FftEnvelope()
{
    if (mPlanCache)
        lf_free_cache(mPlanCache);
}

TrueEnvData<float>& FftEnvelope::trueEnvelope(Fft const& fft)
{
    if (!mTrueEnv) {
        mTrueEnv = std::make_unique<TrueEnvData<float>>();
        grelm::sig_proc::configureTrueEnvelope(*mTrueEnv, mTrueEnvelopeMode, fft.mEnvPhase);
    }
    return *mTrueEnv;
}

void FftEnvelope::prepare(Fft const& fft)
{
    using namespace grelm::sig_proc;
    if (!mPlanCache)
        mPlanCache = lf_create_cache();
    mWork.reserve(fft.mFftSize + 2);
    if (fft.mEnvMethod == 260) {
        if (!mLpcScratch)
            mLpcScratch = std::make_unique<LpcEnvelopeScratch>();
        prepareLpcEnvelope(*mLpcScratch, fft.mFftSize);
        return;
    }
    trueEnvelope(fft).prepare(fft.mFftSize);
}

void FftEnvelope::calc(Fft const& fft, AnaFrame* frame, GrelmVectorDC<float>& env, GrelmVectorDC<float>& envPhase)
{
    using namespace grelm::sig_proc;
    if ((fft.mCode & eMULTI_REP) == eCOMPLEX)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:no_complexspectralpreserve"));
    GrelmVectorDC<float>* phase = fft.mEnvPhase ? &envPhase : nullptr;
    if (fft.mEnvMethod == 260 ? !mLpcScratch : !mTrueEnv)
        prepare(fft);
    if (fft.mEnvMethod == 260) {
        lpcEnvelope(env, phase, fft.mEnvOrder(frame->mTime, frame->mRtParams), fft.mFftSize, *mLpcScratch);
        return;
    }
    connectTrueEnvelope(*mTrueEnv, fft.mSampleRate);
    TrueEnvelopeOrder const settings{fft.mTrueEnvOrder, fft.mTrueEnvOrderParam.mValid, fft.mTrueEnvOrderIsMaxF0,
                                     fft.mAutoOrder, fft.mAutoOrderScale};
    // The order (and with it the automatic-order error) only matters for a
    // frame the estimator sees.
    bool const empty = frame->mSilent || !(grelm::basic_ops::max_elem(env) > cEnvMin);
    double const parameter =
        fft.mTrueEnvOrderParam.mValid ? fft.mTrueEnvOrderParam(frame->mTime, frame->mRtParams) : 0.0;
    int const order = empty ? fft.mTrueEnvOrder
                            : trueEnvelopeOrder(settings, parameter, fft.mSampleRate, fft.mFftSize, frame->mF0);
    int const m = trueEnvelopeFrame(*mTrueEnv, mPlanCache, env, phase, mWork, empty, fft.mFftSize, frame->mWindowLen,
                                    frame->mVuf, fft.mSampleRate, order, fft.mTrueEnvDiff);
    // An analysis that outputs envelopes also gives out their cepstrum.
    if (m >= 0 && fft.mOwner->mAnalysisOnly) {
        frame->mInfoValues = mTrueEnv->mCepstrum;
        frame->mInfoKind = TEnv::kCepstrumKind;
    }
}

GrelmVectorDC<float> const* FftEnvelope::cepstrum() const { return mTrueEnv ? &mTrueEnv->mCepstrum : nullptr; }

void FftEnvelope::print(Fft const& fft)
{
    using namespace grelm::sig_proc;
    using E = TrueEnvData<float>;
    E& e = trueEnvelope(fft);
    auto onOff = [](bool on) { return LookupMessage(on ? "general:on" : "general:off"); };
    ComplexParamMess(LookupMessage("analyse-fft:tenv_cepwin"),
                     LookupMessage(e.mLifterType == 16  ? "window:nuttall4_30"
                                   : e.mLifterType == 3 ? "window:hamming"
                                                        : "window:rectangular"));
    ComplexParamMess(LookupMessage("analyse-fft:tenv_mellog"), onOff(e.mFlags & E::kWarp));
    ComplexParamMess(LookupMessage("analyse-fft:tenv_noctrl"), onOff(e.mFlags & E::kNoAcceleration));
    ComplexParamMess(LookupMessage("analyse-fft:tenv_presmooth"), onOff(e.mFlags & E::kPresmooth));
    if (e.mFlags & E::kPresmooth)
        ComplexParamMess(LookupMessage("analyse-fft:tenv_presmooth_fac"), e.mPresmoothFactor);
    ComplexParamMess(LookupMessage("analyse-fft:tenv_nofast"), onOff(e.mFlags & E::kFullResolution));
    ComplexParamMess(LookupMessage("analyse-fft:tenv_meanampunvoiced"), onOff(e.mFlags & E::kMeanAboveVoiced));
    ComplexParamMess(LookupMessage("analyse-fft:tenv_ctrlsqrt"), onOff(e.mFlags & E::kSqrtAcceleration));
    ComplexParamMess(LookupMessage("analyse-fft:tenv_keepphas"), onOff((e.mFlags & E::kKeepPhase) && fft.mEnvPhase));
    ComplexParamMess(LookupMessage("analyse-trueenv:diff"), static_cast<double>(fft.mTrueEnvDiff));
    ParameterHandler<false> const& h = fft.mTrueEnvOrderParam;
    bool const varying = h.mValid && (h.mSlot >= 0 || h.mTimes.size() > 1);
    if (fft.mAutoOrder) {
        if (varying)
            ComplexParamMess(LookupMessage("analyse-fft:tenvorderautovar"), h.mText.c_str());
        else
            ComplexParamMess(LookupMessage("analyse-fft:tenvorderauto"), fft.mTrueEnvOrder);
        ComplexParamMess(LookupMessage("analyse-fft:tenvorderautoscal"), static_cast<double>(fft.mAutoOrderScale));
    } else if (varying) {
        ComplexParamMess(LookupMessage("analyse-fft:tenvordervar"), h.mText.c_str());
    } else {
        ComplexParamMess(LookupMessage("analyse-fft:tenvorder"), fft.mTrueEnvOrder);
    }
    connectTrueEnvelope(e, fft.mSampleRate);
    e.init(fft.mTrueEnvOrder, fft.mFftSize);
    ComplexParamMess(LookupMessage("analyse-fft:trueenvfft"), e.mFftSize);
}
