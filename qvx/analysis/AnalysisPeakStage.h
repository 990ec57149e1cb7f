#pragma once

// The analysis-side peak stage: each finished frame's peaks are remixed in
// place (when the transposition is done in time, or there is none) or
// shifted in the spectrum for the transposition, the frame's envelope is
// applied and its polar form rebuilt. When the synthesis transposes
// ("-syntr"), only the peaks' parameters are estimated here.

#include <string>

#include "analysis/AnaFrame.h"
#include "analysis/PeakProcessor.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"

struct Globals;
struct ParametresAnalyseur;
template <class T>
class PeakSLInfo2;
namespace qvx_internal {
class EnvelopeStage;
}

class AnalysisPeakStage {
public:
    using Handler = ParameterHandler<false>;
    using FloatVector = grelm::Container::GrelmVector<float>;

    struct Params {
        // 0 transposes in time, 1 chooses per frame, 2 in the spectrum.
        int transMode = 0;
        // "-syntr": the synthesis transposes; only the peaks' parameters are estimated.
        bool synthesisTransposes = false;
        // The peak estimators: slope count, largest slope, oversampling.
        int estimatorSlopes = 200;
        double estimatorMaxSlope = 5.0;
        int estimatorOversampling = 2;
        // The remix takes the residual for the noise.
        bool remixUsesResidual = false;
    };

    // What the run asks of the stage, decided when it connects.
    struct Needs {
        // The track's peak estimators are bound.
        bool estimators = false;
        // With "-syntr", the peaks' parameters are estimated for a later user.
        bool peakParameters = false;
    };

    void setParams(ParametresAnalyseur const& p);
    Params const& params() const { return mParams; }
    // The "-vu_remix" text: the gains of sinusoids and noise and where they apply.
    void readRemix(std::string const& text, grelm::Container::GrelmVectorDC<double>& slots, int channel);
    bool mixing() const { return mSinMix.mValid; }
    // The remix settings, when the remix is on.
    void printRemix() const;

    // Binds the track's peak estimators and sizes the phase memories; main thread, at connect.
    void setup(Globals* globals, int track, int fftSize, double sampleRate, PeakProcessor* peaks,
               qvx_internal::EnvelopeStage* envelopes, Needs const& needs);
    // The phase memories carry from frame to frame.
    void reset() {}

    // The stage for one frame; reference is the frame the envelope
    // application may take frequencies from (or null).
    void process(AnaFrame* frame, AnaFrame const* reference);
    void processTimeDomain(AnaFrame* frame, AnaFrame const* reference);
    void processFrequencyDomain(AnaFrame* frame, AnaFrame const* reference);
    void extractPeaks(AnaFrame* frame);
    // Refers the frame's complex spectrum to the window centre, once.
    void centreSpectrum(AnaFrame* frame);
    // The track's peak estimator for the frame's window length.
    PeakSLInfo2<float> const* peakEstimator(AnaFrame const* frame) const;

    // The phases of the previous frame and their change.
    FloatVector const& phaseMemory() const { return mPhaseMemory; }
    FloatVector const& phaseChangeMemory() const { return mPhaseChangeMemory; }

private:
    // Whether the frame is transposed by shifting its peaks.
    bool inSpectrum(AnaFrame const* frame) const;
    PeakProcessor::Remix remix() const;

    Params mParams;
    Needs mNeeds;
    Globals* mGlobals = nullptr;
    int mTrack = 0;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    PeakProcessor* mPeaks = nullptr;
    qvx_internal::EnvelopeStage* mEnvelopes = nullptr;
    Handler mSinMix;
    Handler mNoiseMix;
    bool mMixBelowVuf = false;
    float mMixBelowHarmonic = 0.0f;
    FloatVector mPhaseMemory;
    FloatVector mPhaseChangeMemory;
};
