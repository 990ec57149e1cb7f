/*
 * Runs the synthesis-side peak transformation on one channel's analysis frames. createProcessors
 * must come first: process() uses both processors without a check, while setup() and reset() allow
 * them to be absent. setup() stores the FFT size and rate that the per-frame paths read. process()
 * sends each frame through either shiftPeaks or remixPeaks, and both end with the envelope
 * applied. The phase memories go to the peak processor on every frame, and only reset() clears
 * them.
 */
#include "synthesis/SynthPeakStage.h"

#include <cstddef>

#include "analysis/PeakEstimators.h"
#include "analysis/PeakProcessor.h"
#include "analysis/PeakSLInfo2.h"
#include "analysis/RunSlots.h"
#include "analysis/TransientCompensation.h"
#include "analysis/VoicedRemix.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/QVXError.h"
#include "transform/EnvelopeProcessor.h"

// Keeps a reference to the globals, which must outlive the stage.
SynthPeakStage::SynthPeakStage(Globals& globals, int channel) : mGlobals(globals), mChannel(channel) {}

SynthPeakStage::~SynthPeakStage() = default;

void SynthPeakStage::createProcessors(ParametresAnalyseur const& analysis, bool shapeInvariance)
{
    mEnvelopes = std::make_unique<qvx_internal::EnvelopeProcessor>(&mGlobals, mChannel, 0);
    mEnvelopes->setParams(analysis, shapeInvariance);
    mPeaks = std::make_unique<PeakProcessor>(&mGlobals, analysis, mChannel, 0);
}

void SynthPeakStage::readRemix(std::string const& text)
{
    // The run slots are fetched, filled by the remix reader along with the mix settings, and then
    // published back so the remix's changes take effect.
    auto slots = runSlots(mGlobals);
    readVoicedRemix(text, slots, mChannel, mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic);
    publishSlots(mGlobals, slots);
}

void SynthPeakStage::setup(int fftSize, double sampleRate)
{
    mFftSize = fftSize;
    mSampleRate = sampleRate;
    // The transient compensation table is built only when a peak processor exists and asks for
    // transient processing.
    if (mPeaks && mPeaks->transientProcessing())
        buildTransientCompensation(mGlobals, 0);
    if (mEnvelopes)
        mEnvelopes->setup(qvx_internal::EnvelopeStage::Setup::sized(fftSize, sampleRate));
    if (mPeaks)
        mPeaks->setSize(fftSize, sampleRate);
    // Estimators are bound only when the remix is valid and takes the residual, or when transMode
    // is non-zero; otherwise setup ends here.
    if (!((mSinMix.mValid && mParams.remixUsesResidual) || mParams.transMode != 0))
        return;
    bindPeakEstimators(mGlobals, 0, fftSize, mParams.estimatorSlopes, mParams.estimatorMaxSlope,
                       mParams.estimatorOversampling, "Module_Synthese");
}

void SynthPeakStage::reset()
{
    mPhaseMemory.clear();
    mPhaseChangeMemory.clear();
    // The first frame after a reset takes its own factor, not the last one played.
    if (mPeaks)
        mPeaks->reset();
    if (mEnvelopes)
        mEnvelopes->reset();
}

void SynthPeakStage::process(DataFrameAna* ana, bool frequencyDomain)
{
    if (ana->mEndOfData)
        return;
    mEnvelopes->prepEnvWeights(ana);
    PeakProcessor::openFrame(ana, "Module_Synthese::sfpProcessPeaks", mPhaseMemory, mPhaseChangeMemory);
    PeakProcessor::Remix const remix{mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mParams.remixUsesResidual};
    if (frequencyDomain)
        shiftPeaks(ana, remix);
    else
        remixPeaks(ana, remix);
}

void SynthPeakStage::shiftPeaks(DataFrameAna* ana, PeakProcessor::Remix const& remix)
{
    // f is the reciprocal of the frame's mean dilation, so a mean dilation of 2 gives 0.5.
    float const f = 1.0f / static_cast<float>(Module_Canal::getMeanDilate(*ana, mSampleRate));
    auto const& table = mGlobals.peakInfos[0];
    std::size_t const index = static_cast<std::size_t>(mGlobals.getWindowIndex(0, ana->mWindowLen));
    // The estimator is picked from channel 0's table by the window index of this frame's length.
    // An index past the table, or an empty entry, throws instead of shifting without one.
    PeakSLInfo2<float> const* est = index < table.size() ? table[index].get() : nullptr;
    if (est == nullptr)
        throw qvx_2_99_94::InternalError("Module_Synthese::sfpProcessPeaks:: no peak estimator for the window\n", -1);
    // Order matters: the peaks are shifted, the envelope is transformed from them, the shift is
    // closed with f, and only then is the envelope applied.
    mPeaks->shiftFrame(ana, est, mFftSize, f, remix, mPhaseMemory, mPhaseChangeMemory, mGlobals.vectorPaths[0],
                       "sfpProcessPeaks");
    mEnvelopes->transformEnvelope(ana, *mPeaks, false, false);
    mPeaks->endShiftedFrame(f);
    mEnvelopes->applyEnv(ana, nullptr);
}

// The resampler after the synthesis transposes: the peaks are only remixed.
void SynthPeakStage::remixPeaks(DataFrameAna* ana, PeakProcessor::Remix const& remix)
{
    // The phase-change memory is passed only when transMode is 1; in every other mode the remix
    // uses the phase memory alone.
    mPeaks->remixFrame(ana, 0, mFftSize, mSampleRate, remix, mPhaseMemory,
                       mParams.transMode == 1 ? &mPhaseChangeMemory : nullptr, "sfpProcessPeaks");
    mEnvelopes->transformEnvelope(ana, *mPeaks, false, false);
    mEnvelopes->applyEnv(ana, nullptr);
    // A frame without a dilation curve has no factor of its own: the previous one stays.
    mPeaks->endRemixedFrame(ana);
}

void SynthPeakStage::print() const
{
    // Nothing is printed unless the sinusoid mix was read as valid.
    if (mSinMix.mValid)
        printVoicedRemix(mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mParams.remixUsesResidual,
                         mParams.estimatorSlopes, mParams.estimatorMaxSlope);
}
