#pragma once

// The sinusoidal-peak processor of one channel: its settings (transient
// remix handlers, peak replacement) and the per-bin state and work vectors
// of the peak stages, sized once per connection so that frames allocate
// nothing. Owned by the analysis method and by the synthesis module; the
// frame operations come with the peak stage. Peak replacement
// (qvx/transform/PeakReplacement.h) works on the tables it keeps here.

#include "grelm/GrelmVector.h"
#include "grelm/Indices.h"
#include "grelm/ParameterHandler.h"
#include "grelm/VectorRange.h"
#include "grelm/cplx.h"

class DataFrameAna;
struct Globals;
struct ParametresAnalyseur;
template <class T>
class PeakSLInfo2;

// Peak class codes of a bin, in one byte.
struct SNPeakClasses {
    static constexpr int cNoise = 0;
    static constexpr int cSinusoid = 63;
    static constexpr int cSinusoidBeforeTransient = 128;
    static constexpr int cSyntheticSinusoid = 192;
    static constexpr int cSinusoidKindMask = 192;
};

class PeakProcessor {
public:
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;
    using Cplx = grelm::grelm_cplx_class::cplx<float>;
    using Flags = grelm::Container::VectorRange<grelm::grelm_indices::BoolEl const>;
    using Range = grelm::grelm_indices::Range<int>;

    // What the remix of a frame's peaks reads: the sinusoid and noise gains,
    // where the remix stops (the voiced/unvoiced limit, a multiple of F0 or
    // nowhere) and whether it uses the residual.
    struct Remix {
        ParameterHandler<false> const& sinMix;
        ParameterHandler<false> const& noiseMix;
        bool belowVuf;
        float belowHarmonic;
        bool useResidual;
    };

    // Peak replacement's settings, its memory of the previous frame and its
    // per-harmonic work tables, reserved at setSize and kept from frame to frame.
    struct Replacement {
        // The harmonics rebuilt whatever their level ("-vu_repset") and the
        // factor by which a peak must fall short of its target to be replaced.
        Vector<float> forcedHarmonics;
        float level = 10.0f;
        // What each harmonic was in the previous frame: its class and phase;
        // and the previous frame's phases by bin.
        Vector<char> harmonicClass;
        Vector<float> harmonicPhase;
        Vector<float> framePhase;
        // Per harmonic: its lobe, the lobe it was given, its strongest bin,
        // its locked peak, its donor and its lobe's amplitude.
        Vector<Range> lobes;
        Vector<Range> replaced;
        Vector<int> maxBins;
        Vector<int> peaks;
        Vector<int> donors;
        Vector<float> lobeAmps;
        // The pulse model's phases (then their predictions), frequencies and
        // weights, and the offset search's candidate phases and errors.
        Vector<float> pulsePhases;
        Vector<float> pulseFreqs;
        Vector<float> pulseWeights;
        Vector<float> candidatePhases;
        Vector<float> candidateErrors;
        // The donor lobe as it was before anything is written over it.
        Vector<float> donorAmp;
        Vector<float> donorPhase;
        Vector<float> donorFreq;
        Vector<int> donorLock;
    };

    PeakProcessor(Globals* globals, ParametresAnalyseur const& params, int channel, int analysisIndex);
    PeakProcessor(PeakProcessor const&) = delete;
    PeakProcessor& operator=(PeakProcessor const&) = delete;
    ~PeakProcessor();

    void setSize(int fftSize, double sampleRate);
    void reset();

    int fftSize() const { return mFftSize; }
    double sampleRate() const { return mSampleRate; }
    float binWidthHz() const { return mBinWidthHz; }
    bool transientProcessing() const { return mTransientProcessing; }
    // The transient handlers, which the phase synchronisation and the report read.
    ParameterHandler<false> const& transientAmpFactor() const { return mAmpFactorParam; }
    ParameterHandler<false> const& relaxation() const { return mRelaxParam; }
    ParameterHandler<false> const& relaxationTarget() const { return mRelaxToParam; }
    // The last frame's transient gain, relaxation time and per-bin remix state.
    float transientGain() const { return mTransientGain; }
    float relaxTime() const { return mRelaxTime; }
    Vector<float> const& remixGain() const { return mRemixGain; }
    Vector<float> const& relaxWeight() const { return mRelaxWeight; }
    Vector<float> const& remixReference() const { return mRemixReference; }
    // The transposition factor of the previous frame, which the next shift glides from.
    double previousTransposition() const { return mPrevTransFactor; }
    bool firstFrame() const { return mFirstFrame; }
    // The frame transposed by the last shift, and its sinusoid spectrum.
    Vector<Cplx> const& shiftedSpectrum() const { return mShiftedSpectrum; }
    Vector<Cplx> const& apfSpectrum() const { return mApfSpectrum; }
    Replacement& replacement() { return mReplacement; }
    Replacement const& replacement() const { return mReplacement; }

    // The frame's transient gain, relaxation and per-bin remix weights, once
    // per frame before its peaks are scaled or shifted.
    void prepareTransientRemix(DataFrameAna const* frame);
    // Splits the frame into model peaks and residual and stores each peak's
    // frequency, amplitude, phase and slope; flagged peaks are not modelled.
    void extractSinusoidalParameters(DataFrameAna* frame, PeakSLInfo2<float> const* est, Flags const& excluded);
    // Moves an estimate that lies outside peak i's region back into it;
    // true when the estimate was kept and real.
    bool fixSinParFreq(DataFrameAna* frame, bool real, int i, double& freq, double& phase, double& slope);
    // Remixes sinusoids, noise and transients in place without moving them.
    void scalePeaks(DataFrameAna* frame, int windowSet, bool remixSet, float gs, float gn, bool resolved,
                    double cutoffHz, Vector<float>& phaseMemory, Vector<float>* phaseChangeMemory);
    // Transposes the frame by f into the shifted spectrum, leaving whole-bin
    // moves in the frame's bin map.
    void shiftPeaksAS(DataFrameAna* frame, PeakSLInfo2<float> const* est, float f, float fp, float gn, float gs,
                      bool resolved, Flags const& excluded);
    // Opens a frame for a peak stage: one without an extended header is
    // refused in the name of place, its bins are unmapped until a shift maps
    // them, and the first frame sizes the two phase memories.
    static void openFrame(DataFrameAna* frame, char const* place, Vector<float>& phaseMemory,
                          Vector<float>& phaseChangeMemory);
    // Refers the frame's analysed spectrum to the window centre, once; a
    // frame whose reference was never set is refused in the name of stage.
    static void centreSpectrum(DataFrameAna* frame, int fftSize, char const* stage);
    // Time-domain transposition leaves the pitch to the resampler: the
    // frame's peaks are remixed in place below the limit (at sampleRate when
    // none is set). A silent frame clears both phase memories when the
    // change memory is kept, and is left alone otherwise.
    void remixFrame(DataFrameAna* frame, int windowSet, int fftSize, double sampleRate, Remix const& remix,
                    Vector<float>& phaseMemory, Vector<float>* phaseChangeMemory, char const* stage);
    // Frequency-domain transposition by f: the frame's peaks are shifted and
    // its polar form rebuilt; a silent frame keeps its phases in phaseMemory.
    void shiftFrame(DataFrameAna* frame, PeakSLInfo2<float> const* est, int fftSize, float f, Remix const& remix,
                    Vector<float>& phaseMemory, Vector<float>& phaseChangeMemory, bool vectorPaths,
                    char const* stage);
    // Closes a frame that shiftFrame transposed by f: the next glides from f.
    void endShiftedFrame(float f) { mPrevTransFactor = f; }
    // Closes a frame that remixFrame left in place: the next glides from its
    // last transposition, or from the previous one when it has no curve.
    void endRemixedFrame(DataFrameAna const* frame);
    // The frame's polar form and frequencies from its new complex spectrum.
    void reconstructAPF(DataFrameAna* frame, Vector<float>& phaseMemory, Vector<float>& phaseChangeMemory,
                        bool trackPhase, bool vectorCode);

private:
    // The steps of shiftPeaksAS and scalePeaks, and what they share.
    struct PeakEstimate {
        double f0 = -1.0, amp = 0.0, ph = 0.0, sl = 0.0;
        bool model = false;
    };
    struct ShiftContext;
    struct RegionMove;
    struct ScaleGains;
    struct RemixTarget;
    PeakEstimate estimateForShift(DataFrameAna* frame, PeakSLInfo2<float> const* est, int i, bool marked,
                                  Flags const& excluded);
    void shiftRestartedRegion(ShiftContext const& s, RegionMove const& move, double f0);
    void shiftRegion(ShiftContext const& s, RegionMove const& move, PeakEstimate const& e);
    void scaleAmplitudes(DataFrameAna* frame, ScaleGains const& g, int kc);
    void remixResolvedPeaks(DataFrameAna* frame, int windowSet, ScaleGains const& g, int kc,
                            Vector<float>& phaseMemory, Vector<float>* phaseChangeMemory);
    void remixModelledPeak(DataFrameAna* frame, int i, ScaleGains const& g, RemixTarget const& target);

    Globals* mGlobals;
    int mAnalysisIndex;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    double mSamplePeriod = 0.0;
    float mBinWidthHz = 0.0f;
    bool mForceRelax = false;
    bool mTransientProcessing = false;
    ParameterHandler<false> mAmpFactorParam;
    float mTransientGain = 1.0f;
    ParameterHandler<false> mRelaxParam;
    float mRelaxTime = -1.0f;
    ParameterHandler<false> mRelaxToParam;
    float mRelaxTarget = 1.0f;
    Vector<float> mRemixReference;
    Vector<float> mRemixGain;
    Vector<float> mRelaxWeight;
    double mPrevTransFactor = 1.0;
    // A peak's lobe as its model gives it, what is left of the region
    // without it, and the region as the remix or the shift leaves it.
    Vector<Cplx> mLobeModel;
    Vector<Cplx> mLobeResidual;
    Vector<Cplx> mRemixedLobe;
    Vector<Cplx> mMovedLobe;
    // The frame's amplitudes and phases while scalePeaks works on a copy.
    Vector<float> mPolarCopy;
    Vector<Cplx> mShiftedSpectrum;
    Vector<Cplx> mApfSpectrum;
    Vector<signed char> mBinFlags;
    bool mFirstFrame = true;
    Replacement mReplacement;
};
