#pragma once

// Rates each F0 result of the F0 analysis between 0 and 1 on the frame's own
// signal: the normalised autocorrelation at lags within 3 % of the period,
// in a window of a few periods, corrected for the window's own
// autocorrelation and weighted by the share of spectral energy above the
// fundamental. It keeps copies of the input frames, matches them by time
// with the results the method writes and releases each rated frame in place
// of the method's output. With demodulation ("Cdem") the frame's signal is
// first resampled along the F0 curve of its neighbours, so that a gliding
// pitch is rated as if it held still.

#include <memory>
#include <optional>
#include <vector>

#include "grelm/GrelmVectorDC.h"
#include "grelm/QVXQueue.h"

class DataFrame;
class Module_Resampler;
class SWindow;
struct Globals;

class ConfidenceRater {
public:
    struct FrameData {
        double halfWindow = 0.0;
        float f0 = 0.0f;
        float score = 0.0f;
        float ampl = 0.0f;
        float confidence = -1.0f;
        // From the input frame: no result expected, time, rate, window length,
        // the analysis-windowed signal and the amplitude spectrum.
        bool noData = false;
        double time = 0.0;
        double sampleRate = 0.0;
        int windowLength = 0;
        grelm::Container::GrelmVectorDC<float> signal;
        grelm::Container::GrelmVectorDC<float> spectrum;
    };
    using Queue = qvx_2_99_94::QVXQueue<FrameData*>;

    ConfidenceRater();
    ~ConfidenceRater();
    ConfidenceRater(ConfidenceRater const&) = delete;
    ConfidenceRater& operator=(ConfidenceRater const&) = delete;

    // Back to the defaults of an F0 analysis (step 1.2, 4 periods, 10 partials, no demodulation).
    void setDefaults();
    // The band window list for F0s from fmin to fmax, and the step's logarithm.
    void setRange(double fmin, double fmax);
    // The run's analysis windows of the track, the analysis' FFT size and
    // the estimator's F0 maximum (which sizes the band windows), at connect:
    // room for one inverse window per window of the set.
    void setup(Globals& globals, int track, int fftSize, double f0Max);
    // After the method wrote out for in: queue, match, rate; the step's status.
    int run(DataFrame* in, DataFrame* out, int status);
    void doRateF0(FrameData& d);
    // The demodulation's own resampler, for frames of up to size samples at the rate.
    void connectResampler(Globals* globals, int channel, int size, double sampleRate);
    // Every queued frame back to the pool.
    void clear();

    double mLastMatched;
    Globals* mGlobals = nullptr;
    int mTrack = 0;
    int mFftSize = 0;
    Queue mFrames;
    Queue::iterator mRatePos;
    Queue::iterator mMatchPos;
    std::vector<std::unique_ptr<SWindow>> mBandWindows;
    std::vector<std::unique_ptr<grelm::Container::GrelmVectorDC<float>>> mInverseWindows;
    float mQuantStep = 1.2f;
    float mLogStep = 0.18232156f;
    int mWindowFactor = 4;
    int mPartials = 10;
    bool mDemodulate = false;

private:
    void release(Queue::iterator upTo);
    grelm::Container::GrelmVectorDC<float> const& inverseWindow(int windowIndex);
    SWindow const& bandWindow(int band, double sr);
    // The steps of doRateF0: the rating window (null: the whole frame),
    // the rated segment and its window values (their length), the
    // window-corrected autocorrelation peak near the period (none when the
    // segment holds less than a period), and the share of spectral energy
    // above the fundamental's peak.
    SWindow const* ratingWindow(FrameData const& d);
    int fillSegment(FrameData const& d, SWindow const* window, bool demodulated);
    std::optional<double> periodicity(double sr, float f0, int length) const;
    double energyShareAbove(FrameData const& d) const;
    // The F0 curve across d's window as (time from the window's start,
    // d's F0 over the curve's F0); false when the curve is not known, too
    // steep (an octave or more) or too flat to matter.
    bool buildCurve(FrameData const& d);
    // Resamples d's signal along the curve, and the window as the
    // resampling warped it; false when the curve gives no demodulation.
    bool demodulate(FrameData& d);
    void warpWindow(int Lf, double sr);
    // Frames older than the rated frame's window (but the last of them, for
    // the curve's start) and a head frame without F0 back to the pool.
    void prune();
    double mF0Max = 0.0;
    std::unique_ptr<Module_Resampler> mResampler;
    std::unique_ptr<DataFrame> mResamplerInput;
    grelm::Container::GrelmVectorDC<double> mCurveTimes;
    grelm::Container::GrelmVectorDC<double> mCurveRatios;
    grelm::Container::GrelmVectorDC<float> mWarped;
    // The rating window's samples and window values.
    grelm::Container::GrelmVectorDC<float> mSegment;
    grelm::Container::GrelmVectorDC<float> mWindowValues;
};
