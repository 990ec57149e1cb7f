// The analysis method's frame envelope. It lives here rather than with the
// rest of Fft because the estimators it strings together sit above the
// analysis library.

#include <memory>

#include "analysis/Fft.h"
#include "envelope/FrameEnvelope.h"
#include "framework/CodeE.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/SpectralUtilities.h"
#include "grelm/basic_ops.h"

void Fft::calcEnvelope(AnaFrame* frame, VectorDC<float>& env, VectorDC<float>& envPhase)
{
    using namespace grelm::sig_proc;
    if ((mCode & eMULTI_REP) == eCOMPLEX)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:no_complexspectralpreserve"));
    VectorDC<float>* phase = mEnvPhase ? &envPhase : nullptr;
    if (mEnvMethod == 260) {
        if (!mLpcScratch)
            mLpcScratch = std::make_shared<LpcEnvelopeScratch>();
        lpcEnvelope(env, phase, mEnvOrder(frame->mTime, frame->mRtParams), mFftSize, *mLpcScratch);
        return;
    }
    if (!mTrueEnv) {
        mTrueEnv = std::make_shared<TrueEnvData<float>>();
        configureTrueEnvelope(*mTrueEnv, mParams->envMode, mEnvPhase);
    }
    connectTrueEnvelope(*mTrueEnv, mSampleRate);
    if (!mPlanCache)
        mPlanCache = lf_create_cache();
    TrueEnvelopeOrder const settings{mTrueEnvOrder, false, false, mAutoOrder, mAutoOrderScale};
    // The order (and with it the automatic-order error) only matters for a
    // frame the estimator sees.
    bool const empty = frame->mSilent || !(grelm::basic_ops::max_elem(env) > cEnvMin);
    int const order = empty ? mTrueEnvOrder : trueEnvelopeOrder(settings, 0.0, mSampleRate, mFftSize, frame->mF0);
    trueEnvelopeFrame(*mTrueEnv, mPlanCache, env, phase, mEnvWork, empty, mFftSize, frame->mWindowLen, frame->mVuf,
                      mSampleRate, order, mTrueEnvDiff);
}
