// The cut-off estimation of a frame on its demodulated copy (Demodulation):
// the analysis classifies the copy as it classifies its frames.

#include "analysis/Fft.h"
#include "framework/Globals.h"

namespace {

constexpr float kEps = 1.1920929e-7f;

template <class V>
double sumOfSquares(V const& v)
{
    double s = 0.0;
    for (int i = 0; i < v.size(); ++i)
        s += double(v[i]) * v[i];
    return s;
}

} // namespace

// The demodulated copy is used only when samples were taken, the frame has sinusoid energy and a
// positive F0, demodulation succeeds and both the frame's and the copy's amplitudes carry energy;
// in every other case the cut-off comes from the frame itself with the caller's firstBin. Either
// way the frame's mExtD6 carries the estimator's state.
float Fft::estimateVuf(AnaFrame* frame, int firstBin, float sinusoidEnergy)
{
    if (mDemodulation.hasSamples() && sinusoidEnergy > kEps && frame->mF0 > 0.0) {
        double const E = sumOfSquares(frame->mAmp);
        int demodulatedFirst = -1;
        AnaFrame& copy = mDemodulation.reanalysed();
        if (demodulate(frame, demodulatedFirst) && E > kEps && sumOfSquares(copy.mAmp) > kEps)
            return getVufFromSinuoids2(&copy, demodulatedFirst, frame->mExtD6);
    }
    return getVufFromSinuoids2(frame, firstBin, frame->mExtD6);
}

float Fft::demodulationLimit(AnaFrame const* frame) const
{
    // Four main lobes in Hz: a lobe of 2 bins at a bin width of 10 Hz gives 80 Hz.
    return 4.0f * lobeBins(frame) * mBinWidth;
}

bool Fft::demodulate(AnaFrame const* frame, int& firstBin)
{
    if (!mDemodulation.process(frame, demodulationLimit(frame)))
        return false;
    AnaFrame& copy = mDemodulation.reanalysed();
    float energy = 0.0f;
    // The classifier is handed the copy's alternate bounds, seeded from its minima, so the copy's
    // own minima stay as they were found.
    copy.mPeakBoundsAlt = copy.mPeakBounds;
    classifySinusoidsNew(&copy, copy.mBinClass, firstBin, energy, copy.mPeakBoundsAlt);
    return true;
}
