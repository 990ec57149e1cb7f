// The voiced/unvoiced stage of the analysis: its estimator (VufEstimator)
// finalises each frame's cut-off once the queue reaches far enough ahead.

#include "analysis/Fft.h"
#include "framework/Globals.h"

namespace {

constexpr double kNoTime = -4611686018427387904.0;

} // namespace

float Fft::lobeBins(AnaFrame const* frame) const
{
    return static_cast<float>(globals()->minWindowSize[track()]) * mMainLobeWidth /
           static_cast<float>(frame->mWindowLen);
}

float Fft::getVufFromSinuoids2(AnaFrame* frame, int firstBin, double& state)
{
    return mVufEstimator.frameCutoff(frame, firstBin, lobeBins(frame), state);
}

Fft::Position Fft::afpFinalizeVUF()
{
    Position& pos = mPos[kVuf];
    Position const previous = mPos[kPhaseCopy];
    if (!(mVufOn || vufNeeded() || envDoClassSinusoids(mEnvProc.get()))) {
        pos = previous;
        return pos;
    }

    // How far ahead the queue reaches.
    double limit = kNoTime;
    bool endSeen = false;
    for (Position p = pos; p != previous && p != mFrames.end(); ++p) {
        limit = (*p)->mTime;
        if ((*p)->mEndOfData) {
            endSeen = true;
            break;
        }
    }
    // Transient detection finishes the end-of-data frame last, so the stages
    // after it stop in front of that frame: no later frame will come.
    if (previous != mFrames.end() && (*previous)->mEndOfData)
        endSeen = true;

    for (; pos != previous && pos != mFrames.end(); ++pos) {
        AnaFrame* frame = *pos;
        if (frame->mEndOfData) {
            pos = previous;
            return pos;
        }
        if (!endSeen && limit < frame->mTime + mVufEstimator.span(frame))
            return pos;
        mVufEstimator.finalize(mFrames, pos);
    }
    return pos;
}
