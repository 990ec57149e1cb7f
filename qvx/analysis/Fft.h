#pragma once

// The phase-vocoder analysis method: turns each spectrum frame of the raw FFT
// module into an AnaFrame with amplitudes, phases, frequencies, classified
// sinusoids and phase-locked peak lobes, and drives the later stages over a
// queue of frames (transients, voiced/unvoiced cut-off, envelope, peaks). One
// per channel and track. Set-up, frame processing, the stages and the report
// live in separate sources named after them.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnaFrame.h"
#include "analysis/AnalysisPeakStage.h"
#include "analysis/AnalysisMethod.h"
#include "analysis/ChannelPeakLocking.h"
#include "analysis/Demodulation.h"
#include "analysis/EnvelopeEstimation.h"
#include "analysis/PeakProcessor.h"
#include "analysis/PhaseLocking.h"
#include "analysis/SinusoidClassifier.h"
#include "analysis/TransientDetector.h"
#include "analysis/VufEstimator.h"
#include "fft/PlanCaches.h"
#include "framework/CodeE.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/Indices.h"
#include "grelm/ParameterHandler.h"
#include "grelm/QVXQueue.h"
#include "grelm/QueueRoom.h"

class FftFrame;
class Module;
class Module_Resampler;
struct Globals;
template <class T>
class PeakSLInfo2;
namespace qvx_internal {
class EnvelopeStage;
}

class Fft : public AnalysisMethod {
public:
    using FrameQueue = qvx_2_99_94::QVXQueue<AnaFrame*>;
    using Position = FrameQueue::iterator;
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;
    template <class T>
    using VectorDC = grelm::Container::GrelmVectorDC<T>;
    using BoolEl = grelm::grelm_indices::BoolEl;
    using Handler = ParameterHandler<false>;

    // Cursors of the stages in the frame store; kEnd keeps the end position.
    enum Cursor : int {
        kClassify,
        kTransPeaks,
        kTransient,
        kTransientCopy,
        kMove,
        kPhase,
        kPhaseCopy,
        kStereo,
        kVuf,
        kEnvelope,
        kModify,
        kPeaks,
        kOutput,
        // Transient detection's own position and the next frame of its movement stage.
        kDetect,
        kMoveNext,
        // The next frame position the channels agree on a transient state.
        kSync,
        kEnd,
        kCursorCount
    };

    using PeakId = ChannelPeakLocking::PeakId;

    Fft(Module_Analyseur* owner, int channel);
    ~Fft() override;

    void init(ParametresAnalyseur* params) override;
    int run_analysis(DataFrame* in, DataFrame* out) override;
    DataFrame* fct_connect(Module_Analyseur* module, DataFrame* in) override;
    void fct_print(Module_Analyseur* module) override;
    void reset() override;
    // Makes the frames a widened range of the run needs; safe beside the
    // thread that runs the analysis (Globals::reserveForRange).
    void reserveForRange() override;
    DelaySource::AnalysisDelay delayInfo() const override;

    void initWindowDependencies();
    bool needCplxWithTrend() const;

    // What the envelope processor asks of the analysis.
    bool envNeedSinPeakModels(qvx_internal::EnvelopeStage const* processor) const;
    bool envDoClassSinusoids(qvx_internal::EnvelopeStage const* processor) const;
    bool needEnvelopeProcessorWithoutTransposition(qvx_internal::EnvelopeStage const* processor) const;
    // The processor needs the extrema lists (for peak models or Rd estimation).
    bool envListRequest() const;

    // Frame processing.
    int InitProcessing(FftFrame const* input, AnaFrame* frame);
    void prepareEnvelopeWarp(DataFrame const* input, AnaFrame* frame);
    void adjustMinPos(AnaFrame* frame);
    void fixFrameIteratorsFromEnd();

    // The stages, each returning the oldest frame it still needs.
    void afpClassifySinusoids();
    void classifySinusoidsNew(AnaFrame* frame, VectorDC<signed char>& classes, int& firstBin, float& sinusoidEnergy,
                              VectorDC<int>& bounds);
    void adaptSinThresholds(int windowLength, float mainLobeWidth);
    // The classifier holding the track's calibration: this channel's once
    // calibrated, else the calibrating channel's.
    SinusoidClassifier const& sinusoidCalibration() const;
    void afpClassifyTransPeaks();
    Position afpTransdetect(bool flush);
    Position afpMoveCurrFrameTransDet();
    Position afpPhaseSync();
    Position afpSyncAllChannels(Position& movePosition);
    Position afpFinalizeVUF();
    Position afpModifyEnv();
    // Ends the voiced sequence whose Rd values wait for decoding, where a
    // frame closes it: the estimator forgets it, and its decoded Rd track
    // goes into its frames, up to the envelope position.
    void viterbiSmoothRd();
    // With shape invariance and "-keepUV": whether the frame lies in an
    // unvoiced zone, whose time map then trades transposition for dilation;
    // keep is the oldest frame the decision still needs. False while the
    // queue does not reach far enough ahead.
    bool modifyDilationAndTranspositionParameters(AnaFrame* frame, bool endSeen, double endTime, Position& keep);
    // The frame's log envelope (and, with mEnvPhase, its phase) from the
    // windowed signal (LPC) or the amplitudes (true envelope) held in env.
    // The estimators sit above the analysis: the envelope processor holds
    // one, and a method without a processor has no envelope to compute.
    void calcEnvelope(AnaFrame* frame, VectorDC<float>& env, VectorDC<float>& envPhase);
    Position afpProcessPeaks();
    // The frame of the store before the one at p, when the one at p has an
    // envelope to apply and asks for it.
    static AnaFrame const* envelopeReference(FrameQueue const& frames, FrameQueue::const_iterator p);
    // The frame's own voiced/unvoiced cut-off (VufEstimator::frameCutoff).
    float getVufFromSinuoids2(AnaFrame* frame, int firstBin, double& state);
    // The main lobe of the frame's window, in bins.
    float lobeBins(AnaFrame const* frame) const;

    // --- transients: the detector's steps under the analysis' names.
    static constexpr double kNoSpread = TransientDetector::kNoSpread;
    double getTransStartEndPosition(double t, Vector<BoolEl> const& bins,
                                    grelm::Container::VectorSlice<float> const& amp,
                                    grelm::Container::VectorSlice<float> const& phase,
                                    VectorDC<DataFrame::Cplx> const& spectrum, VectorDC<int> const& minima,
                                    VectorDC<int> const& peaks, int step, int W, double& start, double& end,
                                    double& spread)
    {
        return mTransient.getTransStartEndPosition(t, bins, amp, phase, spectrum, minima, peaks, step, W, start, end,
                                                   spread);
    }
    void getTDBands() { mTransient.getTDBands(); }
    void getTDHarmBands() { mTransient.getTDHarmBands(); }
    void updateActAndPast(AnaFrame* frame) { mTransient.updateActAndPast(frame); }
    void evaluateTDBands(AnaFrame* frame, grelm::Container::GrelmMatrix<float>& matrix, int column, bool initialise)
    {
        mTransient.evaluateTDBands(frame, matrix, column, initialise);
    }

    // Phase locking of one frame.
    void phase_sync_no_transients(AnaFrame* frame, float, Vector<float> const& dev);
    void phase_sync_with_transients(AnaFrame* frame, bool keepTransientRegions, float p1, float p2, float p3, float,
                                    Vector<float> const& dev);
    void completeMinMaxPos(AnaFrame* frame);

    // The stages the analysis conducts, for what looks into one of them.
    TransientDetector const& transientDetector() const { return mTransient; }
    Demodulation const& demodulation() const { return mDemodulation; }
    SinusoidClassifier const& sinusoidClassifier() const { return mSinusoids; }
    VufEstimator const& vufEstimator() const { return mVufEstimator; }
    AnalysisPeakStage const& peakStage() const { return mPeakStage; }
    PeakProcessor const* peakProcessor() const { return mPeakProc.get(); }
    PhaseLocking const& phaseLocking() const { return mPhaseLocking; }
    ChannelPeakLocking const& channelLocking() const { return mChannelLocking; }
    qvx_internal::EnvelopeStage const* envelopeStage() const { return mEnvProc.get(); }
    // The frame store, oldest first.
    FrameQueue const& frames() const { return mFrames; }
    // The frames wait in the store for the later stages (else each is passed on as it is made).
    bool queueMode() const { return mQueueMode; }
    // Queue mode where no stage asks for it: the frames that come out are
    // the same, some a call later. Before the first frame; the store is reset.
    void holdFramesInQueue();
    int fftSize() const { return mFftSize; }
    double samplePeriod() const { return mSamplePeriod; }
    // The analysis window's main lobe in bins, scaled to the longest window.
    float mainLobeWidth() const { return mMainLobeWidth; }
    // The largest move of an F0 track that frequency demodulation follows, in Hz.
    float demodulationLimit(AnaFrame const* frame) const;
    // "-envf0max" or "-envorder" as given (mValid only then).
    Handler const& trueEnvOrderParam() const { return mTrueEnvOrderParam; }

    // The true-envelope lines of the report, by the envelope processor's estimator.
    void printTEnvInfo();
    // The frame envelope's settings, as the envelope stage estimates with them.
    EnvelopeEstimation envelopeEstimation() const;

protected:
    // What the envelope and pitch methods built on this analysis read of it.
    Module_Analyseur* owner() const { return mOwner; }
    bool envPhase() const { return mEnvPhase; }
    // The true-envelope order of a frame that has no estimate of its own:
    // the given order, or the one its highest F0 asks for, at the frame's time.
    int givenTrueEnvOrder(AnaFrame const& frame) const;
    // The true envelope's order follows each frame's F0 ("-envorder auto").
    bool autoOrder() const { return mAutoOrder; }
    int trueEnvOrder() const { return mTrueEnvOrder; }

private:
    // The multi-channel step of marker thinning walks every channel's queue
    // in step with the leading channel's cursors.
    friend void moveSyncFrameTransDet(std::vector<Fft*>& channels);

    // --- links and sizes
    Module_Analyseur* mOwner;
    std::unique_ptr<qvx_internal::EnvelopeStage> mEnvProc;
    std::unique_ptr<PeakProcessor> mPeakProc;
    double mSampleRate = 0.0;
    double mSamplePeriod = 0.0;
    int mFftSize = 0;
    float mBinWidth = 0.0f;
    // The analysis window's main lobe in bins, scaled to the longest window.
    float mMainLobeWidth = 0.0f;
    int mChannel;

    // --- inter-channel phase synchronisation
    ChannelPeakLocking mChannelLocking;
    std::vector<Fft*> mSyncChannels;
    // The frames of every channel at the position being aligned.
    VectorDC<AnaFrame*> mStereoFrames;
    void syncTransientFrames(std::vector<Fft*>& channels);
    void pairStereoPeaks(std::vector<Fft*>& channels);
    void syncPhaseStereoPeaks(grelm::grelm_indices::Range<int> const& bins, PeakId const& master, PeakId const& slave,
                              VectorDC<AnaFrame*> const& frames);

    // --- voiced/unvoiced demodulation ("-vu_dem"): the method's own
    // resampler, its input (the windowed samples of the newest frame), the
    // re-analysed frame and the demodulated samples.
    // The flattening of modulated frames for the cut-off estimation.
    Demodulation mDemodulation;
    // The cut-off of a frame that asks for estimation: from a demodulated
    // copy of it when one can be made, else from the frame.
    float estimateVuf(AnaFrame* frame, int firstBin, float sinusoidEnergy);
    // Demodulates the frame's samples and classifies the re-analysed copy;
    // false when nothing was re-analysed.
    bool demodulate(AnaFrame const* frame, int& firstBin);

    // --- the frame store and its cursors
    FrameQueue mFrames;
    // Frames made beside a playing run for a wider range, until the store takes them.
    qvx_2_99_94::QueueRoom<AnaFrame*> mFrameRoom;
    // The analysis step's shortening by the transpositions set when connected.
    double mConnectShortening = 1.0;
    Position mPos[kCursorCount];
    bool mQueueMode = false;
    bool mEnded = false;
    double mLastFrameTime = -4611686018427387904.0;

    // --- sinusoid classification
    SinusoidClassifier mSinusoids;

    // --- voiced/unvoiced settings
    bool mVufOn = false;
    // The voiced/unvoiced cut-off.
    VufEstimator mVufEstimator;

    // --- transients: whether they are detected (and preserved), and the
    // detection stage; marker thinning across frames works on the queue.
    bool mPreserveTransients = false;
    bool mDetectTransients = false;
    TransientDetector mTransient;
    // Marker thinning: whether X's marker beats Y's; whether a frame's marker
    // is strong enough; clearing a dropped marker with its transient's frames
    // back to the output position.
    bool markerBeats(AnaFrame const* X, AnaFrame const* Y) const;
    bool markerQualifies(AnaFrame const* F, float minStrength, float minLevel) const;
    void dropMarker(Position at);
    // Frames of the list within minimum distance m0 of virtual time V,
    // from the output position up to the detection position.
    template <class Visit>
    void visitNeighbours(double V, double m0, Visit visit);
    void releaseMoved(double lastTime, bool endSeen);
    // The end of the data has passed the movement stage: no keep time any more.
    bool mMoveEndSeen = false;

    // --- envelope settings
    int mEnvMethod = 260;
    Handler mEnvOrder;
    int mTrueEnvOrder = 30;
    // "-envf0max" (a highest F0, mTrueEnvOrderIsMaxF0) or "-envorder": valid
    // only when given; a real-time slot changes the order frame by frame.
    Handler mTrueEnvOrderParam;
    bool mTrueEnvOrderIsMaxF0 = false;
    double mTrueEnvResolution = -1.0;
    bool mAutoOrder = false;
    float mAutoOrderScale = 1.0f;
    float mTrueEnvDiff = 2.0f;
    // The frame-sized transforms of the transient position, the sinusoid
    // thresholds and the demodulation.
    libfft::PlanCaches mPlans;
    // The envelope processor's envelope-phase flag, copied when it is linked.
    bool mEnvPhase = false;
    bool mEnvForTranspositionOnly = false;
    bool mEnvWarpUsed = false;
    bool mEnvRequest = false;
    // The first frame of a voiced sequence whose Rd values wait for decoding
    // (the queue's end: none); "-keepUV" T and D, and whether the current
    // frame is in an unvoiced zone.
    Position mPendingRd;
    bool mKeepUvT = false;
    bool mKeepUvD = false;
    bool mUnvoicedZone = false;

    // --- other requests
    bool mPeakModelRequest = false;
    bool mShapeInvariance = false;
    bool mFurtherVuf[2] = {};
    bool mChannelSync = false;
    int mTranspositionMode = 0;
    bool mDilation[2] = {};
    bool mTEnvReport = false;
    bool mAnalysisDataOutput = false;
    bool mEnvelopeOutput = false;
    bool mSynTransposition = false;

    // --- phase locking
    PhaseLocking mPhaseLocking;
    // What the earlier stages decided for a frame that phase locking needs.
    PhaseLocking::FrameFacts lockingFacts(AnaFrame const* frame) const;

    // --- peaks
    AnalysisPeakStage mPeakStage;
    // What the run asks of the peak stage.
    AnalysisPeakStage::Needs peakNeeds() const;

    // --- work vectors
    // The window's transform, oversampled when the window is long for the FFT.
    Vector<float> mWindowTransform;
    Vector<float> mWinMagnitude;

    // The report's transient and voiced/unvoiced settings.
    void printTransientSettings(Globals const& g, int track) const;
    void printVoicedUnvoicedSettings(Globals const& g, int track) const;
    // The steps of init: the run's requests, the envelope processor, each
    // stage's settings, and the representation they need.
    void readRequests(ParametresAnalyseur const& p);
    void linkEnvelopeProcessor(ParametresAnalyseur const& p);
    void setStageParams(ParametresAnalyseur const& p);
    void readEnvelopeOrder(ParametresAnalyseur const& p, grelm::Container::GrelmVectorDC<double>& slots);
    void chooseRepresentation();
    // The steps of fct_connect.
    AnaFrame* connectOutput(Module_Analyseur* module);
    void setupStages();
    void resolveTrueEnvelopeOrder();
    bool peakProcessorUsed() const;
    void chooseQueueMode();
    void reserveTransientLookahead();
    void requestRawAnalysis();
    // The steps of InitProcessing: a silent frame, the spectra of an active
    // one, and the envelope the frame brings.
    void initSilentFrame(FftFrame const* input, AnaFrame* frame);
    void initActiveFrame(FftFrame const* input, AnaFrame* frame);
    void initFrameEnvelope(FftFrame const* input, AnaFrame* frame);
    void sizeFrequencies(AnaFrame* frame) const;

    ParametresAnalyseur* mParams = nullptr;
    Globals* globals() const;
    int track() const;
    bool classificationNeeded() const;
    bool vufNeeded() const;
    void pushSentinel();
    AnaFrame* newFrame() const;
    // A free frame, or a new one; a recycled one is cleared when asked.
    AnaFrame* takeFrame(bool clear);
    // Frames for the look-ahead at the run's shortest analysis step, and the
    // history and medians for the shortest step any range can bring.
    void reserveForShortestStep();
    // The frames the look-ahead holds when the step is the longest window's
    // hop shortened by the given factor.
    int framesAtShortening(double shortening) const;
    // The track's longest window, and its shortest window's hop in seconds
    // shortened by the given factor.
    struct StepAt {
        int longest;
        double step;
    };
    StepAt stepAt(double shortening) const;
    int outputStatus(Position m, Position t, Position p, Position v, Position e, Position k, DataFrame* out);
};

// Marker thinning of several synchronised channels in step; channel 0 leads.
void moveSyncFrameTransDet(std::vector<Fft*>& channels);

// The analysis module with its Fft method for one channel and track.
Module_Analyseur* new_fft(ParametresAnalyseur* params, Globals* globals, int channel, int track);

// The mean over time of the piecewise-linear curve through (t[i], v[i]).
double getMeanPL(grelm::Container::GrelmVectorDC<double> const& t, grelm::Container::GrelmVectorDC<double> const& v);

// Revisions of the peak stage's source unit.
char const* version_analyse_peakmod_fft();
char const* version_peakmod_sinas();

// The catalogue text of a representation code.
char const* getCodeName(CodeE code);
