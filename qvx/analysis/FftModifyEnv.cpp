// The analysis side of the envelope modification stage: how far it may go in
// the frame queue, and the unvoiced zones of "-keepUV", in which a frame's
// transposition is traded for time dilation. The per-frame envelope work,
// the envelope estimation with it, is the envelope processor's.

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

constexpr double kNoTime = 4611686018427387904.0;

double lastBoundary(AnaFrame const* frame)
{
    auto const& t = frame->mMapTimes;
    return t.size() > 0 ? t[t.size() - 1] : frame->mTime;
}

} // namespace

// The stage never overtakes phase synchronisation or the voiced/unvoiced
// stage; until a frame has been prepared for envelope work it only moves on.
Fft::Position Fft::afpModifyEnv()
{
    Position limit = mPos[kEnvelope];
    while (limit != mFrames.end() && limit != mPos[kPhase] && limit != mPos[kVuf])
        ++limit;
    if (!mEnvWarpUsed || !mEnvProc) {
        mPos[kEnvelope] = mPos[kModify] = limit;
        return limit;
    }
    return mEnvProc->modifyEnvelopes(*this, limit);
}

void Fft::calcEnvelope(AnaFrame* frame, VectorDC<float>& env, VectorDC<float>& envPhase)
{
    if (!mEnvProc)
        throw qvx_2_99_94::InternalError("internal error: Fft::calcEnvelope: no envelope processor\n", -1);
    mEnvProc->calcEnvelope(*this, frame, env, envPhase);
}

void Fft::printTEnvInfo()
{
    if (!mEnvProc)
        throw qvx_2_99_94::InternalError("internal error: Fft::printTEnvInfo: no envelope processor\n", -1);
    mEnvProc->printTrueEnvelope(*this);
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
