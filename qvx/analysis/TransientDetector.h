#pragma once

// Transient detection for one channel of the analysis. Each new frame's peaks
// whose energy lies late in the window become candidate and active bins, and
// the active bins are counted per band into a history with one column per
// frame. A frame opens a transient where a band's present share of active
// bins lies surely above its past share; the transient is carried from frame
// to frame with its bins, tested for fading, ended where its envelope peaks,
// and measured against a background continued from before it. The analysis
// method (Fft) owns the stage: it walks its frame queue and hands each frame
// over with its neighbours; the thinning of markers across frames stays with
// the queue.

#include <string>
#include <vector>

#include "analysis/AnaFrame.h"
#include "analysis/LateBinScreen.h"
#include "analysis/RegionSums.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/Indices.h"
#include "grelm/ParameterHandler.h"
#include "grelm/QVXQueue.h"

struct Globals;
struct ParametresAnalyseur;
namespace libfft {
class PlanCaches;
}

class TransientDetector {
public:
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;
    template <class T>
    using VectorDC = grelm::Container::GrelmVectorDC<T>;
    using BoolEl = grelm::grelm_indices::BoolEl;
    using Band = grelm::grelm_indices::Range<int>;
    using Handler = ParameterHandler<false>;

    // The settings of the "-td_..." options and "-td_beatpos".
    struct Params {
        bool preserve = false;
        std::string beatFile;
        // Beat subdivision, confidence lowering at a beat, and its width (s).
        float beatValues[3] = {1.0f, 0.1f, 0.015f};
        int algorithm = 5;
        float activityFactor = 2.0f;
        float historyFactor = -1.0f;
        float actThreshold = 0.5f;
        int evalStrength = 1;
        float evalExponent = 2.0f;
        // The confidence z squared.
        float confidence = 6.25f;
        float threshFactor = 1.4f;
        float bandEntropyFactor = 10.0f;
        // The detection band in Hz; an empty one is the whole spectrum.
        float bandLow = 0.0f;
        float bandHigh = -1.0f;
        float clickLength = -1.0f;
        bool ksc = false;
        float durFactor = 1.0f;
        // History columns at least half a window apart (hop-free input).
        bool histSpacing = false;
        bool globalInfo = false;
        int harmPartials = 0;
        float harmFurther = 1.5f;
        int harmCoverCriterion = 1;
        float harmThreshFactor = -1.0f;
        float harmCoverLimit = 0.9f;
        float bandVectorRequest = 0.0f;
        float minMaxFactor = 1.0f;
        // Marker thinning: minimum peak level and strength, minimum distance
        // and the longest time frames are kept for it.
        Handler minAmpLevel;
        Handler minRelLevel;
        float minOffset = 0.0f;
        double maxKeepTime = -1.0;
    };

    // The spread getTransStartEndPosition reports for an envelope without energy.
    static constexpr double kNoSpread = -1.0;
    // d, the band width of the pyramid's base level, in groups of bins.
    static constexpr int kBandGroups = 8;

    // Reads the settings; the real-time slots the two thinning levels name
    // are initialised in slots. Reads the beat file when detection is on.
    void setParams(ParametresAnalyseur const& p, Globals const* globals, int track, bool detect, bool uFlag,
                   VectorDC<double>& slots, int channel);
    Params const& params() const { return mParams; }

    // Connection: the transform size, the detection band in bins and, when
    // detecting, every buffer a frame needs, so that detection allocates
    // nothing afterwards. keepSpectra: the frame's complex spectrum and
    // phases are saved too (sinusoid classification reads them).
    void setup(int fftSize, double sampleRate, libfft::PlanCaches& plans, bool keepSpectra, bool detect);
    // The window-dependent quantities: the window's time spread and energy
    // centre, the thresholds, the bands, and the look-ahead, hold-off and
    // history lengths. Starts the band history again.
    void setWindow(float const* window, int length, float mainLobeWidth);
    // Room for a history of the given number of columns.
    void reserveHistory(int columns);
    void reset();

    // Per frame, as the frame arrives: candidate and active bins, and the
    // frame's column of the band history.
    void classifyPeaks(AnaFrame* f);
    // Per frame, once its look-ahead has arrived: the transient decision of
    // F, with P the frame before it (or null), next the frame after it (null
    // when none has been classified yet) and last the newest classified
    // frame. False, with F untouched, while F must wait for more frames.
    bool detect(AnaFrame* F, AnaFrame* P, AnaFrame* next, AnaFrame const* last, bool sync);

    // The time of the envelope peak of the transient's bins; start, end and
    // spread are computed when passed non-negative.
    double getTransStartEndPosition(double t, Vector<BoolEl> const& bins,
                                    grelm::Container::VectorSlice<float> const& amp,
                                    grelm::Container::VectorSlice<float> const& phase,
                                    VectorDC<DataFrame::Cplx> const& spectrum, VectorDC<int> const& minima,
                                    VectorDC<int> const& peaks, int step, int W, double& start, double& end,
                                    double& spread);

    // The bands of detection, of strength and of harmonic transients.
    void getTDBands();
    void getTDHarmBands();
    void updateActAndPast(AnaFrame* frame);
    void updateHistCol(AnaFrame* frame, grelm::Container::GrelmMatrix<float>& matrix, int column, double time,
                       bool initialise);
    void evaluateTDBands(AnaFrame* frame, grelm::Container::GrelmMatrix<float>& matrix, int column, bool initialise);
    // The band statistics of detection for frame F; false when the present
    // window holds a frame without a full window.
    bool detectBands(AnaFrame* F, AnaFrame* P, AnaFrame* Nx, double span, double& onset);

    void readBeatPositions(std::string const& file);
    // The confidence z squared at time T, lowered near a beat; subdivision
    // splits each beat interval.
    double beatModulatedConfidence(double T);
    Vector<double> const& beats() const { return mBeats; }

    // Look-ahead, hold-off and history length (seconds) for windows of L samples.
    double transLookAhead(int L) const { return mActTime * L; }
    double transHoldOff(int L) const { return mParams.actThreshold * mAvTransTime * L; }
    double transHistory(int L) const { return mHistTime * L; }
    double avTransTime() const { return mAvTransTime; }
    double actTime() const { return mActTime; }
    double histTime() const { return mHistTime; }
    float mainLobeWidth() const { return mMainLobeWidth; }
    // The detection band limits in bins, as the connection converted them.
    float bandLowBin() const { return mBandLowBin; }
    float bandHighBin() const { return mBandHighBin; }

    // What the stages and the report read of the bands and the history.
    Band const& transDetBand() const { return mTransDetBand; }
    int histBandCount() const { return mHistBandCount; }
    int harmBandCount() const { return mHarmBandCount; }
    int groupSize() const { return mGroupSize; }
    Vector<Band> const& tdBands() const { return mTDBands; }
    Vector<Band> const& strengthBands() const { return mStrengthBands; }
    grelm::Container::GrelmMatrix<float> const& HistTrN() const { return mHistTrN; }
    grelm::Container::GrelmMatrix<float> const& HistTrMaxN() const { return mHistTrMaxN; }
    Vector<double> const& histTimes() const { return mHistTimes; }
    qvx_2_99_94::QVXQueue<int> const& mdHistOrderedColIndices() const { return mHistOrder; }
    // The end of the data has been classified: detection no longer waits
    // for frames.
    bool endSeen() const { return mEndSeen; }
    // The strength of F's transient over the strength bands (0 without one).
    float transientStrength(AnaFrame const* F, AnaFrame const* P) const;

private:
    // One frame's decision: the frame, its neighbours and what detection found.
    struct FrameStep {
        AnaFrame* F;
        AnaFrame* P;
        AnaFrame* Nx;
        AnaFrame const* last;
        double t;
        int W;
        // The time halfway to the next frame: a transient ending before it
        // ends in F.
        double X;
        double onset;
        bool sync;
        bool previousSilent;
    };

    using Entry = qvx_2_99_94::QVXQueue<int>::const_iterator;

    // The steps of classifyPeaks.
    void prepareTerms(AnaFrame const* f, int count);
    void markLatePeaks(AnaFrame* f);
    double regionCentre(AnaFrame const* f, RegionSums const& sums, int s, int e) const;
    bool spreadWithin(RegionSums const& sums, int s, int e, double m, double limit) const;
    int longestWindow() const;

    // The steps of detect.
    bool lookAhead(AnaFrame const* F, AnaFrame* next, AnaFrame const* last, double& span, AnaFrame*& Nx) const;
    void beginFrame(AnaFrame* F);
    void saveSpectra(AnaFrame* F) const;
    void decide(FrameStep& s, bool presentValid, bool detected);
    void openTransient(FrameStep const& s, AnaFrame* X, double start) const;
    void extendTo(FrameStep const& s, bool join) const;
    void completeHere(FrameStep const& s) const;
    void followRelease(FrameStep& s);
    bool restarts(FrameStep const& s) const;
    void restartOrResume(FrameStep& s);
    void followAttack(FrameStep& s);
    void locateEnd(FrameStep& s);
    bool endsBeyondData(FrameStep const& s, double e) const;
    void transientBackground(AnaFrame* F, AnaFrame* P) const;

    // The steps of detectBands.
    double referenceTime(AnaFrame const* F, AnaFrame const* P, AnaFrame const* Nx) const;
    double entryTime(int e) const;
    double entryWeight(Entry e, bool firstTaken, bool wholeHistory, double d) const;
    bool presentWindow(double t, double span, double d, double& s1, double& s0);
    double snappedOnset(double onset) const;
    void pastWindow(double begin, double end, double d);
    void pastSuccessesOfTested();
    void testBands(double g);
    template <bool Upper>
    void boundsInPairs(float const* successes, float const* trials, double g, Vector<float>& out) const;

    // The steps of getTransStartEndPosition.
    void transientSpectrum(Vector<BoolEl> const& bins, grelm::Container::VectorSlice<float> const& amp,
                           grelm::Container::VectorSlice<float> const& phase,
                           VectorDC<DataFrame::Cplx> const& spectrum, VectorDC<int> const& minima,
                           VectorDC<int> const& peaks, int W);
    float* transientEnvelope(int W);
    double riseStart(double t, float const* x, int m, int step, int W) const;
    double fallEnd(double t, float const* x, int m, int step, int W) const;

    Params mParams;
    Globals const* mGlobals = nullptr;
    int mTrack = 0;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    double mSamplePeriod = 0.0;
    libfft::PlanCaches* mPlans = nullptr;
    bool mKeepSpectra = false;

    // Window-dependent.
    float mMainLobeWidth = 0.0f;
    float mWinDuration = 0.0f;
    float mWinCentre = 0.0f;
    float mThreshScaled = 0.0f;
    float mHarmThreshScaled = 0.0f;
    double mAvTransTime = 0.0;
    double mActTime = 0.0;
    double mHistTime = 0.0;
    float mBandLowBin = 0.0f;
    float mBandHighBin = -1.0f;
    Band mTransDetBand{0, -1};
    int mGroupSize = 1;
    int mHistBandCount = 0;
    int mHarmBandCount = 0;
    Vector<Band> mTDBands;
    Vector<Band> mStrengthBands;
    std::vector<std::vector<Band>> mHarmBands;

    // The band history: active-bin counts per band and column, the counts of
    // a full band, the columns' times, and the columns oldest first (column
    // c, or -1 - c for a frame without a full window).
    grelm::Container::GrelmMatrix<float> mHistTrN;
    grelm::Container::GrelmMatrix<float> mHistTrMaxN;
    Vector<double> mHistTimes;
    qvx_2_99_94::QVXQueue<int> mHistOrder;
    double mDetectTime = -4611686018427387904.0;
    bool mEndSeen = false;

    // Beat times of "-td_beatpos", ascending, and the cursor into them.
    Vector<double> mBeats;
    int mBeatCursor = 0;

    // The frame being classified: per bin its power for the centre-of-time
    // detection; for the energy-spread detection the bins that may be late,
    // and how many bins have its terms.
    Vector<float> mBinPower;
    LateBinScreen mLateScreen;
    int mTermCount = 0;
    // Running totals of active bins per group of one column, and a count of
    // active bins as the history holds it (in main-lobe widths), by count.
    Vector<int> mGroupCounts;
    Vector<float> mCountShares;
    // The band sums of the present window, the past window's trials, its
    // columns newest first with their weights, and the bands found.
    Vector<float> mPresentSucc, mPresentTrials, mPastTrials;
    Vector<int> mPastColumns;
    Vector<double> mPastWeights;
    Vector<int> mDetectedBands;
    // The bands tested, their present lower and past upper bounds, and per
    // band the past successes summed for a test.
    Vector<int> mTestedBands;
    Vector<float> mLowerBounds, mUpperBounds, mPastSuccesses;
    // The transient's own spectrum, then its samples, and their envelope.
    Vector<DataFrame::Cplx> mTransSpectrum;
    Vector<float> mTransEnvelope;
};
