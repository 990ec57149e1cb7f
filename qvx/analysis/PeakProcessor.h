#pragma once

// The sinusoidal-peak processor of one channel: its settings (transient
// remix handlers, peak replacement) and the per-bin state and work vectors
// of the peak stages, sized once per connection so that frames allocate
// nothing. Owned by the analysis method and by the synthesis module; the
// frame operations come with the peak stage.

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

    PeakProcessor(Globals* globals, ParametresAnalyseur const& params, int channel, int analysisIndex);
    PeakProcessor(PeakProcessor const&) = delete;
    PeakProcessor& operator=(PeakProcessor const&) = delete;
    ~PeakProcessor();

    void setSize(int fftSize, double sampleRate);
    void reset();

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
    // Transposes the frame by f into mShiftedSpectrum, leaving whole-bin moves
    // in the frame's bin map.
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
    // The frame's polar form and frequencies from its new complex spectrum.
    void reconstructAPF(DataFrameAna* frame, Vector<float>& phaseMemory, Vector<float>& phaseChangeMemory,
                        bool trackPhase, bool vectorCode);
    // The offset, in the unit of span, at which the harmonics' phases line
    // up best: 41 candidates across -span..span, refined by a parabola near
    // a clear minimum. Defined with the envelope transformation that uses it
    // (qvx/transform/PeakProcessorReplacement.cpp).
    double getPulsRefTime(Vector<float> const& phases, Vector<float> const& frequencies, Vector<float> const& weights,
                          double span, int first);
    // Rebuilds the harmonics below the voiced/unvoiced cut-off whose peaks are
    // missing, too weak for the target amplitudes (one per bin) or forced by
    // "-vu_repset", from a strong neighbour's lobe moved to the harmonic,
    // scaled to the target and phased by the pulse model of the harmonics.
    // The phase vector, the integer and the three flags are not read. Defined
    // with getPulsRefTime.
    void replacePeaks(DataFrameAna* frame, bool prewarp, Vector<float> const& target,
                      Vector<float> const& relativePhases, int, bool, bool, bool);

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
    Vector<Cplx> mShiftSpecA;
    Vector<Cplx> mShiftSpecB;
    Vector<Cplx> mShiftSpecC;
    Vector<float> mReplaceWorkA;
    Vector<float> mReplaceWorkB;
    Vector<float> mReplaceWorkC;
    Vector<int> mReplaceIndexA;
    Vector<Cplx> mShiftedSpectrum;
    Vector<Cplx> mApfSpectrum;
    Vector<signed char> mBinFlags;
    bool mFirstFrame = true;
    Vector<grelm::grelm_indices::Range<int>> mReplaceRangesA;
    Vector<grelm::grelm_indices::Range<int>> mReplaceRangesB;
    Vector<float> mReplaceWorkD;
    Vector<int> mReplaceIndexB;
    Vector<int> mReplaceIndexC;
    Vector<int> mReplaceIndexD;
    Vector<float> mReplaceWorkE;
    Vector<float> mReplaceWorkF;
    Vector<char> mBinClasses;
    Vector<float> mReplacePartials;
    float mReplaceLevel = 10.0f;
    Vector<float> mPulseWorkA;
    Vector<float> mPulseWorkB;
    Vector<float> mPulseWorkC;
    // The pulse model's weights in peak replacement.
    Vector<float> mPulseWeights;

private:
    bool isForcedHarmonic(int number) const;
    // The frame's phases, which the next frame's replaced bins take their
    // frequencies from.
    void storeFramePhase(DataFrameAna const* frame);
};
