#pragma once

// The synthesis step of a channel: takes each transformed analysis frame in,
// decodes it into a windowed block (SynthFrame) and overlap-adds the blocks
// along the output time axis. One module per channel; the channels share only
// the run's window set and what Globals holds for them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/PeakProcessor.h"
#include "fft/PhaseDetrend.h"
#include "fft/PlanCaches.h"
#include "framework/Globals.h"
#include "framework/MeanPC.h"
#include "framework/Module.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"
#include "grelm/QVXQueue.h"
#include "grelm/QueueRoom.h"
#include "grelm/VectorRange.h"
#include "grelm/random.h"
#include "analysis/SegInfo.h"
#include "framework/ShapeDelayInfo.h"
#include "synthesis/InterChannelPhaseSync.h"
#include "synthesis/MappedSinSpectrum.h"
#include "synthesis/OverlapAdder.h"
#include "synthesis/PhaseRandomizer.h"
#include "synthesis/ShapeInvariance.h"
#include "synthesis/SynthDecodeContext.h"
#include "synthesis/SynthFrame.h"
#include "synthesis/SynthPeakStage.h"
#include "synthesis/SynthTransform.h"
#include "synthesis/VufCompensation.h"

class DataFrameAna;

class Module_Synthese : public Module {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;

    Module_Synthese(Globals* globals, int channel);
    ~Module_Synthese() override;

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;
    void reserveForRange() override;
    // The frames that overlap at the lowest transposition and stretch of the range, with room to spare.
    int framesForRange() const;

    int getWindowIndex(int length) const;
    // A free frame (or a new one) for the next input, queued after the others.
    SynthFrame* takeFrame(int winSize, int frameSize);
    // What a frame's decoding needs of this channel, as it stands now.
    SynthDecodeContext decodeContext();
    // Decodes the input into frame: its spectrum, this channel's memory of
    // the sinusoid phases, then its windowed samples.
    void decodeFrame(SynthFrame& frame, DataFrame* in, long long startPos, bool phaseOnly, bool use, double hop);
    PhaseRandomizer const& phaseRandomizer() const { return mRandomizer; }
    // The "-vu_remix" text of the synthesis-side remix.
    void readRemix(std::string const& text);
    // Puts the current input frame on the output axis: its segments, its
    // place and, unless it is skipped, its decoded block. 4 when the frame
    // waits for a second pass, else 0.
    int insert(bool inputEmpty, bool process);
    void print_queue() const;
    // The newest frame and output segment waiting for the overlap-add; null when none.
    SynthFrame const* newestFrame() const { return mFrameQueue.empty() ? nullptr : mFrameQueue.back(); }
    SegInfo const* newestSegment() const { return mSegQueue.empty() ? nullptr : mSegQueue.back(); }
    OverlapAdder const& overlapAdder() const { return mOverlapAdder; }
    // With "-syntr": the envelope and peak transformation of an analysis
    // frame, in place, right before it is decoded.
    void sfpProcessPeaks(DataFrameAna* ana);
    // Gives the stored sinusoid spectrum the phases that the synthesis produced.
    void updateLastSinPhase();
    // After a decoding: hands the produced phases to the stored sinusoid
    // spectrum unless shape invariance keeps its own.
    void postProcessVUFShape(double hop);
    // The frame's sinusoid spectrum moved by the bin offsets and brought to
    // the synthesis phase reference; the kept result while the frame stays.
    grelm::Container::GrelmVectorDC<SynthFrame::Cplx> const&
    mappedSinCplx(grelm::Container::GrelmVectorDC<int> const& offset,
                  grelm::Container::GrelmVectorDC<SynthFrame::Cplx> const& S, int L, int last, double t, int ref);
    // Turns each region of X by a random angle scaled by its amount and
    // applies the compensation gain of that amount (C, rows of the amount step).
    void randomize_phase(grelm::Container::VectorRange<SynthFrame::Cplx>& X, FloatVector& P, int lowBin,
                         float lowAmount, float sinAmount, float belowAmount, int highBin, FloatVector const& Q,
                         grelm::Container::VectorRange<float>& R, grelm::Container::VectorRange<float> const& F,
                         FloatVector const& C, grelm::Container::GrelmVector<unsigned char> const& B, float hop);
    // Tabulates the level compensation of randomised phases into the run's
    // tables, for every overlap factor up to maxOverlap (the FFT size); the
    // window name does not change them.
    void initVUFCompensation(char const* windowName, int maxOverlap);
    void initVUFCompensationFromPoly(int column, grelm::Container::GrelmMatrix<double> const& coefs,
                                     grelm::Container::GrelmVector<double> const& mu);
    VufCompensation const& vufCompensation() const { return mVufCompensation; }
    InterChannelPhaseSync const& channelSync() const { return mChannelSync; }
    SynthPeakStage const& peakStage() const { return mPeakStage; }
    ShapeInvariance const& shapeInvariance() const { return mShapeInvariance; }
    ShapeDelaySearch const& shapeSearch() const { return mShapeInvariance.delaySearch(); }
    // The last bin that the frame's sinusoid spectrum covers, from its cut-off.
    int getLastSinBin(DataFrame const& in) const;
    // Moves phase track a towards track b by the weight w.
    void interpolPhaseVectors(grelm::Container::VectorRange<float>& a, grelm::Container::VectorRange<float> const& b,
                              double w);
    // Aligns the low bins of the group's channels and completes each
    // channel's newest frame; run by the last channel once all have inserted.
    void newsyncMCPhaseDecode();
    // The locked bins of f that hang on bins aligned across channels.
    void decodeIntraPSAfterInterPS(SynthFrame& f);

    // The channels that synchronise phases across channels for a run of
    // channelCount channels: an empty list with a positive frequency on two
    // channels means both; a channel outside the run is refused.
    static grelm::Container::GrelmVectorDC<int> icpsChannelList(grelm::Container::GrelmVectorDC<int> list,
                                                               double freq, int channelCount);

    // Half-bin interpolation of spectra of n-point FFTs: a symmetric kernel
    // of 2C taps for the half-bin points and the weight of the bins themselves.
    void create_freq_interpolator_kernel(int n, int, FloatVector& kernel, float& centre, float attenuation,
                                         float transition);
    // Kernels taken from a window's own spectrum up to the end of its main
    // lobe: the real values at every half bin, and with a second vector the
    // half-bin taps alone in the symmetric layout of the designed kernel.
    void create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel);
    void create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel,
                                         FloatVector& halfBinKernel);
    // in (a bins) to 2a values at half-bin spacing, computed up to maxBin;
    // out may be in. Needs more than 2C + 2 bins and maxBin below a.
    template <class In>
    void freqInterpol2(FloatVector const& kernel, float centre, In const& in, SynthFrame::CplxVector& out, int maxBin)
    {
        mShapeInvariance.delaySearch().interpolator().interpolate2(kernel, centre, in, out, maxBin);
    }
    // The half-bin values alone: out[j] is the value at bin j + 1/2.
    void freqInterpol1(FloatVector const& kernel, SynthFrame::CplxVector const& in, SynthFrame::CplxVector& out,
                       int maxBin);
    // The per-window kernels and lag tables of the delay search.
    void create_norm_vector();
    // Shape invariance. The search fills the search stage's record for the current
    // input (window index win, nominal displacement in samples); with search
    // false it only starts the record. The preparation takes the published
    // record or searches, rebuilds the phase tracks from the analysis phases
    // and gives the displacement to decode the frame with. The output
    // position and mean pitch correction are accepted and not used.
    bool getShapeInvDelay(int win, double nominal, bool transient, long long outPos, double pc, bool search);
    double prepareShapeInvariant(int win, double nominal, bool transient, long long outPos, double pc);
    // The search scores the partials themselves (else the cross-spectrum).
    bool shapePeakBased() const;
    // The channel's memories that shape invariance reads and rebuilds.
    ShapeInvariance::Memories shapeMemories();
    // The channel's random source: the phase randomisation and the delay
    // search's jitter draw from it.
    grelm::random::rand48 const& randomSource() const { return mRandomEngine; }
    // The points of a frame's time map that the frames and segments are sized for.
    int timeMapCapacity() const { return mTimeMapCapacity; }

private:
    DataFrame* mCurrentInput = nullptr;
    qvx_2_99_94::QVXQueue<SynthFrame*> mFrameQueue;
    // Frames and records made beside a playing run for a wider range, until
    // the queues take them.
    qvx_2_99_94::QueueRoom<SynthFrame*> mFrameRoom;
    SegRoom mSegRoom;
    // The synthesis step's lengthening by the transpositions set when connected.
    double mConnectLengthening = 1.0;
    bool mForceOrigPhases = false;
    bool mSynTransform = false;
    int mSynSub = 0;
    int mTimeMapCapacity = 20;
    SegQueue mSegQueue;
    int mTransMode = 0;
    // The envelope and peak transformation of "-syntr".
    SynthPeakStage mPeakStage;
    // The overlap-add of the decoded frames into output blocks.
    OverlapAdder mOverlapAdder;
    std::int64_t mOutPos = 0;
    double mFramePos = 0.0;
    double mFrameCentre = -4.611686018427388e18;
    double mLastInTime = 0.0;
    double mLastInPos = -4.611686018427388e18;
    bool mFirstFrame = true;
    bool mHopUnlocked = true;
    int mStartOffset = 0;
    int mOnePerInput = 1;
    FloatVector mvLastSinPhase;
    grelm::Container::GrelmVectorDC<SynthFrame::Cplx> mvLastSinCplx;
    double mLastVufGap = 0.0;
    FloatVector mvPhaseWork;
    FloatVector mvOutPhase;
    int mFFTSize = 0;
    double mBinWidth = 0.0;
    // A complex input in polar form while it is decoded.
    FloatVector mvPolarSpectrum;
    // A transposed frame's bins at their new places.
    SynthFrame::CplxVector mvMovedBins;
    // The bin map of the frame being decoded (or waiting for the alignment across channels).
    grelm::Container::GrelmVectorDC<int> mvBinMap;
    int mLastSinBin = 0;
    int mShapeInv = 0;
    int mShapeOverlapMethod = 2;
    // The current frame's sinusoid spectrum as the synthesis places it.
    MappedSinSpectrum mMappedSin;
    // The module's own random source, as srand48(1) leaves the family's state.
    grelm::random::rand48 mRandomEngine{1};
    grelm::random::uniform_01<grelm::random::rand48, float> mRandom{mRandomEngine};
    // The window-centre rotations and inverse transforms of the frames.
    SynthTransform mTransform;
    // The randomisation of noise-like phases; it draws from mRandom.
    PhaseRandomizer mRandomizer{*mGlobals, mRandom};
    // The level compensation tables of randomised phases (channel 0 makes them).
    VufCompensation mVufCompensation{*mGlobals};
    // The phase alignment across the channels of a group, and the group's
    // members while the last channel aligns them.
    InterChannelPhaseSync mChannelSync;
    std::vector<InterChannelPhaseSync::Member> mChannelGroup;
    // Shape invariance: the delay search, the second candidate's phases and
    // the frame that rebuilds the phase tracks.
    ShapeInvariance mShapeInvariance{mRandomEngine};
    bool mFlushing = false;

private:
    // A frame with two delay candidates: decoded with each, blended, then
    // completed (or left to the synchronisation across channels).
    void decodeTwoCandidates(SynthFrame& frame, long long startPos, bool use, double hop, bool sinCoded);
    // Kernels, lag tables and work space of shape invariance.
    void connectShapeInvariance();
    ShapeDelaySearch& delaySearch() { return mShapeInvariance.delaySearch(); }
    int firstIntake();
    // The first frame's sinusoid spectrum as the synthesis places it, kept
    // up to the last sinusoid bin for the frames after it.
    void keepLastSinSpectrum(DataFrame const& in, int L);
    void placeByTimeMap(DataFrame const& in, int L);
    int steadyState(bool newInput);
    // Emission limit: the last output sample that no frame still to come can reach.
    long long emissionLimit() const;
    // The segments of the next block, from the oldest; their count, and the block length (-1: none).
    int takeSegments(long long limit, int& count) const;
    void overlapAdd(int n);
    void writeSamples(int n);
    void mergeTimeMap(int count, int n);
    [[noreturn]] void failFactorCapacity(DataFrame const& out) const;
    [[noreturn]] void failOverlap(char const* lockedKey, char const* unlockedKey) const;
    SegInfo* takeSegment(FrameHeaderBase const& header);
    void addSegments(DataFrame const& in, bool freqDomain, double dil, double pc, double dT, double X);
    // One record from the frame position over X samples; one per stretch
    // between two points of the frame's time map; or the frame cut in up to
    // the run's subdivision, each with its share of the transposition.
    void addWholeSegment(DataFrame const& in, bool freqDomain, double X, double factor);
    void addMapSegments(DataFrame const& in, bool freqDomain, double dT);
    void addSubdividedSegments(DataFrame const& in, bool freqDomain, double dil, double pc, double dT);
    // The frame is transposed in the spectrum (its peaks are shifted), not
    // afterwards by the resampler.
    bool frequencyDomain(DataFrame const& in);

    int mMaxWinLen = 0;
};

// Allocates the module of a channel; an allocation failure becomes OutOfMemory.
Module* new_synthetiseur(Globals* globals, int channel);
int getWindowIndex(Module_Synthese* module, int length);

char const* version_synthese();
char const* version_freqinterpol();
char const* version_prepare_shapeinvariant();

