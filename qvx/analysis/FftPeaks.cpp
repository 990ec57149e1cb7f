// The peak stage of the analysis: its AnalysisPeakStage takes each frame
// that the envelope stage has finished.

#include <iterator>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"

// Estimators are needed for a requested peak model, for a remix that uses the residual, for any
// transposition mode, or when the envelope processor replaces peaks. Each of these conditions also
// sets peakParameters, which additionally covers mixing, voiced/unvoiced work, shape invariance
// and Rd estimation. So estimators never come without peak parameters.
AnalysisPeakStage::Needs Fft::peakNeeds() const
{
    bool const mixing = mPeakStage.mixing();
    // The residual counts only while the peak stage mixes.
    bool const residual = mixing && mPeakStage.params().remixUsesResidual;
    bool const further = mPeakModelRequest || mVufOn || mShapeInvariance;
    AnalysisPeakStage::Needs needs;
    needs.estimators =
        mPeakModelRequest || residual || mTranspositionMode != 0 || envNeedSinPeakModels(mEnvProc.get());
    needs.peakParameters = mixing || mTranspositionMode != 0 || envNeedSinPeakModels(mEnvProc.get()) || further ||
                           envDoClassSinusoids(mEnvProc.get());
    return needs;
}

Fft::Position Fft::afpProcessPeaks()
{
    Position p = mPos[kPeaks];
    // The walk stops at the modification and phase positions, so peaks are never taken before a
    // frame's envelope is modified or its phases locked. mPos[kPeaks] is stored at each step, so
    // frames that are skipped are still passed.
    for (; p != mFrames.end() && p != mPos[kModify] && p != mPos[kPhase]; mPos[kPeaks] = ++p) {
        AnaFrame* frame = *p;
        // An analysis that outputs envelopes leaves them as they are.
        if (mOwner->mAnalysisOnly || frame->mEndOfData)
            continue;
        mPeakStage.process(frame, envelopeReference(mFrames, p));
    }
    return p;
}

// A frame is compared with the one before it only when it has envelope values, asks for the
// previous frame, and is not first in the queue; otherwise the result is null.
AnaFrame const* Fft::envelopeReference(FrameQueue const& frames, FrameQueue::const_iterator p)
{
    AnaFrame const* frame = *p;
    if (frame->mEnv.values.empty() || !frame->mEnvUsePrevFrame || p == frames.begin())
        return nullptr;
    return *std::prev(p);
}

char const* version_analyse_peakmod_fft() { return "analyse-peakmod-fft 1.2"; }
char const* version_peakmod_sinas() { return "peakmod-sinas 1.1"; }
