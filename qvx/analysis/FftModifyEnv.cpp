// The analysis side of the envelope modification stage: the walk over the
// frame queue that hands each frame to the envelope stage, how far it may
// go, the voiced sequences whose Rd values wait for decoding, and the
// unvoiced zones of "-keepUV", in which a frame's transposition is traded
// for time dilation. The per-frame envelope work, the envelope estimation
// with it, is the envelope stage's.

#include <algorithm>
#include <cmath>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/CodeE.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

constexpr double kNoTime = 4611686018427387904.0;

double lastBoundary(AnaFrame const* frame)
{
    auto const& t = frame->mMapTimes;
    return t.size() > 0 ? t[t.size() - 1] : frame->mTime;
}

// Whether the frames from p up to limit reach the end of the data, and the
// running time of the last of them.
void queueReach(Fft::Position p, Fft::Position limit, bool& endSeen, double& endTime)
{
    for (; p != limit; ++p) {
        endSeen = (*p)->mEndOfData;
        endTime = (*p)->mRunningTime;
        if (endSeen)
            break;
    }
}

} // namespace

// The stage never overtakes phase synchronisation or the voiced/unvoiced
// stage; until a frame has been prepared for envelope work it only moves on.
// Each frame first meets the stage at the envelope position, where its
// glottal source is estimated; the modification position follows, up to
// the first frame of a voiced sequence whose Rd values wait for decoding.
Fft::Position Fft::afpModifyEnv()
{
    Position limit = mPos[kEnvelope];
    while (limit != mFrames.end() && limit != mPos[kPhase] && limit != mPos[kVuf])
        ++limit;
    if (!mEnvWarpUsed || !mEnvProc) {
        mPos[kEnvelope] = mPos[kModify] = limit;
        return limit;
    }
    Position& envPos = mPos[kEnvelope];
    Position& modPos = mPos[kModify];
    // 3. How far the queue reaches.
    bool endSeen = false;
    double endTime = -kNoTime;
    queueReach(envPos, limit, endSeen, endTime);
    // 4. Rd and the copies, frame by frame.
    for (; envPos != limit; ++envPos) {
        using Sequence = qvx_internal::EnvelopeStage::Sequence;
        Sequence const step = mEnvProc->estimateSource(*envPos);
        if (step == Sequence::kOpens && mPendingRd == mFrames.end())
            mPendingRd = envPos;
        if (step == Sequence::kCloses)
            viterbiSmoothRd();
    }
    // 5. The envelopes, up to the first frame of an undecoded Rd sequence.
    Position returned = limit;
    while (modPos != envPos && modPos != mPendingRd) {
        AnaFrame* frame = *modPos;
        if (frame->mEndOfData) {
            ++modPos;
            continue;
        }
        bool const asks = frame->mEnv.values.size() > 0;
        // a. A frame with signal and an envelope may trade transposition for dilation.
        if (asks && !frame->mSilent && !modifyDilationAndTranspositionParameters(frame, endSeen, endTime, returned))
            break;
        mEnvProc->process(frame);
        ++modPos;
        if (!asks)
            returned = modPos;
    }
    // 6. With an envelope phase the frame before the next one stays available.
    if (mEnvProc->keepsPhase() && returned != mFrames.begin() && returned == modPos && !endSeen)
        --returned;
    return returned;
}

void Fft::viterbiSmoothRd()
{
    mEnvProc->endSequence();
    if (mPendingRd == mFrames.end())
        return;
    mEnvProc->decodeSequence(mPendingRd, mPos[kEnvelope]);
    mPendingRd = mFrames.end();
}

void Fft::calcEnvelope(AnaFrame* frame, VectorDC<float>& env, VectorDC<float>& envPhase)
{
    if (!mEnvProc)
        throw qvx_2_99_94::InternalError("internal error: Fft::calcEnvelope: no envelope processor\n", -1);
    mEnvProc->calcEnvelope(frame, env, envPhase);
}

void Fft::printTEnvInfo()
{
    if (!mEnvProc)
        throw qvx_2_99_94::InternalError("internal error: Fft::printTEnvInfo: no envelope processor\n", -1);
    mEnvProc->printTrueEnvelope(envelopeEstimation());
}

EnvelopeEstimation Fft::envelopeEstimation() const
{
    return {.method = mEnvMethod,
            .fftSize = mFftSize,
            .sampleRate = mSampleRate,
            .phase = mEnvPhase,
            .complexSpectrum = (mCode & eMULTI_REP) == eCOMPLEX,
            .analysisOnly = mOwner->mAnalysisOnly,
            .lpcOrder = &mEnvOrder,
            .trueEnvOrder = mTrueEnvOrder,
            .trueEnvOrderParam = &mTrueEnvOrderParam,
            .orderIsMaxF0 = mTrueEnvOrderIsMaxF0,
            .autoOrder = mAutoOrder,
            .autoOrderScale = mAutoOrderScale,
            .trueEnvDiff = mTrueEnvDiff};
}

bool Fft::modifyDilationAndTranspositionParameters(AnaFrame* frame, bool endSeen, double endTime, Position& keep)
{
    if (!mShapeInvariance || !(mKeepUvT || mKeepUvD)) {
        keep = mPos[kModify];
        return true;
    }
    // 1.
    double const d = lastBoundary(frame);
    double const e = frame->mWindowLen * (1.0 / mSampleRate) * 0.5;
    double const B = 2.0 * mBinWidth;
    auto voiced = [&](AnaFrame const* f) { return !f->mSilent && f->mVuf > B; };
    // 2.
    if (!endSeen && d + e > endTime)
        return false;
    Position const self = mPos[kModify];
    // 3. Looking back.
    double back = kNoTime;
    Position p = self;
    for (;;) {
        double const t = lastBoundary(*p);
        if (d - t > e / 2)
            break;
        if (back == kNoTime && voiced(*p))
            back = t - d;
        if (p == mFrames.begin())
            break;
        --p;
    }
    keep = p;
    // 4. Looking ahead.
    double ahead = kNoTime, transient = kNoTime;
    for (Position q = self; q != mFrames.end() && ahead == kNoTime && transient == kNoTime; ++q) {
        AnaFrame const* f = *q;
        if (f->mEndOfData)
            break;
        double const t = lastBoundary(f);
        if (t - d > e)
            break;
        if (voiced(f))
            ahead = t - d;
        if (f->mTransState[0]) {
            double marked = 0.0, all = 0.0;
            for (int i = 0; i < f->mAmp.size(); ++i) {
                all += f->mAmp[i];
                if (i < f->mTransBins.size() && f->mTransBins[i])
                    marked += f->mAmp[i];
            }
            if (marked > 0.5 * all)
                transient = t - d;
        }
    }
    // 5.
    double const E = 2.0 * e;
    if (mUnvoicedZone) {
        if (ahead < 1.1920929e-07 && transient > E) {
            mUnvoicedZone = false;
            return true;
        }
    } else {
        if (ahead <= E || back <= E)
            return true;
        mUnvoicedZone = true;
    }
    // 6. The segments' mean transposition becomes dilation.
    auto& dil = frame->mStretch;
    auto& tr = frame->mTranspMap;
    int const n = dil.size();
    auto check = [&] {
        if (n + 1 != frame->mMapTimes.size() || n + 1 != tr.size())
            MessageDie("inconsistent segment sizes in Fft::modifyDilationAndTranspositionParameters\n");
    };
    if (mKeepUvT) {
        check();
        for (int i = 0; i < n; ++i)
            dil[i] = dil[i] * 2.0 / (tr[i] + tr[i + 1]);
        for (int i = 0; i < tr.size(); ++i)
            tr[i] = 1.0;
        frame->mTransposition = 1.0;
    }
    if (mKeepUvD) {
        check();
        for (int i = 0; i < n; ++i)
            dil[i] = (tr[i] + tr[i + 1]) / 2.0;
    }
    return true;
}

int Fft::givenTrueEnvOrder(AnaFrame const& frame) const
{
    if (!mTrueEnvOrderParam.mValid)
        return mTrueEnvOrder;
    double const v = mTrueEnvOrderParam(frame.mTime, frame.mRtParams);
    double const sr = mSampleRate;
    if (!mTrueEnvOrderIsMaxF0)
        return std::min((mFftSize - 2) / 2, std::max(static_cast<int>(std::lround(v)), 0));
    double const f = std::max(std::min(v, 0.5 * sr), sr / (mFftSize - 2));
    return static_cast<int>(std::lround(sr / (2 * f)));
}
