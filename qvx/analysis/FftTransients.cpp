// The transient stages of the frame queue: peak classification of each new
// frame, and detection of each frame once its look-ahead has been
// classified; the detector does the work on the frames handed to it.

#include <iterator>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"

void Fft::afpClassifyTransPeaks()
{
    if (!mDetectTransients) {
        mPos[kTransPeaks] = mFrames.end();
        return;
    }
    if (mOwner->mFirstRun && !mFrames.empty()) {
        AnaFrame* newest = mFrames.back();
        newest->mTransBinsC.resize(mFftSize / 2 + 1, false);
        newest->resetState();
    }
    while (mPos[kTransPeaks] != mFrames.end()) {
        AnaFrame* f = *mPos[kTransPeaks];
        ++mPos[kTransPeaks];
        mTransient.classifyPeaks(f);
    }
}

Fft::Position Fft::afpTransdetect(bool sync)
{
    Position& pos = mPos[kDetect];
    Position const classified = mPos[kTransPeaks];
    if (!mDetectTransients) {
        pos = classified;
        mPos[kTransient] = classified;
        return classified;
    }
    if (!mFrames.empty() && classified != mFrames.begin()) {
        AnaFrame const* last = *std::prev(classified);
        while (pos != classified && pos != mFrames.end()) {
            AnaFrame* F = *pos;
            if (!F->mEndOfData) {
                Position const next = std::next(pos);
                AnaFrame* N = next == classified || next == mFrames.end() ? nullptr : *next;
                AnaFrame* P = pos == mFrames.begin() ? nullptr : *std::prev(pos);
                if (!mTransient.detect(F, P, N, last, sync))
                    break;
            }
            ++pos;
            if (sync)
                break;
        }
    }
    mPos[kTransient] = pos == mFrames.begin() ? pos : std::prev(pos);
    return mPos[kTransient];
}
