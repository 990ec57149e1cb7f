#pragma once

// What the analysis method asks of its channel's envelope processor. The
// processor belongs to the envelope transformation, which sits above the
// analysis: the analysis holds it through this interface and creates it
// through a factory that the transformation library installs
// (EnvelopeProcessor::install). Without one (a program that links the
// analysis alone), a run that needs a processor is refused at set-up.

#include <memory>

#include "analysis/Fft.h"

class DataFrameAna;
class FrameHeader;
struct Globals;
struct ParametresAnalyseur;

namespace qvx_internal {

class EnvelopeStage {
public:
    virtual ~EnvelopeStage() = default;

    virtual void setSize(int fftSize, double sampleRate) = 0;
    // The analysis's envelope estimator (it lies above the analysis too):
    // made with its plans and buffers before the first frame, the frame's
    // envelope as Fft::calcEnvelope gives it, the true-envelope lines of the
    // analysis report, and the cepstrum of the latest true envelope (null
    // before there is an estimator).
    virtual void prepareEstimator(Fft& fft) = 0;
    virtual void calcEnvelope(Fft& fft, AnaFrame* frame, grelm::Container::GrelmVectorDC<float>& env,
                              grelm::Container::GrelmVectorDC<float>& envPhase) = 0;
    virtual void printTrueEnvelope(Fft& fft) = 0;
    virtual grelm::Container::GrelmVectorDC<float> const* trueEnvelopeCepstrum() const = 0;
    // The processor's lines of the analysis report.
    virtual void print() = 0;
    // Forgets what the processor carries from frame to frame.
    virtual void clearHistory() = 0;

    virtual bool trueEnvelope() const = 0;
    virtual bool keepsPhase() const = 0;
    virtual bool estimatesRd() const = 0;
    virtual bool replacesPeaks() const = 0;
    // Scaling, dynamic scaling, a glottal transformation or warping is asked
    // for, which transforms envelopes even without transposition.
    virtual bool transformsWithoutTransposition() const = 0;

    // The envelope modification stage over the frames from the envelope
    // position up to limit; returns the oldest frame it still needs.
    virtual Fft::Position modifyEnvelopes(Fft& fft, Fft::Position limit) = 0;
    // Adds the frame's envelope correction to its spectrum.
    virtual void applyEnv(DataFrameAna* frame, DataFrameAna const* reference) = 0;

    // Envelope scaling on its own, for an analysis that outputs envelopes
    // (LPC): the contrast (-1 for the dynamic scaling, which has its own) and
    // the level at a frame's time.
    struct Scaling {
        float contrast = 1.0f;
        float level = 1.0f;
        bool dynamic = false;
    };
    // A static or a dynamic envelope scaling is asked for.
    virtual bool scalesEnvelopes() const = 0;
    // The scaling at the frame's time; the dynamic one is brought to it.
    virtual Scaling envelopeScalingAt(FrameHeader const& frame) = 0;
    // Scales a natural-log envelope in place for a window of energy factor
    // energy and a spectrum normalisation factor norm (applied with specNorm).
    virtual void scaleLogEnvelope(grelm::Container::GrelmVectorDC<float>& logAmp, Scaling const& scaling,
                                  float energy, float norm, bool specNorm) = 0;

    // The voiced rescale factor and its threshold, which the analysis report
    // shows with voiced/unvoiced estimation; no option sets them, so they
    // keep these neutral values.
    float mVoicedRescaleFactor = 1.0f;
    float mVoicedRescaleThreshold = 0.0f;
};

using EnvelopeStageFactory = std::unique_ptr<EnvelopeStage> (*)(Globals* globals, ParametresAnalyseur const& params,
                                                               bool shapeInvariance, int channel, int analysisIndex);

void setEnvelopeStageFactory(EnvelopeStageFactory factory);
// The processor of an analysis; null when no factory is installed.
std::unique_ptr<EnvelopeStage> makeEnvelopeStage(Globals* globals, ParametresAnalyseur const& params,
                                                 bool shapeInvariance, int channel, int analysisIndex);

} // namespace qvx_internal
