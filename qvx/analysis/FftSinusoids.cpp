// The classification stage of the analysis: its classifier (SinusoidClassifier)
// marks each frame's sinusoid peaks, then the frame's own voiced/unvoiced
// cut-off is estimated and its sinusoid spectrum kept.

#include <cmath>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"

char const* version_analyse_sinpeaks() { return "analyse-sinpeaks 2.99.94"; }

// Time-weighted mean of v taken as piecewise linear over times t. Example: t = {0, 1, 3}, v = {2,
// 4, 4} gives (6·1 + 8·2) / (2·3) = 22 / 6 ≈ 3.67; empty input gives 0 and a single point gives
// v[0].
double getMeanPL(grelm::Container::GrelmVectorDC<double> const& t, grelm::Container::GrelmVectorDC<double> const& v)
{
    int const n = t.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return v[0];
    double const span = 2.0 * (t[n - 1] - t[0]);
    double sum = 0.0;
    // When the times span no interval, the plain mean of the segment midpoints is used, e.g. v =
    // {2, 4, 6} gives (6 + 10) / 4 = 4.
    if (std::fabs(span) <= 2.220446049250313e-16) {
        for (int k = 0; k + 1 < v.size(); ++k)
            sum += v[k] + v[k + 1];
        return sum / (2.0 * (v.size() - 1));
    }
    for (int k = 1; k < n; ++k)
        sum += (v[k - 1] + v[k]) * (t[k] - t[k - 1]);
    return sum / span;
}

bool Fft::classificationNeeded() const
{
    Globals const& g = *globals();
    return mPeakStage.mixing() || mTranspositionMode != 0 || mShapeInvariance || g.parametres.rndForce || mFurtherVuf[0] ||
           mFurtherVuf[1] || envDoClassSinusoids(mEnvProc.get());
}

// The same consumers as classificationNeeded except mixing and transposition, which need
// classified peaks but no cut-off.
bool Fft::vufNeeded() const
{
    Globals const& g = *globals();
    return mShapeInvariance || g.parametres.rndForce || mFurtherVuf[0] || mFurtherVuf[1] ||
           envDoClassSinusoids(mEnvProc.get());
}

void Fft::adaptSinThresholds(int windowLength, float mainLobeBins)
{
    VufEstimator::Params const& vuf = mVufEstimator.params();
    float const noise = mSinusoids.calibrate(windowLength, mainLobeBins, vuf.bandLobes);
    // The printed threshold moves ratioThreshold toward 1 by the calibrated noise share, e.g. 0.5
    // with noise 0.2 gives 0.6.
    ComplexMessage("noisthresh %f (<%f) all noise above %f\n", vuf.ratioThreshold * (1.0f - noise) + noise,
                   vuf.ratioLow, vuf.ratioHigh);
}

SinusoidClassifier const& Fft::sinusoidCalibration() const
{
    Globals const& g = *globals();
    auto const& analyses = g.channelAnalyses[track()];
    // An uncalibrated channel borrows the threshold channel's classifier when that channel's
    // analysis exists in the track table; otherwise it uses its own.
    if (!mSinusoids.calibrated() && g.thresholdChannel < static_cast<int>(analyses.size()) &&
        analyses[g.thresholdChannel])
        return analyses[g.thresholdChannel]->mSinusoids;
    return mSinusoids;
}

void Fft::classifySinusoidsNew(AnaFrame* frame, VectorDC<signed char>& classes, int& firstBin, float& sinusoidEnergy,
                               VectorDC<int>& bounds)
{
    SinusoidClassifier::Found const found = mSinusoids.classify(frame, classes, bounds, sinusoidCalibration());
    firstBin = found.firstBin;
    sinusoidEnergy = found.energy;
}

void Fft::afpClassifySinusoids()
{
    int const code = mCode & eMULTI_REP;
    bool const unwrap = (code == eLINAMPFREQ || code == eLINAMPFREQPS) && !mOwner->mFirstRun;
    // Without classification the stage only unwraps frequencies of non-silent, non-final frames,
    // and not on the first run, then moves its position to the end.
    if (!classificationNeeded()) {
        if (unwrap) {
            for (; mPos[kClassify] != mFrames.end(); ++mPos[kClassify]) {
                AnaFrame* frame = *mPos[kClassify];
                if (!frame->mSilent && !frame->mEndOfData)
                    frame->unwrapFreqs(mFftSize);
            }
        }
        mPos[kClassify] = mFrames.end();
        return;
    }
    bool const needVuf = vufNeeded();
    for (; mPos[kClassify] != mFrames.end();) {
        AnaFrame* frame = *mPos[kClassify];
        if (!frame->mHasExt)
            frame->throwError("Fft::afpClassifySinusoids", "cannot retrieve extended header info\n");
        // The position moves past the frame before the end-of-data check, so the final frame is
        // consumed and the loop stops there, leaving any later frames for the next call.
        ++mPos[kClassify];
        if (frame->mEndOfData)
            return;
        int firstBin = -1;
        float energy = 0.0f;
        // The alternative peak bounds start as a copy of the frame's bounds; the classifier
        // receives them and may change them.
        if (frame->mPeakBoundsAlt.empty())
            frame->mPeakBoundsAlt = frame->mPeakBounds;
        classifySinusoidsNew(frame, frame->mBinClass, firstBin, energy, frame->mPeakBoundsAlt);
        if (!frame->mSilent && unwrap)
            frame->unwrapFreqs(mFftSize);
        // The voiced/unvoiced cut-off of the frame.
        if (!needVuf) {
            // First of four cases: when no cut-off is needed a present value is kept and mVuf
            // becomes -4.0; a present value is taken as is while the estimator is idle; with
            // estimation running it is recomputed from the sinusoids; with no value the estimator
            // starts and estimates one.
            frame->mVufValue = frame->mVuf >= 0.0 ? static_cast<float>(frame->mVuf) : 0.0f;
            frame->mVuf = -4.0;
        } else if (frame->mVuf >= 0.0 && !mVufEstimator.estimating()) {
            frame->mVufValue = static_cast<float>(frame->mVuf);
            frame->mVuf = 0.0;
            frame->mExtD6 = 0.0;
        } else if (frame->mVuf >= 0.0) {
            frame->mVufValue = getVufFromSinuoids2(frame, firstBin, frame->mExtD6);
        } else {
            mVufEstimator.startEstimating();
            frame->mVufValue = estimateVuf(frame, firstBin, energy);
        }
        SinusoidClassifier::keepSinusoidSpectrum(frame);
    }
}
