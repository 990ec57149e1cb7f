/*
 * Holds one frame-envelope estimator per analysis and sends each frame to the LPC or true-envelope
 * routine that the settings' method selects. The true-envelope state is made lazily from the mode
 * word on first use. The LPC scratch is made on the first prepare of an LPC method. The FFT plan
 * cache is made by prepare and freed in the destructor. prepare reserves the buffers for the FFT
 * size, and calc calls prepare itself when the chosen estimator does not exist yet. print reports
 * the true-envelope options and leaves the estimator initialised at the fixed order.
 */
#include "envelope/FftEnvelope.h"

#include <memory>

#include "analysis/AnaFrame.h"
#include "analysis/EnvelopeEstimation.h"
#include "envelope/FrameEnvelope.h"
#include "envelope/TEnv.h"
#include "grelm/LangMessages.h"
#include "grelm/SpectralUtilities.h"
#include "grelm/basic_ops.h"

using grelm::Container::GrelmVectorDC;
using grelm::sig_proc::TrueEnvData;

// Only stores the mode; nothing is allocated until prepare, calc or print needs it.
FftEnvelope::FftEnvelope(int trueEnvelopeMode) : mTrueEnvelopeMode(trueEnvelopeMode) {}

FftEnvelope::~FftEnvelope()
{
    // The cache exists only once prepare has run, so an object that was never prepared frees
    // nothing here.
    if (mPlanCache)
        lf_free_cache(mPlanCache);
}

TrueEnvData<float>& FftEnvelope::trueEnvelope(EnvelopeEstimation const& settings)
{
    // The estimator is configured only once, so later changes to the mode word or to
    // settings.phase do not reach an existing estimator.
    if (!mTrueEnv) {
        mTrueEnv = std::make_unique<TrueEnvData<float>>();
        grelm::sig_proc::configureTrueEnvelope(*mTrueEnv, mTrueEnvelopeMode, settings.phase);
    }
    return *mTrueEnv;
}

void FftEnvelope::prepare(EnvelopeEstimation const& settings)
{
    using namespace grelm::sig_proc;
    // One plan cache serves every true-envelope frame; repeated prepare calls keep the existing
    // one.
    if (!mPlanCache)
        mPlanCache = lf_create_cache();
    // Room for fftSize + 2 values, so the estimator's output does not grow the buffer during a
    // frame.
    mWork.reserve(settings.fftSize + 2);
    // An LPC method needs only its scratch; on this path the true-envelope estimator is neither
    // made nor sized.
    if (settings.method == EnvelopeEstimation::kLpc) {
        if (!mLpcScratch)
            mLpcScratch = std::make_unique<LpcEnvelopeScratch>();
        prepareLpcEnvelope(*mLpcScratch, settings.fftSize);
        return;
    }
    trueEnvelope(settings).prepare(settings.fftSize);
}

void FftEnvelope::calc(EnvelopeEstimation const& settings, AnaFrame* frame, GrelmVectorDC<float>& env,
                       GrelmVectorDC<float>& envPhase)
{
    using namespace grelm::sig_proc;
    // Complex-spectrum preservation is rejected before any work is done.
    if (settings.complexSpectrum)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:no_complexspectralpreserve"));
    // A null phase pointer tells both estimators to skip the phase output, so envPhase is left
    // untouched when the settings ask for no phase.
    GrelmVectorDC<float>* phase = settings.phase ? &envPhase : nullptr;
    // Only the estimator of the current method is checked, so a caller that skipped prepare has
    // its first such frame allocate.
    if (settings.method == EnvelopeEstimation::kLpc ? !mLpcScratch : !mTrueEnv)
        prepare(settings);
    if (settings.method == EnvelopeEstimation::kLpc) {
        lpcEnvelope(env, phase, (*settings.lpcOrder)(frame->mTime, frame->mRtParams), settings.fftSize, *mLpcScratch);
        return;
    }
    // The warping break is derived again from the sample rate on every frame; connectTrueEnvelope
    // returns early when it is unchanged.
    connectTrueEnvelope(*mTrueEnv, settings.sampleRate);
    TrueEnvelopeOrder const orders{settings.trueEnvOrder, settings.trueEnvOrderParam->mValid, settings.orderIsMaxF0,
                                   settings.autoOrder, settings.autoOrderScale};
    // The order (and with it the automatic-order error) only matters for a
    // frame the estimator sees.
    bool const empty = frame->mSilent || !(grelm::basic_ops::max_elem(env) > cEnvMin);
    // Without a valid order parameter the value is 0, and trueEnvelopeOrder ignores it because
    // hasParameter is then false.
    double const parameter =
        settings.trueEnvOrderParam->mValid ? (*settings.trueEnvOrderParam)(frame->mTime, frame->mRtParams) : 0.0;
    // An empty frame keeps the fixed order unchecked; trueEnvelopeFrame returns -1 for it without
    // using the order.
    int const order = empty ? settings.trueEnvOrder
                            : trueEnvelopeOrder(orders, parameter, settings.sampleRate, settings.fftSize, frame->mF0);
    // m is the working order, or -1 when the flat floor envelope was written.
    int const m = trueEnvelopeFrame(*mTrueEnv, mPlanCache, env, phase, mWork, empty, settings.fftSize,
                                    frame->mWindowLen, frame->mVuf, settings.sampleRate, order, settings.trueEnvDiff);
    // An analysis that outputs envelopes also gives out their cepstrum.
    if (m >= 0 && settings.analysisOnly) {
        // Only frames the estimator ran on (m >= 0) carry a cepstrum; flat frames leave the
        // frame's info fields as they were.
        frame->mInfoValues = mTrueEnv->mCepstrum;
        frame->mInfoKind = TEnv::kCepstrumKind;
    }
}

// Points into the estimator, so its contents change with each calc.
GrelmVectorDC<float> const* FftEnvelope::cepstrum() const { return mTrueEnv ? &mTrueEnv->mCepstrum : nullptr; }

void FftEnvelope::print(EnvelopeEstimation const& settings)
{
    using namespace grelm::sig_proc;
    using E = TrueEnvData<float>;
    // Creates the estimator if needed, so printing before prepare configures it from the current
    // mode.
    E& e = trueEnvelope(settings);
    auto onOff = [](bool on) { return LookupMessage(on ? "general:on" : "general:off"); };
    // The names follow the lifter types that configureTrueEnvelope sets: 16 for the Nuttall
    // lifter, 3 for Hamming, and anything else is reported as rectangular.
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
    // Phase keeping is reported as on only when the flag is set and the settings also ask for
    // phase.
    ComplexParamMess(LookupMessage("analyse-fft:tenv_keepphas"), onOff((e.mFlags & E::kKeepPhase) && settings.phase));
    ComplexParamMess(LookupMessage("analyse-trueenv:diff"), static_cast<double>(settings.trueEnvDiff));
    ParameterHandler<false> const& h = *settings.trueEnvOrderParam;
    // The order counts as varying when its parameter is bound to a run slot or has more than one
    // time.
    bool const varying = h.mValid && (h.mSlot >= 0 || h.mTimes.size() > 1);
    if (settings.autoOrder) {
        if (varying)
            ComplexParamMess(LookupMessage("analyse-fft:tenvorderautovar"), h.mText.c_str());
        else
            ComplexParamMess(LookupMessage("analyse-fft:tenvorderauto"), settings.trueEnvOrder);
        ComplexParamMess(LookupMessage("analyse-fft:tenvorderautoscal"), static_cast<double>(settings.autoOrderScale));
    } else if (varying) {
        ComplexParamMess(LookupMessage("analyse-fft:tenvordervar"), h.mText.c_str());
    } else {
        ComplexParamMess(LookupMessage("analyse-fft:tenvorder"), settings.trueEnvOrder);
    }
    // Printing also changes the estimator: it is sized here for the fixed order and the FFT size,
    // and the FFT size it reports comes from that.
    connectTrueEnvelope(e, settings.sampleRate);
    e.init(settings.trueEnvOrder, settings.fftSize);
    ComplexParamMess(LookupMessage("analyse-fft:trueenvfft"), e.mFftSize);
}
