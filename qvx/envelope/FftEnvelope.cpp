// The analysis method's frame envelope. It lives here rather than with the
// rest of Fft because the estimators it strings together sit above the
// analysis library.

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

void Fft::prepareEnvelope()
{
    using namespace grelm::sig_proc;
    if (!mPlanCache)
        mPlanCache = lf_create_cache();
    mEnvWork.reserve(mFftSize + 2);
    if (mEnvMethod == 260) {
        if (!mLpcScratch)
            mLpcScratch = std::make_shared<LpcEnvelopeScratch>();
        prepareLpcEnvelope(*mLpcScratch, mFftSize);
        return;
    }
    if (!mTrueEnv) {
        mTrueEnv = std::make_shared<TrueEnvData<float>>();
        configureTrueEnvelope(*mTrueEnv, mParams->envMode, mEnvPhase);
    }
    mTrueEnv->prepare(mFftSize);
}

void Fft::calcEnvelope(AnaFrame* frame, VectorDC<float>& env, VectorDC<float>& envPhase)
{
    using namespace grelm::sig_proc;
    if ((mCode & eMULTI_REP) == eCOMPLEX)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:no_complexspectralpreserve"));
    VectorDC<float>* phase = mEnvPhase ? &envPhase : nullptr;
    if (mEnvMethod == 260 ? !mLpcScratch : !mTrueEnv)
        prepareEnvelope();
    if (mEnvMethod == 260) {
        lpcEnvelope(env, phase, mEnvOrder(frame->mTime, frame->mRtParams), mFftSize, *mLpcScratch);
        return;
    }
    connectTrueEnvelope(*mTrueEnv, mSampleRate);
    TrueEnvelopeOrder const settings{mTrueEnvOrder, mTrueEnvOrderParam.mValid, mTrueEnvOrderIsMaxF0, mAutoOrder,
                                     mAutoOrderScale};
    // The order (and with it the automatic-order error) only matters for a
    // frame the estimator sees.
    bool const empty = frame->mSilent || !(grelm::basic_ops::max_elem(env) > cEnvMin);
    double const parameter =
        mTrueEnvOrderParam.mValid ? mTrueEnvOrderParam(frame->mTime, frame->mRtParams) : 0.0;
    int const order = empty ? mTrueEnvOrder : trueEnvelopeOrder(settings, parameter, mSampleRate, mFftSize, frame->mF0);
    int const m = trueEnvelopeFrame(*mTrueEnv, mPlanCache, env, phase, mEnvWork, empty, mFftSize, frame->mWindowLen,
                                    frame->mVuf, mSampleRate, order, mTrueEnvDiff);
    // An analysis that outputs envelopes also gives out their cepstrum.
    if (m >= 0 && mOwner->mAnalysisOnly) {
        frame->mInfoValues = mTrueEnv->mCepstrum;
        frame->mInfoKind = TEnv::kCepstrumKind;
    }
}

void Fft::printTEnvInfo()
{
    using namespace grelm::sig_proc;
    using E = TrueEnvData<float>;
    if (!mTrueEnv) {
        mTrueEnv = std::make_shared<E>();
        configureTrueEnvelope(*mTrueEnv, mParams->envMode, mEnvPhase);
    }
    E& e = *mTrueEnv;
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
    ComplexParamMess(LookupMessage("analyse-fft:tenv_keepphas"), onOff((e.mFlags & E::kKeepPhase) && mEnvPhase));
    ComplexParamMess(LookupMessage("analyse-trueenv:diff"), static_cast<double>(mTrueEnvDiff));
    ParameterHandler<false> const& h = mTrueEnvOrderParam;
    bool const varying = h.mValid && (h.mSlot >= 0 || h.mTimes.size() > 1);
    if (mAutoOrder) {
        if (varying)
            ComplexParamMess(LookupMessage("analyse-fft:tenvorderautovar"), h.mText.c_str());
        else
            ComplexParamMess(LookupMessage("analyse-fft:tenvorderauto"), mTrueEnvOrder);
        ComplexParamMess(LookupMessage("analyse-fft:tenvorderautoscal"), static_cast<double>(mAutoOrderScale));
    } else if (varying) {
        ComplexParamMess(LookupMessage("analyse-fft:tenvordervar"), h.mText.c_str());
    } else {
        ComplexParamMess(LookupMessage("analyse-fft:tenvorder"), mTrueEnvOrder);
    }
    connectTrueEnvelope(e, mSampleRate);
    e.init(mTrueEnvOrder, mFftSize);
    ComplexParamMess(LookupMessage("analyse-fft:trueenvfft"), e.mFftSize);
}
