#pragma once

// The envelope processor of an analysis or synthesis channel: the envelope
// settings of one analysis, the time-varying scaling, warping and glottal
// parameters, the lip radiation, the glottal-source estimators, the Bark
// bands and the work vectors of the envelope operations. It turns each
// frame's estimated envelope into the log-domain correction that the
// application adds to the frame's spectrum. Construction and sizing, the
// warping, the weights, the transformation, the application, the analysis
// stage and the report live in sources named after them.

#include <memory>
#include <string>

#include "analysis/EnvelopeStage.h"
#include "envelope/BarkBands.h"
#include "envelope/FftEnvelope.h"
#include "fft/FBpf_DynScale.h"
#include "framework/EnvComponent.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/Indices.h"
#include "grelm/ParameterHandler.h"
#include "grelm/cplx.h"
#include "transform/EnvManipParamsBase.h"
#include "transform/EstimGCIData.h"
#include "transform/EstimRdData.h"
#include "transform/FBpf_Distortion.h"
#include "transform/LFGlottModel.h"

class AnaFrame;
class DataFrameAna;
class FrameHeader;
class PeakProcessor;
struct Globals;
struct ParametresAnalyseur;

namespace qvx_internal {

struct EnvScalingBase;

class EnvelopeProcessor : public EnvelopeStage {
public:
    using AmpEnv = qvx_2_99_94::EnvComponent<float, false>;
    using PhaseEnv = qvx_2_99_94::EnvComponent<float, true>;
    using FloatVector = grelm::Container::GrelmVector<float>;
    using FloatVectorDC = grelm::Container::GrelmVectorDC<float>;

    // channel and analysisIndex: where its handlers find their real-time
    // slots and its warp and scaling files their run.
    EnvelopeProcessor(Globals* globals, int channel, int analysisIndex);
    EnvelopeProcessor(EnvelopeProcessor const&) = delete;
    EnvelopeProcessor& operator=(EnvelopeProcessor const&) = delete;
    ~EnvelopeProcessor() override;

    // Makes the analyses of every run create their processors as this class.
    static void install();

    // The stage's life (see EnvelopeStage).
    void setParams(ParametresAnalyseur const& params, bool shapeInvariance) override;
    void setup(Setup const& setup) override;
    void reset() override;
    Sequence estimateSource(AnaFrame* frame) override;
    void endSequence() override;
    void decodeSequence(Position first, Position last) override;
    void process(AnaFrame* frame) override;

    void calcEnvelope(AnaFrame* frame, FloatVectorDC& env, FloatVectorDC& envPhase) override;
    FloatVectorDC const* trueEnvelopeCepstrum() const override;

    // Per frame: the statistics that the application reads, the
    // transformation of the frame's envelope into a correction, and the
    // application of that correction to the spectrum.
    void prepEnvWeights(DataFrameAna* frame);
    void transformEnvelope(DataFrameAna* frame, PeakProcessor& peaks, bool envelopeOut, bool specNorm);
    void applyEnv(DataFrameAna* frame, DataFrameAna const* reference) override;

    // The envelope moved along the frequency axis by the warping function,
    // the frame's transposition and "-envtr".
    void warpEnvelope(FrameHeader const& header, float f0, AmpEnv const& inAmp, PhaseEnv const& inPha, AmpEnv& outAmp,
                      PhaseEnv& outPha);
    // The compensation map written out as one source position per bin 0..N/2.
    void getWarpFun(FloatVector const& amp, grelm::grelm_indices::Range<int>& range, FloatVector& out, float tau,
                    float f0);
    void createWarpScale(float tau, float pivot, grelm::grelm_indices::Range<int> const& range, FloatVector& out);

    // The linear amplitude (and, when phase is given, the phase) of the
    // glottal source at bins 0..N/2 for a frame's f0 and voiced/unvoiced
    // cut-off (Hz) and the LF shape; a source level that is not positive is
    // found near the cut-off and written back. Frames the model cannot
    // describe get the neutral source (amplitude 1, phase 0).
    void createGlottalFormantEnvelope(float f0, float alpha, float asym, float te, float ta, float epsTa,
                                      float maxVoicedFreq, float& sourceLevel, FloatVectorDC& env,
                                      FloatVectorDC* phase);
    // A neutral (log gain 0) source for a frame without a source model.
    void createSourceSpecForZeroFrames(AnaFrame* frame);

    void print() override;
    void printTrueEnvelope(EnvelopeEstimation const& estimation) override;

    bool trueEnvelope() const override { return mTrueEnv; }
    bool keepsPhase() const override { return mWithPhase; }
    bool estimatesRd() const override { return mEstimRd; }
    bool replacesPeaks() const override { return mPeakReplace; }
    bool transformsWithoutTransposition() const override;
    bool scalesEnvelopes() const override;
    Scaling envelopeScalingAt(FrameHeader const& frame) override;
    void scaleLogEnvelope(grelm::Container::GrelmVectorDC<float>& logAmp, Scaling const& scaling, float energy,
                          float norm, bool specNorm) override;

    // What the settings and the sizes made, as the transformation reads it.
    float binWidthHz() const { return mBinWidthHz; }
    bool randomAboveVuf() const { return mRandomAboveVuf; }
    bool vufPrewarp() const { return mVufPrewarp; }
    bool glottalTransform() const { return mGlottTransform; }
    double cepstralSmoothing() const { return mCepSmoothing; }
    ParameterHandler<true> const& glottalRd() const { return mGlottRd; }
    ParameterHandler<false> const& envelopeScale() const { return mEnvScale; }
    EnvManipParamsBase<FBpf_DynScale> const& dynamicScaling() const { return mDynScaleParams; }
    LFGlottModel& glottalModel() { return mGlottModel; }
    grelm::sig_proc::BarkBands<float> const& barkBands() const { return mBarkBands; }
    AmpEnv const& radiationAmp() const { return mRadiationAmp; }
    AmpEnv const& radiationAmpLog() const { return mRadiationAmpLog; }
    float radiationPhase() const { return mRadiationPha; }
    // The last transformation's work: the amplitudes and phases it handed
    // the peak replacement, the transformed envelope, and the application's
    // phase state.
    FloatVector const& replacementAmp() const { return mWorkAmp; }
    FloatVector const& replacementPhase() const { return mWorkPha; }
    AmpEnv const& transformedAmp() const { return mvEnvAmpTransformed; }
    PhaseEnv const& transformedPhase() const { return mvEnvPhaTransformed; }
    FloatVectorDC const& envelopePhaseState() const { return mEnvPhaseState; }

private:
    Globals* mGlobals;
    int mChannel;
    int mAnalysisIndex;
    // What the analysis handed at connect.
    Setup mSetup;
    // The phase and frequency copies, once any frame asked for them, are
    // made of every frame after it.
    bool mCopyRequest = false;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    double mSamplePeriod = 0.0;
    float mBinWidthHz = 0.0f;
    float mVuReAmount = 1.0f;
    bool mVufPrewarp = true;
    int mTransMode = 0;
    bool mShapeInvariance = false;
    bool mTrueEnv = false;
    bool mWithPhase = false;
    AmpEnv mRadiationAmp;
    AmpEnv mRadiationAmpLog;
    float mRadiationPha = 0.0f;
    bool mEnvTransInHz = false;
    float mEnvTrans = 0.0f;
    bool mUseBarkBands = false;
    grelm::sig_proc::BarkBands<float> mBarkBands;
    float mFreqLimit = 0.0f;
    EnvManipParamsBase<FBpf_Distortion> mWarpParams;
    EnvManipParamsBase<FBpf_DynScale> mDynScaleParams;
    double mCepSmoothing = 700.0;
    AmpEnv mvEnvAmpTransformed;
    PhaseEnv mvEnvPhaTransformed;
    ParameterHandler<false> mEnvScale;
    ParameterHandler<false> mEnvLevelScale;
    EnvScalingBase* mEnvScaling = nullptr;
    bool mEstimRd = false;
    bool mGlottTransform = false;
    EstimRdData mRdEstimator;
    LFGlottModel mGlottModel;
    EstimGCIData mGciEstimator;
    ParameterHandler<true> mGlottRd;
    ParameterHandler<true> mGlottOpenCoef;
    ParameterHandler<false> mGlottAm;
    ParameterHandler<false> mGlottTa;
    ParameterHandler<true> mGlottRdTrans;
    ParameterHandler<true> mGlottOpenCoefTrans;
    ParameterHandler<false> mGlottAmTrans;
    ParameterHandler<false> mGlottTaTrans;
    bool mRandomAboveVuf = true;
    bool mPeakReplace = false;
    bool mGlottScale = false;
    bool mEstimGci = false;
    // The analysis's frame envelope.
    FftEnvelope mEstimator{0};
    FloatVector mWorkAmp;
    FloatVector mWorkPha;
    FloatVector mWorkPhaLim;
    grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>> mWorkSpec;
    std::string mMessage;

    // The application's envelope-phase state, its warped weighting curve,
    // weighted amplitudes, and the frame's time map (times in samples).
    FloatVectorDC mEnvPhaseState;
    FloatVector mWarpedWeights;
    FloatVector mWeightedAmp;

    // An LF shape, from its start values.
    struct LFShape {
        float te = -1.0f;
        float asym = 0.7452f;
        float ta = 0.038f;
        float epsTa = 1.0f;
    };
    // The shape from the model handlers that are given, at the frame's time;
    // returns alpha.
    float shapeFromHandlers(ParameterHandler<true> const& te, ParameterHandler<false> const& asym,
                            ParameterHandler<false> const& ta, DataFrameAna const& frame, LFShape& shape);

    // True when the run's shared weights were built for this frame's bin count;
    // otherwise warns once per process.
    bool weightsFit(int bins) const;
    void applyBandEnergies(DataFrameAna* frame, float tr, float a0);
    void applyLevel(DataFrameAna* frame);
    void glottalSource(AnaFrame* frame);
    void transformSource(DataFrameAna* frame, bool envelopeOut);
    void replaceWithModelPeaks(DataFrameAna* frame, PeakProcessor& peaks);
    // The frame's Rd; whether the frame opens or closes a sequence.
    Sequence estimateRd(AnaFrame* frame);
    // The glottal source is estimated and kept apart from the filter.
    bool separatesSource() const { return mEstimRd || (mPeakReplace && mShapeInvariance); }
    // The steps of process: the envelope of a silent frame; the envelope of
    // a frame with signal, from its source to its transformation.
    void modifySilentEnvelope(AnaFrame* frame);
    void modifyEnvelope(AnaFrame* frame);
    // The steps of transformEnvelope: the refusal of a transformation asked
    // for on a frame without an envelope; a silent frame, which is only
    // scaled; the scaling of the transformed envelope; the transformed
    // envelope stored into the frame (as the output itself, or as the
    // correction the application adds to its spectrum).
    void refuseWithoutEnvelope(DataFrameAna const& frame);
    void transformSilentEnvelope(DataFrameAna* frame, float level, bool envelopeOut, bool specNorm);
    void scaleTransformed(DataFrameAna* frame, float level, bool envelopeOut, bool specNorm);
    void storeTransformed(DataFrameAna* frame, bool envelopeOut);
    void outputTransformed(DataFrameAna* frame);
};

// Resamples x along the map from target positions T to source positions O
// (bins; linear between break points) into y.
void freqDistort(grelm::Container::GrelmVector<float> const& T, grelm::Container::GrelmVector<float> const& O,
                 grelm::Container::GrelmVectorDC<float> const& x, grelm::Container::GrelmVectorDC<float>& y);

// The offset of the vertex of the parabola through three equally spaced values.
float getMaxLoc(float a, float b, float c);

} // namespace qvx_internal
