// The phase-locking stage of the analysis: its PhaseLocking locks the lobes
// of each frame that transient handling has passed.

#include "analysis/Fft.h"

// The unnamed float is ignored; only the frame and the deviations reach the locking.
void Fft::phase_sync_no_transients(AnaFrame* frame, float, Vector<float> const& dev)
{
    mPhaseLocking.lockWithoutTransients(frame, dev);
}

// p1, p2 and p3 become the amplitude factor, relaxation and relaxation target; the last float is
// ignored, and the other facts keep their defaults.
void Fft::phase_sync_with_transients(AnaFrame* frame, bool keepTransientRegions, float p1, float p2, float p3,
                                     float, Vector<float> const& dev)
{
    PhaseLocking::FrameFacts facts;
    facts.ampFactor = p1;
    facts.relaxation = p2;
    facts.relaxationTarget = p3;
    mPhaseLocking.lockWithTransients(frame, keepTransientRegions, facts, dev);
}

void Fft::completeMinMaxPos(AnaFrame* frame) { mPhaseLocking.completeMinMaxPos(frame); }

// A frame counts as transient when state 1 or 3 is set, and as complete when state 2 is set.
// Without a valid relaxation handler, relaxation is -1 and its target 0.
PhaseLocking::FrameFacts Fft::lockingFacts(AnaFrame const* frame) const
{
    double const t = frame->mTime;
    PhaseLocking::FrameFacts facts;
    facts.transient = frame->mTransState[1] || frame->mTransState[3];
    facts.complete = frame->mTransState[2];
    facts.ampFactor = mPeakProc->transientAmpFactor()(t, frame->mRtParams);
    bool const relax = mPeakProc->relaxation().mValid;
    facts.relaxation = relax ? mPeakProc->relaxation()(t, frame->mRtParams) : -1.0f;
    facts.relaxationTarget = relax ? mPeakProc->relaxationTarget()(t, frame->mRtParams) : 0.0f;
    return facts;
}

Fft::Position Fft::afpPhaseSync()
{
    // Data that is not of the eLINAMPFREQPS representation is not locked: the phase position jumps
    // straight to the move position.
    if ((mCode & eMULTI_REP) != eLINAMPFREQPS) {
        mPos[kPhase] = mPos[kMove];
        return mPos[kPhase];
    }
    // Locking never overtakes the move position; silent and end-of-data frames are passed without
    // being locked.
    for (; mPos[kPhase] != mPos[kMove] && mPos[kPhase] != mFrames.end(); ++mPos[kPhase]) {
        AnaFrame* frame = *mPos[kPhase];
        if (frame->mSilent || frame->mEndOfData)
            continue;
        mPhaseLocking.process(frame, lockingFacts(frame));
    }
    return mPos[kPhase];
}
