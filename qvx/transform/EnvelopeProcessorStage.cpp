// The envelope modification stage of an analysis: per frame, the Rd of the
// glottal source (estimated, or decoded over a voiced sequence), the phase
// and frequency copies that later stages need, the estimated envelope with
// its glottal source separated, the glottal closure instant, the envelope
// weights and the transformation of the envelope into a correction. The
// analysis walks its queue and hands each frame here.

#include <algorithm>
#include <cmath>

#include "analysis/AnaFrame.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

namespace {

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

} // namespace

void EnvelopeProcessor::endSequence()
{
    mRdEstimator.mLastRd = -1.0;
}

void EnvelopeProcessor::decodeSequence(Position first, Position last)
{
    auto const& sequence = mRdEstimator.decodeRdSequence();
    int i = 0;
    for (Position p = first; p != last && i < sequence.size(); ++p, ++i) {
        (*p)->mRd = sequence[i].first;
        (*p)->mExtD4 = sequence[i].second;
    }
}

// The frame's Rd: the parameter's value, or an estimate from the spectrum
// when the value is negative and the frame voiced. With Viterbi smoothing a
// voiced frame's estimate waits in its sequence, which an unvoiced one ends.
EnvelopeStage::Sequence EnvelopeProcessor::estimateRd(AnaFrame* frame)
{
    float const value = mGlottRd(frame->mTime, frame->mRtParams);
    if (value >= 0.0f) {
        frame->mRd = value;
        return Sequence::kNone;
    }
    if (!voicedBelowCutoff(frame)) {
        if (mRdEstimator.mViterbi)
            return Sequence::kCloses;
        endSequence();
        return Sequence::kNone;
    }
    float const f0 = static_cast<float>(frame->mF0);
    double const hop = frame->mHop / mSampleRate;
    float const rd = mRdEstimator.getRdFromSpectrum(frame->mAmp, frame->mPha, frame->mBinClass, frame->mTime, hop,
                                                    static_cast<float>(mSampleRate), f0);
    if (mRdEstimator.mViterbi)
        return Sequence::kOpens;
    frame->mRd = rd;
    frame->mExtD4 = 1.0f - std::sqrt(mRdEstimator.mLastErr) * 0.31830987f;
    return Sequence::kNone;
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

// Each frame once, as the analysis's envelope position reaches it.
EnvelopeStage::Sequence EnvelopeProcessor::estimateSource(AnaFrame* frame)
{
    bool const asks = frame->mEnv.values.size() > 0;
    // The end of the data, and a silent frame, end a voiced sequence.
    if (frame->mEndOfData)
        return Sequence::kCloses;
    if (frame->mSilent && asks) {
        frame->mRd = 0.0;
        return Sequence::kCloses;
    }
    Sequence step = Sequence::kNone;
    if (asks && mGlottRd.mValid && separatesSource())
        step = estimateRd(frame);
    bool const voiced = frame->mVuf > 0.0 && frame->mF0 > 0.0;
    if (mCopyRequest || mSetup.synTransposition ||
        (mWithPhase && mShapeInvariance &&
         (voiced || std::fabs(frame->mTransposition - 1.0) > EPS || mEnvScale.mValid || mDynScaleParams.inUse()))) {
        mCopyRequest = true;
        copyPhaseAndFrequency(frame);
    }
    return step;
}

// Each frame once, in order, when its source is known; the analysis skips
// the frames past the end of the data.
void EnvelopeProcessor::process(AnaFrame* frame)
{
    float* w = frame->mEnvWeights;
    std::fill(w, w + 7, -1.0f);
    w[2] = 0.0f;
    bool const asks = frame->mEnv.values.size() > 0;
    if (frame->mSilent && asks) {
        modifySilentEnvelope(frame);
        return;
    }
    if (!asks) {
        if (mCopyRequest)
            copyPhaseAndFrequency(frame);
        return;
    }
    modifyEnvelope(frame);
}

void EnvelopeProcessor::modifySilentEnvelope(AnaFrame* frame)
{
    calcEnvelope(frame, frame->mEnv.values, frame->mEnvPha.values);
    frame->mEnv.mCont = frame->mEnvPha.mCont = 15;
    frame->mEnv.mIsLog = true;
    frame->mExSourceAmp.values.resize(0);
    frame->mExSourceAmp.mCont = 0;
    frame->mExSourcePha.values.resize(0);
    frame->mExSourcePha.mCont = 0;
    createSourceSpecForZeroFrames(frame);
    if (!mSetup.synTransposition)
        transformEnvelope(frame, *mSetup.peaks, mSetup.envelopeOut, mSetup.specNorm);
}

// Steps b. to f. of a frame with signal.
void EnvelopeProcessor::modifyEnvelope(AnaFrame* frame)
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
    calcEnvelope(frame, frame->mEnv.values, frame->mEnvPha.values);
    frame->mEnvPha.mCont = frame->mEnv.mCont;
    frame->mEnv.mIsLog = true;
    // e.
    if (mEstimGci && frame->mEnvValue > 0.0f) {
        SWindow const* window = mGlobals->getWindow(mAnalysisIndex, frame->mWindowLen);
        frame->mGci = frame->mTime + mGciEstimator.getDelay(frame->mAmp, frame->mPha, frame->mEnv.values,
                                                            frame->mEnvPha.values, *window,
                                                            static_cast<float>(mSampleRate),
                                                            static_cast<float>(frame->mF0));
    }
    // f.
    if (!mSetup.synTransposition) {
        prepEnvWeights(frame);
        transformEnvelope(frame, *mSetup.peaks, mSetup.envelopeOut, mSetup.specNorm);
    }
}

} // namespace qvx_internal
