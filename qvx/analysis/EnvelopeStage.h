#pragma once

// The envelope stage of an analysis method: the stage that the method hands
// each frame of its queue to, as it hands its other stages theirs. The
// stage belongs to the envelope transformation, which sits above the
// analysis: the analysis holds it through this interface and creates it
// through a factory that the transformation library installs
// (EnvelopeProcessor::install). Without one (a program that links the
// analysis alone), a run that needs a stage is refused at set-up.
//
// Its life is every stage's: setParams with the analysis parameters, setup
// at connect, reset, and per frame the calls below. The method walks its
// queue; the stage works on the frame it is handed.

#include <memory>

#include "analysis/EnvelopeEstimation.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/QVXQueue.h"

class AnaFrame;
class DataFrameAna;
class FrameHeader;
class PeakProcessor;
struct Globals;
struct ParametresAnalyseur;

namespace qvx_internal {

class EnvelopeStage {
public:
    using FrameQueue = qvx_2_99_94::QVXQueue<AnaFrame*>;
    using Position = FrameQueue::iterator;
    using FloatVectorDC = grelm::Container::GrelmVectorDC<float>;

    // What the method hands the stage at connect.
    struct Setup {
        // The sizes alone, for a caller that only transforms envelopes.
        static Setup sized(int fftSize, double sampleRate)
        {
            Setup s;
            s.fftSize = fftSize;
            s.sampleRate = sampleRate;
            return s;
        }

        int fftSize = 0;
        double sampleRate = 0.0;
        // The frame envelope's settings; a caller that estimates its
        // envelopes itself and only scales them (the LPC analysis) has none.
        bool estimates = false;
        EnvelopeEstimation estimation;
        // The peak processor whose model peaks replace a frame's.
        PeakProcessor* peaks = nullptr;
        // "-syntr": the synthesis transforms envelopes, the analysis only estimates them.
        bool synTransposition = false;
        // The analysis outputs envelopes, normalised with the spectrum (specNorm).
        bool envelopeOut = false;
        bool specNorm = false;
    };

    // What a frame does to the voiced sequence whose Rd values wait for
    // decoding: it opens one (when none is open), or it closes the one open.
    enum class Sequence { kNone, kOpens, kCloses };

    virtual ~EnvelopeStage() = default;

    // The stage's settings, from the analysis parameters; "-shape" among them.
    virtual void setParams(ParametresAnalyseur const& params, bool shapeInvariance) = 0;
    // Sizes the stage (and its envelope estimator) so that no frame allocates.
    virtual void setup(Setup const& setup) = 0;
    // Forgets what the stage carries from frame to frame.
    virtual void reset() = 0;

    // Per frame, as it reaches the stage: the Rd of its glottal source
    // (estimated, or left for its sequence's decoding) and the phase and
    // frequency copies that later stages read.
    virtual Sequence estimateSource(AnaFrame* frame) = 0;
    // A voiced sequence has ended: the Rd estimator forgets it.
    virtual void endSequence() = 0;
    // The decoded Rd track of the sequence that a frame closed, into its
    // frames [first, last).
    virtual void decodeSequence(Position first, Position last) = 0;
    // Per frame, once its source is known: its envelope estimated (with the
    // source separated), its glottal closure, the weights the application
    // reads and the transformation of the envelope into a correction.
    virtual void process(AnaFrame* frame) = 0;
    // Adds the frame's envelope correction to its spectrum.
    virtual void applyEnv(DataFrameAna* frame, DataFrameAna const* reference) = 0;

    // The frame's log envelope (and, with the envelope phase, its phase)
    // by the estimator that setup prepared.
    virtual void calcEnvelope(AnaFrame* frame, FloatVectorDC& env, FloatVectorDC& envPhase) = 0;
    // The true-envelope lines of the analysis report, for these settings.
    virtual void printTrueEnvelope(EnvelopeEstimation const& estimation) = 0;
    // The cepstrum of the latest true envelope; null before there is an estimator.
    virtual FloatVectorDC const* trueEnvelopeCepstrum() const = 0;
    // The stage's lines of the analysis report.
    virtual void print() = 0;

    virtual bool trueEnvelope() const = 0;
    virtual bool keepsPhase() const = 0;
    virtual bool estimatesRd() const = 0;
    virtual bool replacesPeaks() const = 0;
    // Scaling, dynamic scaling, a glottal transformation or warping is asked
    // for, which transforms envelopes even without transposition.
    virtual bool transformsWithoutTransposition() const = 0;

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
    virtual void scaleLogEnvelope(FloatVectorDC& logAmp, Scaling const& scaling, float energy, float norm,
                                  bool specNorm) = 0;

    // The voiced rescale factor and its threshold, which the analysis report
    // shows with voiced/unvoiced estimation; no option sets them, so they
    // keep these neutral values.
    static constexpr float kVoicedRescaleFactor = 1.0f;
    static constexpr float kVoicedRescaleThreshold = 0.0f;
};

using EnvelopeStageFactory = std::unique_ptr<EnvelopeStage> (*)(Globals* globals, int channel, int analysisIndex);

void setEnvelopeStageFactory(EnvelopeStageFactory factory);
// The stage of an analysis, its parameters not yet set; null when no
// factory is installed.
std::unique_ptr<EnvelopeStage> makeEnvelopeStage(Globals* globals, int channel, int analysisIndex);

} // namespace qvx_internal
