// The analysis-side peak stage: per finished frame, the transient remix and
// then either the remix in place (time-domain or no transposition) or the
// transposition by shifting peaks, with the frame's polar form rebuilt; on
// the synthesis side's behalf, only the peak parameters.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "analysis/PeakSLInfo2.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/QVXError.h"

namespace {

constexpr float kEps = 1.1920929e-7f;

PeakProcessor::Flags flagsOf(AnaFrame const* frame)
{
    return {frame->mTransBins.data(), frame->mTransBins.size()};
}

} // namespace

void Fft::centreSpectrum(AnaFrame* frame) { PeakProcessor::centreSpectrum(frame, mFftSize, "afpProcessPeaks"); }

PeakSLInfo2<float> const* Fft::peakEstimator(AnaFrame const* frame)
{
    Globals& g = *globals();
    int const index = g.getWindowIndex(track(), frame->mWindowLen);
    PeakSLInfo2<float> const* est = g.peakInfos[track()][index].get();
    if (est == nullptr)
        throw qvx_2_99_94::InternalError("Fft::afpProcessPeaks:: no peak estimator for the window\n", -1);
    return est;
}

Fft::Position Fft::afpProcessPeaks()
{
    Position p = mPos[kPeaks];
    for (; p != mFrames.end() && p != mPos[kModify] && p != mPos[kPhase]; mPos[kPeaks] = ++p) {
        AnaFrame* frame = *p;
        // An analysis that outputs envelopes leaves them as they are.
        if (mOwner->mAnalysisOnly || frame->mEndOfData)
            continue;
        PeakProcessor::openFrame(frame, "Fft::afpProcessPeaks", mPhaseMem, mPhaseChangeMem);
        if (mSynTransposition) {
            extractPeaks(frame);
            continue;
        }
        bool frequencyDomain = false;
        if (track() != 1) {
            if (mTranspositionMode == 2)
                frequencyDomain = true;
            else if (mTranspositionMode == 1)
                frequencyDomain = static_cast<float>(Module_Canal::getMeanDilate(*frame, frame->mSampleRate)) < 1.0f + kEps;
        }
        if (frequencyDomain)
            processPeaksFrequencyDomain(frame, envelopeReference(p));
        else
            processPeaksTimeDomain(frame, envelopeReference(p));
    }
    return p;
}

AnaFrame const* Fft::envelopeReference(Position p)
{
    AnaFrame const* frame = *p;
    if (frame->mEnv.values.empty() || !frame->mEnvUsePrevFrame || p == mFrames.begin())
        return nullptr;
    return *std::prev(p);
}

void Fft::processPeaksTimeDomain(AnaFrame* frame, AnaFrame const* reference)
{
    PeakProcessor::Remix const remix{mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mUseResidual};
    mPeakProc->remixFrame(frame, track(), mFftSize, mSampleRate, remix, mPhaseMem,
                          mTranspositionMode == 1 ? &mPhaseChangeMem : nullptr, "afpProcessPeaks");
    if (mEnvProc != nullptr)
        mEnvProc->applyEnv(frame, reference);
    // A frame without a transposition curve (one made by hand) keeps the factor.
    mPeakProc->endRemixedFrame(frame);
}

void Fft::processPeaksFrequencyDomain(AnaFrame* frame, AnaFrame const* reference)
{
    float const f = 1.0f / static_cast<float>(Module_Canal::getMeanDilate(*frame, frame->mSampleRate));
    PeakProcessor::Remix const remix{mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mUseResidual};
    mPeakProc->shiftFrame(frame, peakEstimator(frame), mFftSize, f, remix, mPhaseMem,
                          mPhaseChangeMem, globals()->vectorPaths[0], "afpProcessPeaks");
    mPeakProc->endShiftedFrame(f);
    if (mEnvProc != nullptr)
        mEnvProc->applyEnv(frame, reference);
}

void Fft::extractPeaks(AnaFrame* frame)
{
    if (frame->mSilent)
        return;
    bool const further = mPeakModelRequest || mVufOn || mShapeInvariance;
    if (!(mSinMix.mValid || mTranspositionMode != 0 || envNeedSinPeakModels(mEnvProc.get()) || further ||
          envDoClassSinusoids(mEnvProc.get())))
        return;
    centreSpectrum(frame);
    mPeakProc->extractSinusoidalParameters(frame, peakEstimator(frame), flagsOf(frame));
}

char const* version_analyse_peakmod_fft() { return "analyse-peakmod-fft 1.2"; }
char const* version_peakmod_sinas() { return "peakmod-sinas 1.1"; }
