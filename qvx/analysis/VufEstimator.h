#pragma once

// The voiced/unvoiced cut-off of the analysis. Each frame's own estimate is
// where its classified sinusoids stop dominating the spectrum: a band of a
// few main lobes slides up the spectrum while its sinusoid share stays above
// a threshold that rises towards the top of the range. A frame's final
// cut-off is the median of the estimates of the frames around it; below it
// the energy centre of the sinusoids is kept, and above it the sinusoid
// spectrum is cleared.

#include "analysis/AnaFrame.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"
#include "grelm/QVXQueue.h"

struct Globals;
struct ParametresAnalyseur;

class VufEstimator {
public:
    using Handler = ParameterHandler<false>;
    using FrameQueue = qvx_2_99_94::QVXQueue<AnaFrame*>;
    using Position = FrameQueue::iterator;
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;

    struct Params {
        // "-vu_f0lim": the harmonics counted sinusoidal whatever their
        // class, and the harmonic below which no first sinusoid may lie.
        Handler sinPartForce;
        Handler lowSinPartLimit;
        // "-vu_nument": the sliding band's width in main lobes.
        float bandLobes = 6.0f;
        // "-vu_rth", "-vu_fr": the sinusoid share the band must keep, rising
        // from ratioLow to 1 at ratioHigh (Hz).
        float ratioThreshold = 0.3f;
        float ratioLow = 4000.0f;
        float ratioHigh = 12000.0f;
        // "-vu_fac": the factor on the median.
        float weight = 1.0f;
        // Shape invariance keeps the sinusoids below the cut-off at the level of the loudest.
        bool shapeInvariance = false;
    };

    void setParams(ParametresAnalyseur const& p, grelm::Container::GrelmVectorDC<double>& slots, int channel,
                   bool shapeInvariance);
    Params const& params() const { return mParams; }
    void setup(Globals const* globals, int fftSize, double sampleRate);
    // Room for the estimates of a queue of frames, so that the median allocates nothing.
    void reserveFrames(int frames) { mMedianValues.reserve(frames); }
    // Estimation, once asked for, holds for the run.
    void reset() {}

    // Whether a frame without a given cut-off has asked for estimation;
    // from then on the estimates are kept up to date.
    bool estimating() const { return mEstimating; }
    void startEstimating() { mEstimating = true; }

    // The frame's own estimate (Hz), from its first sinusoid bin firstBin
    // and its main lobe in bins; state receives the lowest frequency a
    // harmonic may take.
    float frameCutoff(AnaFrame* frame, int firstBin, float lobeBins, double& state);
    // How far around a frame (seconds) its median reaches.
    double span(AnaFrame const* frame) const;
    // The final cut-off of the frame at `at` from the estimates of the
    // frames around it.
    void finalize(FrameQueue& frames, Position at);
    // The sinusoid energy centre below the frame's final cut-off, and its
    // sinusoid spectrum trimmed to the cut-off.
    void finishFrame(AnaFrame* frame, double vuf);

private:
    void collect(AnaFrame const* frame, int& n);
    // The median of the first n collected estimates, reordered in place; NaN when n is 0.
    float median(int n);

    Params mParams;
    Globals const* mGlobals = nullptr;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    float mBinWidth = 0.0f;
    bool mEstimating = false;
    // The amplitudes of a frame's fully sinusoidal bins.
    Vector<float> mSinusoidAmp;
    // The estimates of the frames one median reads.
    Vector<float> mMedianValues;
};
