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
struct Globals;
struct ParametresAnalyseur;

namespace qvx_internal {

class EnvelopeStage {
public:
    virtual ~EnvelopeStage() = default;

    virtual void setSize(int fftSize, double sampleRate) = 0;
    // The processor's lines of the analysis report.
    virtual void print() = 0;
    // The true-envelope lines of the analysis report (the estimator lies
    // above the analysis too).
    virtual void printTrueEnvelope(Fft& fft) = 0;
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
