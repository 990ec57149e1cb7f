/*
 * Runs the analysis side of the peak processing one frame at a time. setParams must come before
 * setup, because setup binds the track's estimators with the estimator settings. Each frame is
 * first opened with the two phase memories, which carry across frames. With -syntr only the peak
 * parameters are extracted; otherwise inSpectrum chooses between shifting the peaks in the
 * spectrum and remixing them in time, and the envelope stage, when there is one, is applied either
 * way.
 */
#include "analysis/AnalysisPeakStage.h"

#include "analysis/EnvelopeStage.h"
#include "analysis/PeakEstimators.h"
#include "analysis/PeakSLInfo2.h"
#include "analysis/VoicedRemix.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"

namespace {

// Tolerance that lets a mean dilation of exactly 1, or one rounded just above it, count toward the
// spectrum.
constexpr float kEps = 1.1920929e-7f;

// A view of the transient bins, valid while they are not resized.
PeakProcessor::Flags flagsOf(AnaFrame const* frame)
{
    return {frame->mTransBins.data(), frame->mTransBins.size()};
}

} // namespace

void AnalysisPeakStage::setParams(ParametresAnalyseur const& p)
{
    mParams.transMode = p.transpositionMode;
    mParams.synthesisTransposes = p.synTransposition;
    mParams.estimatorSlopes = p.vuPeakSlopes;
    mParams.estimatorMaxSlope = p.vuPeakMaxSlope;
    mParams.estimatorOversampling = p.vuPeakPowerOfTwo;
    mParams.remixUsesResidual = p.vuRemixResidual;
}

void AnalysisPeakStage::readRemix(std::string const& text, grelm::Container::GrelmVectorDC<double>& slots,
                                  int channel)
{
    readVoicedRemix(text, slots, channel, mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic);
}

void AnalysisPeakStage::printRemix() const
{
    printVoicedRemix(mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mParams.remixUsesResidual,
                     mParams.estimatorSlopes, mParams.estimatorMaxSlope);
}

void AnalysisPeakStage::setup(Globals* globals, int track, int fftSize, double sampleRate, PeakProcessor* peaks,
                              qvx_internal::EnvelopeStage* envelopes, Needs const& needs)
{
    mGlobals = globals;
    mTrack = track;
    mFftSize = fftSize;
    mSampleRate = sampleRate;
    mPeaks = peaks;
    mEnvelopes = envelopes;
    mNeeds = needs;
    // One slot per bin from DC to Nyquist: an FFT of 1024 gives 513.
    mPhaseMemory.reserve(fftSize / 2 + 1);
    mPhaseChangeMemory.reserve(fftSize / 2 + 1);
    // The track's peak estimators are built once, by the first channel to connect.
    if (needs.estimators)
        bindPeakEstimators(*globals, track, fftSize, mParams.estimatorSlopes, mParams.estimatorMaxSlope,
                           mParams.estimatorOversampling, "Fft");
}

void AnalysisPeakStage::process(AnaFrame* frame, AnaFrame const* reference)
{
    PeakProcessor::openFrame(frame, "Fft::afpProcessPeaks", mPhaseMemory, mPhaseChangeMemory);
    if (mParams.synthesisTransposes) {
        extractPeaks(frame);
        return;
    }
    if (inSpectrum(frame))
        processFrequencyDomain(frame, reference);
    else
        processTimeDomain(frame, reference);
}

bool AnalysisPeakStage::inSpectrum(AnaFrame const* frame) const
{
    // Track 1 is always remixed in time. Mode 1 shifts in the spectrum only when the mean dilation
    // is at most about 1, so 0.8 shifts and 1.25 is done in time. Any mode other than 1 or 2 is
    // done in time.
    if (mTrack == 1)
        return false;
    if (mParams.transMode == 2)
        return true;
    if (mParams.transMode == 1)
        return static_cast<float>(Module_Canal::getMeanDilate(*frame, frame->mSampleRate)) < 1.0f + kEps;
    return false;
}

PeakProcessor::Remix AnalysisPeakStage::remix() const
{
    return {mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mParams.remixUsesResidual};
}

void AnalysisPeakStage::processTimeDomain(AnaFrame* frame, AnaFrame const* reference)
{
    // The phase-change memory is handed on only when the mode chooses per frame.
    mPeaks->remixFrame(frame, mTrack, mFftSize, mSampleRate, remix(), mPhaseMemory,
                       mParams.transMode == 1 ? &mPhaseChangeMemory : nullptr, "afpProcessPeaks");
    // Here the envelope comes before the frame is ended; in the spectrum path it comes after.
    if (mEnvelopes != nullptr)
        mEnvelopes->applyEnv(frame, reference);
    // A frame without a transposition curve (one made by hand) keeps the factor.
    mPeaks->endRemixedFrame(frame);
}

void AnalysisPeakStage::processFrequencyDomain(AnaFrame* frame, AnaFrame const* reference)
{
    // The shift factor is the inverse dilation: a dilation of 0.8 shifts by 1.25.
    float const f = 1.0f / static_cast<float>(Module_Canal::getMeanDilate(*frame, frame->mSampleRate));
    mPeaks->shiftFrame(frame, peakEstimator(frame), mFftSize, f, remix(), mPhaseMemory, mPhaseChangeMemory,
                       mGlobals->vectorPaths[0], "afpProcessPeaks");
    mPeaks->endShiftedFrame(f);
    if (mEnvelopes != nullptr)
        mEnvelopes->applyEnv(frame, reference);
}

void AnalysisPeakStage::extractPeaks(AnaFrame* frame)
{
    // Silent frames, and runs that need no peak parameters, keep the frame as openFrame left it.
    if (frame->mSilent || !mNeeds.peakParameters)
        return;
    centreSpectrum(frame);
    mPeaks->extractSinusoidalParameters(frame, peakEstimator(frame), flagsOf(frame));
}

void AnalysisPeakStage::centreSpectrum(AnaFrame* frame)
{
    PeakProcessor::centreSpectrum(frame, mFftSize, "afpProcessPeaks");
}

PeakSLInfo2<float> const* AnalysisPeakStage::peakEstimator(AnaFrame const* frame) const
{
    // A missing estimator for this window length is fatal, not a skipped frame.
    int const index = mGlobals->getWindowIndex(mTrack, frame->mWindowLen);
    PeakSLInfo2<float> const* est = mGlobals->peakInfos[mTrack][index].get();
    if (est == nullptr)
        throw qvx_2_99_94::InternalError("Fft::afpProcessPeaks:: no peak estimator for the window\n", -1);
    return est;
}
