// The analysis-side peak stage: per finished frame, the transient remix and
// then either the remix in place (time-domain or no transposition) or the
// transposition by shifting peaks, with the frame's polar form rebuilt; on
// the synthesis side's behalf, only the peak parameters.

#include <algorithm>
#include <cmath>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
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

void Fft::centreSpectrum(AnaFrame* frame)
{
    if (frame->mOriCplxRefPos == 1)
        return;
    if (frame->mOriCplxRefPos == 0)
        throw qvx_2_99_94::InternalError("afpProcessPeaks:: uninitialized ana->mOriCplxRefPos\n", -1);
    auto* data = reinterpret_cast<float*>(frame->mCplx.data());
    libfft::phdetrendc(data, data + 2 * frame->mCplx.size(), data, frame->mWindowLen, mFftSize, 1);
    frame->mOriCplxRefPos = 1;
}

PeakSLInfo2<float> const* Fft::peakEstimator(AnaFrame const* frame)
{
    Globals& g = *globals();
    int const index = g.getWindowIndex(track(), frame->mWindowLen);
    PeakSLInfo2<float> const* est = g.peakInfos[track()][index].get();
    if (est == nullptr)
        throw qvx_2_99_94::InternalError("Fft::afpProcessPeaks:: no peak estimator for the window\n", -1);
    return est;
}

double Fft::meanDilation(AnaFrame const* frame)
{
    int const n = frame->mMapTimes.size(), m = frame->mTranspMap.size();
    mDilateTimes.resize(n);
    mDilateValues.resize(m);
    for (int i = 0; i < n; ++i)
        mDilateTimes[i] = frame->mMapTimes[i] * frame->mSampleRate;
    for (int i = 0; i < m; ++i)
        mDilateValues[i] = frame->mTranspMap[i];
    return Module_Canal::getMeanDilate(mDilateTimes, mDilateValues);
}

Fft::Position Fft::afpProcessPeaks()
{
    Position p = mPos[kPeaks];
    for (; p != mFrames.end() && p != mPos[kModify] && p != mPos[kPhase]; mPos[kPeaks] = ++p) {
        AnaFrame* frame = *p;
        if (frame->mEndOfData)
            continue;
        if (!frame->mHasExt)
            frame->throwError("Fft::afpProcessPeaks", "cannot retrieve extended header info\n");
        frame->mInfoInts.clear();
        frame->mInfoInts.setText(false);
        if (mPhaseMem.empty()) {
            mPhaseMem.resize(frame->mPha.size(), 0.0f);
            mPhaseChangeMem.resize(frame->mPha.size(), 0.0f);
        }
        if (mSynTransposition) {
            extractPeaks(frame);
            continue;
        }
        bool frequencyDomain = false;
        if (track() != 1) {
            if (mTranspositionMode == 2)
                frequencyDomain = true;
            else if (mTranspositionMode == 1)
                frequencyDomain = static_cast<float>(meanDilation(frame)) < 1.0f + kEps;
        }
        if (frequencyDomain)
            processPeaksFrequencyDomain(frame);
        else
            processPeaksTimeDomain(frame);
    }
    return p;
}

void Fft::processPeaksTimeDomain(AnaFrame* frame)
{
    bool const silent = frame->mSilent;
    if (mSinMix.mValid && mUseResidual && !silent && !frame->mBinClass.empty())
        centreSpectrum(frame);
    mPeakProc->prepareTransientRemix(frame);
    if (!silent) {
        double cutoff = mSampleRate;
        if (mMixBelowVuf)
            cutoff = std::max(0.0, frame->mVuf);
        else if (mMixBelowHarmonic != 0.0f)
            cutoff = std::max(0.0, mMixBelowHarmonic * frame->mF0);
        bool const set = mSinMix.mValid;
        float const gs = set ? mSinMix(frame->mTime, frame->mRtParams) : 1.0f;
        float const gn = mNoiseMix.mValid ? mNoiseMix(frame->mTime, frame->mRtParams) : 1.0f;
        mPeakProc->scalePeaks(frame, track(), set, gs, gn, mUseResidual, cutoff, mPhaseMem,
                              mTranspositionMode == 1 ? &mPhaseChangeMem : nullptr);
    } else if (mTranspositionMode == 1) {
        std::fill(mPhaseMem.begin(), mPhaseMem.end(), 0.0f);
        std::fill(mPhaseChangeMem.begin(), mPhaseChangeMem.end(), 0.0f);
    }
    if (mEnvProc != nullptr)
        mEnvProc->applyEnv(frame, nullptr);
    // A frame without a transposition curve (one made by hand) keeps the factor.
    if (!frame->mTranspMap.empty())
        mPeakProc->mPrevTransFactor = frame->mTranspMap[frame->mTranspMap.size() - 1];
    mPeakProc->mFirstFrame = false;
}

void Fft::processPeaksFrequencyDomain(AnaFrame* frame)
{
    PeakProcessor& proc = *mPeakProc;
    double const D = meanDilation(frame);
    bool const silent = frame->mSilent;
    if (!silent)
        centreSpectrum(frame);
    float const f = 1.0f / static_cast<float>(D);
    int const n = mFftSize;
    if (proc.mShiftedSpectrum.empty()) {
        proc.mPrevTransFactor = f;
        proc.mShiftedSpectrum.resize(n / 2 + 1);
        proc.mApfSpectrum.resize(frame->mInfoCplx.size());
    } else {
        std::fill(proc.mShiftedSpectrum.begin(), proc.mShiftedSpectrum.end(), PeakProcessor::Cplx());
        // A frame whose sinusoid spectrum differs in size from the first one's
        // would be written past the output's end: the output follows it
        // (within the capacity that the processor's sizing reserved).
        proc.mApfSpectrum.resize(frame->mInfoCplx.size());
        std::fill(proc.mApfSpectrum.begin(), proc.mApfSpectrum.end(), PeakProcessor::Cplx());
    }
    PeakSLInfo2<float> const* est = peakEstimator(frame);
    float const gn = mNoiseMix.mValid ? mNoiseMix(frame->mTime, frame->mRtParams) : 1.0f;
    float const gs = mSinMix.mValid ? mSinMix(frame->mTime, frame->mRtParams) : 1.0f;
    if (!silent) {
        proc.prepareTransientRemix(frame);
        if (proc.mFirstFrame)
            proc.mPrevTransFactor = f;
        proc.mShiftedSpectrum[0] = PeakProcessor::Cplx(frame->mCplx[0].re * gn, 0.0f);
        proc.shiftPeaksAS(frame, est, f, static_cast<float>(proc.mPrevTransFactor), gn, gs, mUseResidual,
                          flagsOf(frame));
        int const half = n / 2;
        for (int i = 0; i < half; ++i)
            frame->mCplx[i] = proc.mShiftedSpectrum[i];
        frame->mCplx.setColumn(proc.mShiftedSpectrum.isColumn());
        proc.reconstructAPF(frame, mPhaseMem, mPhaseChangeMem, true, globals()->vectorPaths[0]);
        proc.mFirstFrame = false;
    } else {
        mPhaseMem = frame->mPha;
        std::fill(mPhaseChangeMem.begin(), mPhaseChangeMem.end(), 0.0f);
    }
    proc.mPrevTransFactor = f;
    if (mEnvProc != nullptr)
        mEnvProc->applyEnv(frame, nullptr);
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
