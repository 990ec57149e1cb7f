#pragma once

// The synthesis-side twin of the analysis peak stage ("-syntr"): the frame's
// envelope weights, its peaks remixed in place or shifted for the
// transposition, and its envelope transformed and applied, right before the
// frame is decoded. The processors exist only where the run asks for the
// transformation; the peak estimators it reads are the run's, bound at connect.

#include <memory>
#include <string>

#include "grelm/GrelmVector.h"
#include "grelm/ParameterHandler.h"

#include "analysis/PeakProcessor.h"

class DataFrameAna;
struct Globals;
struct ParametresAnalyseur;
namespace qvx_internal {
class EnvelopeProcessor;
}

class SynthPeakStage {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;

    struct Params {
        // 0 transposes in time (after the synthesis), 1 chooses per frame, 2 in the spectrum.
        int transMode = 0;
        // The peak estimators: slope count, largest slope, oversampling.
        int estimatorSlopes = 200;
        double estimatorMaxSlope = 5.0;
        int estimatorOversampling = 2;
        // The remix takes the residual for the noise.
        bool remixUsesResidual = false;
    };

    SynthPeakStage(Globals& globals, int channel);
    ~SynthPeakStage();
    SynthPeakStage(SynthPeakStage const&) = delete;
    SynthPeakStage& operator=(SynthPeakStage const&) = delete;

    void setParams(Params const& params) { mParams = params; }
    Params const& params() const { return mParams; }
    // The envelope and peak processors of the transformation.
    void createProcessors(ParametresAnalyseur const& analysis, bool shapeInvariance);
    // The "-vu_remix" text: the gains of sinusoids and noise and where they apply.
    void readRemix(std::string const& text);
    // The processors' sizes, the transient table and the peak estimators
    // that the transformation reads; main thread, at connect.
    void setup(int fftSize, double sampleRate);
    void reset();
    // The transformation of one analysis frame, in place; frequencyDomain:
    // the frame is transposed here by shifting its peaks, else only remixed.
    void process(DataFrameAna* ana, bool frequencyDomain);
    // The remix settings, when the remix is on.
    void print() const;

    PeakProcessor const& peakProcessor() const { return *mPeaks; }
    FloatVector const& phaseMemory() const { return mPhaseMemory; }
    FloatVector const& phaseChangeMemory() const { return mPhaseChangeMemory; }
    ParameterHandler<false> const& sinMix() const { return mSinMix; }
    ParameterHandler<false> const& noiseMix() const { return mNoiseMix; }
    bool mixBelowVuf() const { return mMixBelowVuf; }
    float mixBelowHarmonic() const { return mMixBelowHarmonic; }

private:
    void shiftPeaks(DataFrameAna* ana, PeakProcessor::Remix const& remix);
    void remixPeaks(DataFrameAna* ana, PeakProcessor::Remix const& remix);

    Globals& mGlobals;
    int mChannel;
    Params mParams;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    std::unique_ptr<qvx_internal::EnvelopeProcessor> mEnvelopes;
    std::unique_ptr<PeakProcessor> mPeaks;
    // The peaks' phases and phase changes carried from frame to frame, sized by the first frame.
    FloatVector mPhaseMemory;
    FloatVector mPhaseChangeMemory;
    ParameterHandler<false> mSinMix;
    ParameterHandler<false> mNoiseMix;
    bool mMixBelowVuf = false;
    float mMixBelowHarmonic = 0.0f;
};
