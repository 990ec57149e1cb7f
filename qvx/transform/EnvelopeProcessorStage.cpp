// The envelope modification stage of an analysis: per frame, the Rd of the
// glottal source (estimated, or decoded over a voiced sequence), the phase
// and frequency copies that later stages need, the estimated envelope with
// its glottal source separated, the glottal closure instant, the envelope
// weights and the transformation of the envelope into a correction.

#include <algorithm>
#include <cmath>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

namespace {

constexpr double kNoTime = 4611686018427387904.0;
float const EPS = 1.1920929e-07f;

template <class Src, class Dst>
void copyVector(Src const& src, Dst& dst)
{
    if (dst.size() != src.size())
        dst.resize(src.size());
    dst.setColumn(src.isColumn());
    for (int i = 0; i < src.size(); ++i)
        dst[i] = src[i];
}

bool voicedBelowCutoff(AnaFrame const* frame) { return frame->mF0 > 0.0 && frame->mF0 < frame->mVuf; }

void copyPhaseAndFrequency(AnaFrame* frame)
{
    copyVector(frame->mPha, frame->mEnvA);
    copyVector(frame->mFreq, frame->mEnvB);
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

void EnvelopeProcessor::viterbiSmoothRd(Fft& fft)
{
    mRdEstimator.mLastRd = -1.0;
    if (fft.mPendingRd == fft.mFrames.end())
        return;
    auto const& sequence = mRdEstimator.decodeRdSequence();
    int i = 0;
    for (Fft::Position p = fft.mPendingRd; p != fft.mPos[Fft::kEnvelope] && i < sequence.size(); ++p, ++i) {
        (*p)->mRd = sequence[i].first;
        (*p)->mExtD4 = sequence[i].second;
    }
    fft.mPendingRd = fft.mFrames.end();
}

// The frame's Rd: the parameter's value, or an estimate from the spectrum
// when the value is negative and the frame voiced.
void EnvelopeProcessor::estimateRd(Fft& fft, AnaFrame* frame, Fft::Position at)
{
    float const value = mGlottRd(frame->mTime, frame->mRtParams);
    if (value >= 0.0f) {
        frame->mRd = value;
        return;
    }
    if (!voicedBelowCutoff(frame)) {
        mRdEstimator.mLastRd = -1.0;
        if (mRdEstimator.mViterbi)
            viterbiSmoothRd(fft);
        return;
    }
    float const f0 = static_cast<float>(frame->mF0);
    double const hop = frame->mHop / fft.mSampleRate;
    if (mRdEstimator.mViterbi && fft.mPendingRd == fft.mFrames.end())
        fft.mPendingRd = at;
    float const rd = mRdEstimator.getRdFromSpectrum(frame->mAmp, frame->mPha, frame->mBinClass, frame->mTime, hop,
                                                    static_cast<float>(fft.mSampleRate), f0);
    if (!mRdEstimator.mViterbi) {
        frame->mRd = rd;
        frame->mExtD4 = 1.0f - std::sqrt(mRdEstimator.mLastErr) * 0.31830987f;
    }
}

float EnvelopeProcessor::shapeFromHandlers(ParameterHandler<true> const& te, ParameterHandler<false> const& asym,
                                           ParameterHandler<false> const& ta, DataFrameAna const& frame,
                                           LFShape& shape)
{
    if (te.mValid)
        shape.te = te(frame.mTime, frame.mRtParams);
    if (asym.mValid)
        shape.asym = asym(frame.mTime, frame.mRtParams);
    if (ta.mValid)
        shape.ta = ta(frame.mTime, frame.mRtParams);
    return mGlottModel.getGlottPars(shape.asym, shape.te, shape.ta, shape.epsTa);
}

// The LF-model source of a voiced frame, into its source components.
void EnvelopeProcessor::glottalSource(AnaFrame* frame)
{
    LFShape shape;
    float r = 0.0f;
    if (mGlottRd.mValid) {
        double const rd = frame->mRd;
        if (rd > 0.0)
            r = mGlottModel.getGlottParsFromRd(static_cast<float>(rd), shape.asym, shape.te, shape.ta, shape.epsTa);
        else if (rd == 0.0)
            shape.te = 0.0f;
        else
            throw qvx_2_99_94::InternalError("afpModifyEnv::", "invalid rd value in DataFrame", -1);
    } else {
        r = shapeFromHandlers(mGlottOpenCoef, mGlottAm, mGlottTa, *frame, shape);
    }
    if (!(shape.te > 0.0f))
        return;
    bool const withPhase = mWithPhase || (mPeakReplace && mShapeInvariance);
    createGlottalFormantEnvelope(static_cast<float>(frame->mF0), r, shape.asym, shape.te, shape.ta, shape.epsTa,
                                 static_cast<float>(frame->mVuf),
                                 frame->mEnvValue, frame->mExSourceAmp.values,
                                 withPhase ? &frame->mExSourcePha.values : nullptr);
    frame->mExSourceAmp.mIsLog = false;
    frame->mExSourceAmp.mCont = 5;
    frame->mExSourcePha.mCont = 5;
}

Fft::Position EnvelopeProcessor::modifyEnvelopes(Fft& fft, Fft::Position limit)
{
    Fft::Position const& envPos = fft.mPos[Fft::kEnvelope];
    Fft::Position& modPos = fft.mPos[Fft::kModify];
    // 3. How far the queue reaches.
    bool endSeen = false;
    double endTime = -kNoTime;
    queueReach(envPos, limit, endSeen, endTime);
    // 4.
    estimateRdAndCopy(fft, limit);
    // 5. The envelopes, up to the first frame of an undecoded Rd sequence.
    Fft::Position returned = limit;
    while (modPos != envPos && modPos != fft.mPendingRd) {
        AnaFrame* frame = *modPos;
        if (frame->mEndOfData) {
            ++modPos;
            continue;
        }
        float* w = frame->mEnvWeights;
        std::fill(w, w + 7, -1.0f);
        w[2] = 0.0f;
        bool const asks = frame->mEnv.values.size() > 0;
        if (frame->mSilent && asks) {
            modifySilentEnvelope(fft, frame);
            ++modPos;
            continue;
        }
        if (!asks) {
            if (fft.mEnvCopyRequest)
                copyPhaseAndFrequency(frame);
            returned = ++modPos;
            continue;
        }
        // a.
        if (!fft.modifyDilationAndTranspositionParameters(frame, endSeen, endTime, returned))
            break;
        modifyEnvelope(fft, frame);
        ++modPos;
    }
    // 6. With an envelope phase the frame before the next one stays available.
    if (mWithPhase && returned != fft.mFrames.begin() && returned == modPos && !endSeen)
        --returned;
    return returned;
}

// 4. Rd and the copies, frame by frame.
void EnvelopeProcessor::estimateRdAndCopy(Fft& fft, Fft::Position limit)
{
    Fft::Position& envPos = fft.mPos[Fft::kEnvelope];
    for (; envPos != limit; ++envPos) {
        AnaFrame* frame = *envPos;
        bool const asks = frame->mEnv.values.size() > 0;
        if (frame->mEndOfData) {
            viterbiSmoothRd(fft);
            continue;
        }
        if (frame->mSilent && asks) {
            viterbiSmoothRd(fft);
            frame->mRd = 0.0;
            continue;
        }
        if (asks && mGlottRd.mValid && separatesSource())
            estimateRd(fft, frame, envPos);
        bool const voiced = frame->mVuf > 0.0 && frame->mF0 > 0.0;
        if (fft.mEnvCopyRequest || fft.mSynTransposition ||
            (mWithPhase && mShapeInvariance &&
             (voiced || std::fabs(frame->mTransposition - 1.0) > EPS || mEnvScale.mValid ||
              mDynScaleParams.inUse()))) {
            fft.mEnvCopyRequest = true;
            copyPhaseAndFrequency(frame);
        }
    }
}

void EnvelopeProcessor::modifySilentEnvelope(Fft& fft, AnaFrame* frame)
{
    calcEnvelope(fft, frame, frame->mEnv.values, frame->mEnvPha.values);
    frame->mEnv.mCont = frame->mEnvPha.mCont = 15;
    frame->mEnv.mIsLog = true;
    frame->mExSourceAmp.values.resize(0);
    frame->mExSourceAmp.mCont = 0;
    frame->mExSourcePha.values.resize(0);
    frame->mExSourcePha.mCont = 0;
    createSourceSpecForZeroFrames(frame);
    if (!fft.mSynTransposition)
        transformEnvelope(frame, *fft.mPeakProc, fft.mOwner->mAnalysisOnly, fft.mOwner->mNormalise);
}

// Steps b. to f. of a frame with signal.
void EnvelopeProcessor::modifyEnvelope(Fft& fft, AnaFrame* frame)
{
    // b. and c.
    if (separatesSource()) {
        if (voicedBelowCutoff(frame))
            glottalSource(frame);
        if (frame->mEnvValue > 0.0f)
            frame->mEnv.remComponent(frame->mExSourceAmp, "afpModifyEnv ana->mExSourceFilAmp:");
        else
            createSourceSpecForZeroFrames(frame);
    }
    // d.
    calcEnvelope(fft, frame, frame->mEnv.values, frame->mEnvPha.values);
    frame->mEnvPha.mCont = frame->mEnv.mCont;
    frame->mEnv.mIsLog = true;
    // e.
    if (mEstimGci && frame->mEnvValue > 0.0f) {
        SWindow const* window = fft.mOwner->mGlobals->getWindow(fft.mOwner->mTrack, frame->mWindowLen);
        frame->mGci = frame->mTime + mGciEstimator.getDelay(frame->mAmp, frame->mPha, frame->mEnv.values,
                                                            frame->mEnvPha.values, *window,
                                                            static_cast<float>(fft.mSampleRate),
                                                            static_cast<float>(frame->mF0));
    }
    // f.
    if (!fft.mSynTransposition) {
        prepEnvWeights(frame);
        transformEnvelope(frame, *fft.mPeakProc, fft.mOwner->mAnalysisOnly, fft.mOwner->mNormalise);
    }
}

} // namespace qvx_internal
