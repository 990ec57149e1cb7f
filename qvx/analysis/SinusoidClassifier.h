#pragma once

// Which spectral peaks of a frame are stationary sinusoids: each peak's
// normalised bandwidth (the spread of its lobe's fourth-power amplitudes)
// against a threshold. The threshold is calibrated once per run on windowed
// white noise for an error level, the share of noise peaks that would pass;
// the level may change frame by frame, and a fade below it grades the bins
// of peaks close to the threshold.

#include <cstdint>

#include "analysis/AnaFrame.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"

struct Globals;
struct ParametresAnalyseur;
namespace libfft {
class PlanCaches;
}

class SinusoidClassifier {
public:
    using Handler = ParameterHandler<false>;
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;
    template <class T>
    using VectorDC = grelm::Container::GrelmVectorDC<T>;

    struct Params {
        // "-vu_errlev" level[,fade]: the share of noise peaks taken for
        // sinusoids, and how far below it a peak's grade fades to 0.
        Handler errorLevel;
        Handler errorFade;
        bool hasErrorFade = false;
    };

    // What classification found in a frame.
    struct Found {
        // The first bin of the first sinusoid's region (-1: none).
        int firstBin = -1;
        // The summed squared amplitudes of the sinusoid peaks.
        float energy = 0.0f;
    };

    void setParams(ParametresAnalyseur const& p, VectorDC<double>& slots, int channel);
    Params const& params() const { return mParams; }
    void setup(Globals* globals, int track, int fftSize, libfft::PlanCaches const* plans);
    // The calibration outlives a reset: it depends on the window only.
    void reset() {}

    bool calibrated() const { return !mBandwidthEdges.empty(); }
    // Calibrates the bandwidth threshold for the run's window of
    // windowLength samples and publishes the run's thresholds; returns the
    // share of a noise band of bandLobes main lobes that classification
    // takes for sinusoidal.
    float calibrate(int windowLength, float mainLobeBins, float bandLobes);

    // Classifies the frame's peaks into classes (63: sinusoid, a grade below
    // it near the threshold, 0: noise), moving the region bounds where a
    // sinusoid takes its lower minimum bin. calibration holds the tables
    // (this classifier's own once calibrated).
    Found classify(AnaFrame* frame, VectorDC<signed char>& classes, VectorDC<int>& bounds,
                   SinusoidClassifier const& calibration);
    // The frame's spectrum on its sinusoid bins only, and its last such bin.
    static void keepSinusoidSpectrum(AnaFrame* frame);

    // The calibration: the share of noise peaks below each bandwidth edge.
    Vector<float> const& noiseShareBelow() const { return mNoiseShareBelow; }
    Vector<float> const& bandwidthEdges() const { return mBandwidthEdges; }

private:
    class NoiseSpectrum;
    void measureNoiseBandwidths(NoiseSpectrum& noise);
    float publishThresholds();
    float measureNoiseBandShare(NoiseSpectrum& noise, float threshold, float bandLobes, float mainLobeBins);
    // The threshold for error level a, and the width of its fade to level g.
    float thresholdFor(float level) const;

    Params mParams;
    Globals* mGlobals = nullptr;
    int mTrack = 0;
    int mFftSize = 0;
    libfft::PlanCaches const* mPlans = nullptr;
    Vector<float> mNoiseShareBelow;
    Vector<float> mBandwidthEdges;
    // The noise generator's 48-bit state, as srand48(1) leaves it.
    std::uint64_t mRand48 = 0x1330E;
};
