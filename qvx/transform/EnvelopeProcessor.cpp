// The envelope processor's construction from the analysis parameters, its
// sizing, and what the analysis asks of it.

#include "transform/EnvelopeProcessor.h"

#include <algorithm>
#include <cmath>

#include "analysis/RunSlots.h"
#include "fft/EnvScalingBase.h"
#include "framework/FrameHeaderExt.h"
#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace qvx_internal {

namespace {

// The text must be set before the handler initialises from it, against the channel's slots with
// slotDefault as the fallback.
template <bool Z>
void initHandler(ParameterHandler<Z>& h, std::string const& text, grelm::Container::GrelmVectorDC<double>& slots,
                 int channel, float slotDefault)
{
    h.mText = text;
    h.init_nosc_from_local(slots, channel, slotDefault);
}

std::unique_ptr<EnvelopeStage> create(Globals* globals, int channel, int analysisIndex)
{
    return std::make_unique<EnvelopeProcessor>(globals, channel, analysisIndex);
}

} // namespace

// After this call, each processor the analyses create is an EnvelopeProcessor.
void EnvelopeProcessor::install() { setEnvelopeStageFactory(&create); }

EnvelopeProcessor::EnvelopeProcessor(Globals* globals, int channel, int analysisIndex)
    : mGlobals(globals), mChannel(channel), mAnalysisIndex(analysisIndex), mWarpParams(globals, analysisIndex),
      mDynScaleParams(globals, analysisIndex), mEnvScaling(&globals->equalLoudness), mRdEstimator(1024)
{
}

// Every handler registers with the local copy of the run slots. That is why publishSlots must come
// after the last initHandler, and mEstimRd must come after the glottal handlers set mValid.
void EnvelopeProcessor::setParams(ParametresAnalyseur const& params, bool shapeInvariance)
{
    Globals& g = *mGlobals;
    int const channel = mChannel;
    mShapeInvariance = shapeInvariance;
    mCepSmoothing = params.envScaleDlParam;
    mEstimator.setMode(params.envMode);
    auto slots = runSlots(g);
    // 3.
    mVuReAmount = params.trVure;
    mEnvTransInHz = params.envTrInHz;
    mEnvTrans = params.envTr;
    mTransMode = params.transpositionMode;
    mFreqLimit = params.transpositionFilter;
    mTrueEnv = params.trueEnvelope;
    mWithPhase = params.envelopeOn;
    mUseBarkBands = params.envPl;
    mGlottScale = params.glottisFlag;
    // 4. Dynamic scaling needs its file or slot.
    if (params.envScaleMode == 3) {
        // An empty text gives null, so fct_init returns false, inUse stays false and the error
        // below is thrown.
        mDynScaleParams.fct_init(params.envScale.empty() ? nullptr : params.envScale.c_str(), true);
        if (!mDynScaleParams.inUse())
            throw qvx_2_99_94::ParameterFileError(params.envScale, "", -1);
    } else {
        initHandler(mEnvScale, params.envScale, slots, channel, 1.0f);
    }
    // 5.
    initHandler(mEnvLevelScale, params.envScaleSource, slots, channel, 1.0f);
    // 6. The first processor of the run decides the level mode.
    g.loudnessModeRecorded.ensure(
        [&] { g.equalLoudness.mMeanMode = static_cast<MeanEnv_Mode_E>(params.envScaleMode); });
    // 7. and 8.
    mEstimGci = params.gciDetection;
    // GCI estimation is refused unless both the true envelope and its phase are on.
    if (mEstimGci && (!mWithPhase || !mTrueEnv))
        throw qvx_2_99_94::ParameterError("qvx::EnvelopeProcessor::initParams\n",
                                          "true envelope with phase needed for gci estimation", -1);
    mPeakReplace = params.vuRepGiven;
    if ((mPeakReplace || !params.envGl1.empty()) && !mTrueEnv) {
        CreateMessageString(mMessage, LookupMessage("analyse-fft:trueenvneeded"));
        throw qvx_2_99_94::ParameterError("qvx::EnvelopeProcessor::initParams\n", mMessage, -1);
    }
    // 9. and 10.
    initHandler(mGlottRd, params.glottisRange1, slots, channel, 1.0f);
    initHandler(mGlottOpenCoef, params.envGl1, slots, channel, 0.65f);
    // Peak replacement with neither Rd nor open coefficient given still gets an Rd handler, with
    // default 1.0.
    if (mPeakReplace && !mGlottOpenCoef.mValid && !mGlottRd.mValid)
        mGlottRd.init_from_local(slots, channel, 1.0f);
    // 11.
    initHandler(mGlottRdTrans, params.glottisRange2, slots, channel, -1.0f);
    initHandler(mGlottOpenCoefTrans, params.envGlNew1, slots, channel, 0.65f);
    initHandler(mGlottAm, params.envGl2, slots, channel, 0.7452f);
    initHandler(mGlottAmTrans, params.envGlNew2, slots, channel, 0.7452f);
    initHandler(mGlottTa, params.envGl3, slots, channel, 0.038f);
    initHandler(mGlottTaTrans, params.envGlNew3, slots, channel, 0.038f);
    publishSlots(g, slots);
    // 12. and 13.
    mEstimRd = (mGlottOpenCoef.mValid || mGlottRd.mValid) && mTrueEnv;
    if (mEstimRd)
        mRdEstimator.initParams(params.envRdPar);
    // 14. Every processor decides afresh unless the option was given.
    Parametres& run = g.parametres;
    mRandomAboveVuf = run.rndVufKeGiven ? run.rndVufKe : !mEstimRd;
    if (!run.rndVufKeGiven)
        run.rndVufKe = mRandomAboveVuf;
    // 15. and 16.
    mGlottTransform =
        mGlottOpenCoefTrans.mValid || mGlottRdTrans.mValid || mGlottAmTrans.mValid || mGlottTaTrans.mValid;
    // Without a warp text, mWarpParams is never initialised and inUse stays false.
    if (!params.envWarp.empty())
        mWarpParams.fct_init(params.envWarp.c_str(), true);
}

EnvelopeProcessor::~EnvelopeProcessor() = default;

void EnvelopeProcessor::setup(Setup const& setup)
{
    mSetup = setup;
    int const N = setup.fftSize;
    double const sr = setup.sampleRate;
    // Example: N = 2048 gives 1025 bins from 0 to Nyquist.
    int const half = N / 2 + 1;
    // 1. and 2.
    mFftSize = N;
    mSampleRate = sr;
    mSamplePeriod = 1.0 / sr;
    // Example: 44100 / 2048 gives a bin width of about 21.5 Hz.
    mBinWidthHz = static_cast<float>(sr / N);
    mWorkAmp.reserve(N);
    mWorkPhaLim.reserve(half);
    mWorkSpec.reserve(half);
    mvEnvAmpTransformed.values.reserve(half);
    mvEnvPhaTransformed.values.reserve(half);
    // 3. Up to 8 kHz or Nyquist.
    if (mUseBarkBands)
        mBarkBands.init(static_cast<int>(N * std::min(0.5, 8000.0 / sr)), mBinWidthHz);
    // 4. The first processor sized decides the weights' FFT size.
    Globals& g = *mGlobals;
    g.loudnessWeightsBuilt.ensure([&] {
        g.equalLoudness.setWeights(half, mBinWidthHz, 50.0f, true);
        g.equalLoudness.mNumBins = half;
    });
    // 5.
    mRdEstimator.setSize(N);
    mGciEstimator.reserve(N);
    // 6. A differentiator normalised to 1 at bin 1, without the zero at DC.
    FloatVectorDC radiation;
    radiation.resize(half);
    radiation.setColumn(false);
    for (int k = 0; k < half; ++k)
        radiation[k] = static_cast<float>(std::max(k, 1));
    mRadiationAmp.addComponent(radiation, 4);
    // 7. and 8.
    mRadiationAmpLog.addComponent(grelm::Expression::log(mRadiationAmp.values), 4);
    mRadiationAmpLog.mIsLog = true;
    // π/2 is a differentiator's phase lead.
    mRadiationPha = 1.5707964f;
    // 9.
    if (mDynScaleParams.inUse()) {
        // This uses the sizes set just above. It must run after the sample rate and N are known.
        mDynScaleParams.mCurrent.init_cep_smoothing(mCepSmoothing, sr, N);
        mDynScaleParams.mCurrent.mGlobals = mGlobals;
    }
    // The application's scratch, so that frames allocate nothing.
    mEnvPhaseState.reserve(half);
    mWarpedWeights.reserve(half);
    mWeightedAmp.reserve(half);
    mWorkPha.reserve(N);
    // A real-time warp takes its points from the frames, which carry up to this many.
    if (mWarpParams.mSlot >= 0)
        mWarpParams.mCurrent.reserve(FrameHeaderExt::kWarpPoints);
    // 10. The frame envelope's estimator, with its plans and buffers.
    if (setup.estimates)
        mEstimator.prepare(setup.estimation);
}

void EnvelopeProcessor::calcEnvelope(AnaFrame* frame, FloatVectorDC& env, FloatVectorDC& envPhase)
{
    mEstimator.calc(mSetup.estimation, frame, env, envPhase);
}

EnvelopeProcessor::FloatVectorDC const* EnvelopeProcessor::trueEnvelopeCepstrum() const
{
    return mEstimator.cepstrum();
}

bool EnvelopeProcessor::transformsWithoutTransposition() const
{
    // Any of scaling, dynamic scaling, glottal transformation or warping counts.
    return mEnvScale.mValid || mDynScaleParams.inUse() || mGlottTransform || mWarpParams.inUse();
}

void EnvelopeProcessor::reset()
{
    // An empty phase state makes the next applyEnv start it again from zero, with no frequency
    // limit.
    mEnvPhaseState.clear();
    mRdEstimator.mLastRd = -1.0;
}

} // namespace qvx_internal
