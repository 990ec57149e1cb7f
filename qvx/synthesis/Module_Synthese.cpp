/*
 * Builds and runs the synthesis module of one channel. The constructor reads the run's parameters
 * into the peak stage, the cross-channel phase sync, the shape-invariance delay search, the
 * overlap-adder and the phase randomizer, then lists the module in Globals; the destructor unlists
 * it. connect() sizes every buffer and pool from the input frame and creates the output connexion,
 * so a playing run need not allocate. reset() empties the queues and the phase memories and
 * reseeds the random source. decodeFrame() hands a frame this channel's state through a decode
 * context, then refreshes the stored sinusoid phases.
 */
#include "synthesis/Module_Synthese.h"

#include "fft/libfft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "analysis/RunSlots.h"
#include "analysis/VoicedRemix.h"
#include "fft/libfft.h"
#include "framework/Connexion.h"
#include "framework/DataFrameAna.h"
#include "framework/Module_Canal.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// The value reset() gives mLastInPos and mFrameCentre; the header starts both at the same value.
constexpr double kUnsetPosition = -4.611686018427388e18;

} // namespace

// Forwards to InterChannelPhaseSync::checkedChannels, which decides the list for this channel
// count.
grelm::Container::GrelmVectorDC<int> Module_Synthese::icpsChannelList(grelm::Container::GrelmVectorDC<int> list,
                                                                       double freq, int channelCount)
{
    return InterChannelPhaseSync::checkedChannels(std::move(list), freq, channelCount);
}

// The 0x400 passed to Module is also the writer type that connect() stamps on the output.
Module_Synthese::Module_Synthese(Globals* globals, int channel)
    : Module(globals, 0x400, 0x1000, channel, 0), mPeakStage(*globals, channel)
{
    Globals& g = *globals;
    Parametres const& p = g.parametres;
    ParametresAnalyseur const& ana = g.analyseur[0];
    mName = "module de synthese";
    mKind = MODULE_HETERO;

    mStartOffset = 0;
    mHopUnlocked = g.canal[0].defaultShift;
    mTransMode = ana.transpositionMode;
    mSynTransform = ana.synTransposition;
    // remixUsesResidual can only be set when the synthesis-side transform is on.
    mPeakStage.setParams({.transMode = mTransMode,
                          .estimatorSlopes = ana.vuPeakSlopes,
                          .estimatorMaxSlope = ana.vuPeakMaxSlope,
                          .estimatorOversampling = ana.vuPeakPowerOfTwo,
                          .remixUsesResidual = mSynTransform && ana.vuRemixResidual});
    // The peak processors and the remix text are set up only with the synthesis transform;
    // otherwise sfpProcessPeaks() does nothing.
    if (mSynTransform) {
        mPeakStage.createProcessors(ana, p.shapeInvariance != 0);
        readRemix(ana.vuRemix);
    }

    mFramePos = 0;

    mOnePerInput = p.firstInputUFlag;
    // The parameter array is copied into a vector so checkedChannels can validate it against the
    // run's channel count.
    grelm::Container::GrelmVectorDC<int> given;
    for (int i = 0; i < p.icpsChannelCount; ++i)
        given.push_back(p.icpsChannels[i]);
    int const channels = g.channels;
    mChannelSync.setParams(
        {.channels = icpsChannelList(given, p.icpsMaxFreq, channels), .maxFrequency = p.icpsMaxFreq});

    mShapeInv = p.shapeInvariance;
    // Zero turns shape invariance off, as every later mShapeInv != 0 test shows; negative values
    // are refused before the search is configured.
    if (mShapeInv < 0) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:parametershape"), mShapeInv);
        throw qvx_2_99_94::ParameterError("leccmd::\n", text, -1);
    }
    mShapeOverlapMethod = p.shapeOverlapMode;
    ShapeDelaySearch& search = delaySearch();
    // The search is configured even when mShapeInv is 0, with that 0 as its oversampling.
    search.setParams({.oversampling = mShapeInv,
                      .peakBased = shapePeakBased(),
                      .ampSumThreshold = p.shapeAmpSumThreshold,
                      .interpCorrThreshold = p.shapeIntThreshold});
    ParameterHandler<false>& jitter = search.jitter();
    jitter.mText = p.shapeRandom;
    // Order matters here: the jitter is initialised from the run's slots for this channel, and the
    // updated slots are then published back to Globals.
    auto slots = runSlots(g);
    jitter.init_nosc_from_local(slots, mChannel, 0.0f);
    publishSlots(g, slots);

    mOverlapAdder.setParams({.ramp = p.ramp});
    PhaseRandomizer::Params rnd;
    rnd.prewarpVuf = p.rndVufKe;
    rnd.force = p.rndForce;
    rnd.shapeInvariant = mShapeInv != 0;
    // Widening to peaks needs both shape invariance and a nonzero transposition mode.
    rnd.widenToPeaks = mShapeInv != 0 && mTransMode != 0;
    rnd.startAmount = p.rndStartValue;
    rnd.endFrequency = p.rndMaxFreq;
    rnd.sinAmount = p.rndSin;
    rnd.belowAmount = p.rndVoi;
    mRandomizer.setParams(rnd);
    // amountStep and lastRow are not set above, so both the randomizer and the compensation
    // receive the same default values from PhaseRandomizer::Params.
    mVufCompensation.setParams({.numericalFits = p.rndCalcPoly, .amountStep = rnd.amountStep, .lastRow = rnd.lastRow});
    mForceOrigPhases = p.forceOrigPhases;
    mSynSub = p.synthesisSubdivision;

    // Registered last: a module whose construction failed must not stay listed.
    g.synthesisModules.push_back(this);
}

Module_Synthese::~Module_Synthese()
{
    // Removes only the first match, which is enough because the constructor pushes each module
    // once.
    auto& list = mGlobals->synthesisModules;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == this) {
            list.erase(it);
            break;
        }
}

DataFrame* Module_Synthese::connect(DataFrame* in)
{
    Globals& g = *mGlobals;
    mSampleRate = in->mSampleRate;
    // The windows are built before windowSizes[0] is read below.
    g.initWindows(0, mSampleRate);
    // The output connexion carries code 0x1000, so an input that already has that code is
    // rejected.
    if (in->mCode == 0x1000)
        throw qvx_2_99_94::ParameterError("<<Module_Synthese::connect()>>\n",
                                          LookupMessage("synthese:connectformaterror"), -1);
    mMaxWinLen = 0;
    for (int L : g.windowSizes[0])
        mMaxWinLen = std::max(mMaxWinLen, L);
    // The input holds fftSize + 2 values. For example, 1026 values give an FFT size of 1024 and
    // half spectra of 513 bins, which the mFFTSize / 2 + 1 reservations below match.
    mFFTSize = in->mBD.size() - 2;
    mBinWidth = mSampleRate / mFFTSize;
    mTransform.setup(g.windows[0], mFFTSize);
    mRandomizer.setup(mFFTSize, mSampleRate);
    mOverlapAdder.setup(g.windows[0], mFFTSize);

    DataFrame* out = new_connexion(mFFTSize + 2, 0x1000, false, DataFrame::Allocator{});
    mOutput = out;
    out->mWriter = this;
    out->mWriterType = 0x400;

    // The capacity keeps the larger of its old and new values, so reconnecting never shrinks the
    // time-map room.
    mTimeMapCapacity = std::max(mTimeMapCapacity, g.timeMapPoints());
    out->mMapTimes.reserve(mTimeMapCapacity + 1);
    out->mStretch.reserve(mTimeMapCapacity);
    out->mTranspMap.reserve(mTimeMapCapacity + 1);
    g.reserveHeader(*out);
    // Taken before reserveForRange(), which also uses mFFTSize, mMaxWinLen and mTimeMapCapacity
    // set above.
    mConnectLengthening = g.stepLengthening();
    reserveForRange();
    mOverlapAdder.reservePieces(framesForRange());

    // The base connect runs only after the output and the pools exist.
    Module::connect(in);
    // The input is the current frame from here on; each run takes it again.
    mCurrentInput = in;

    // The peak stage needs the FFT size and rate only when it was created in the constructor.
    if (mSynTransform)
        mPeakStage.setup(mFFTSize, mSampleRate);

    mvPolarSpectrum.reserve(mFFTSize + 2);
    mvLastSinPhase.reserve(mFFTSize / 2 + 1);
    mvLastSinCplx.reserve(mFFTSize / 2 + 1);
    mvPhaseWork.reserve(mFFTSize / 2 + 1);
    mvOutPhase.reserve(mFFTSize / 2 + 1);
    // The compensation tables of randomised phases, made here rather than on
    // the first frame that carries a voiced/unvoiced value; the numerical fit
    // is not built, and still fails only when such a frame comes.
    if (mChannel == 0 && !g.parametres.rndCalcPoly)
        mVufCompensation.setup(mFFTSize);
    mvMovedBins.reserve(mFFTSize + 2);
    mvBinMap.reserve(mFFTSize / 2 + 1);
    mMappedSin.setup(mFFTSize);
    if (mShapeInv != 0)
        connectShapeInvariance();

    // The group vector is reserved for every listed channel, so the last channel can gather them
    // without allocating.
    mChannelSync.setup(mFFTSize, mSampleRate, g.channels, g.canal[0].phaseSyncChannels);
    mChannelGroup.reserve(mChannelSync.params().channels.size());
    out->clearData();
    return in;
}

// A fall of the transposition in time, and a stretch below 1, shorten the
// synthesis step by their factors: more frames overlap and more segments
// wait for the output. The frames and the segment records, with their
// headers' maps, are made for the lowest transposition and stretch of the
// run, at connect and again, beside the playing run, when its range widens,
// so that no change within its range allocates while the run plays.
int Module_Synthese::framesForRange() const
{
    Globals const& g = *mGlobals;
    // A run without a known shortest window counts as having all windows at the longest length,
    // which gives an overlap of oversampling alone.
    int const shortest = g.minWindowSize[0] > 0 ? g.minWindowSize[0] : mMaxWinLen;
    // With oversampling 4, a longest window of 2048 and a shortest of 1024, the overlap is 4 ×
    // 2048 / 1024 = 8.
    double const overlap = g.osControl.anaOversampling * mMaxWinLen / std::max(shortest, 1);
    // Continuing the example, a lengthening of 1.5 gives 2 × ceil(12) + 4 = 28 frames. A
    // stretchShortening of 2 adds ceil(12 × 1) = 12, for 40 in all; a stretchShortening of 1 adds
    // nothing.
    double const lengthening = std::max(mConnectLengthening, g.rangeLengthening());
    // The frames of an unstretched run, with room to spare, and those a
    // stretch below 1 adds.
    return 2 * static_cast<int>(std::ceil(overlap * lengthening)) + 4 +
           static_cast<int>(std::ceil(overlap * lengthening * (g.stretchShortening() - 1)));
}

void Module_Synthese::reserveForRange()
{
    Globals const& g = *mGlobals;
    int const frames = framesForRange();
    // Every frame is built for the longest window, so any window of the run fits any pooled frame.
    mFrameRoom.fillTo(static_cast<std::uint64_t>(frames), [this] {
        return new SynthFrame(this, mMaxWinLen, mMaxWinLen, mFFTSize, mSampleRate, DataFrame::Allocator{});
    });
    // Four segment records per frame, each sized for the time-map capacity plus one point and for
    // every real-time parameter.
    reserveSegments(mSegRoom, 4 * frames, mTimeMapCapacity + 1, static_cast<int>(g.rtParams.size()));
}

void Module_Synthese::connectShapeInvariance()
{
    int const N = mFFTSize;
    int const s = mShapeInv;
    // The half-bin interpolation reads 2C + 2 = 30 bins around each point of
    // a half spectrum: smaller FFTs would read past it.
    if (N < 64) {
        std::string text;
        CreateMessageString(text, LookupMessage("synthese:shapefftsize"), s, N);
        throw qvx_2_99_94::ParameterError("<<Module_Synthese::connect()>>\n", text, -1);
    }
    mShapeInvariance.setup(mGlobals->windows[0], N, mSampleRate);
    // The shape frame points back to this module.
    mShapeInvariance.shapeFrame().mSynth = this;
}

void Module_Synthese::reset()
{
    // Reseeding with 1, the seed mRandomEngine is built with, makes each run after a reset draw
    // the same sequence as the first.
    mRandomEngine.seed(1);
    while (!mFrameQueue.empty())
        mFrameQueue.pop_front();
    while (!mSegQueue.empty())
        mSegQueue.pop_front();
    // Output positions count from where the input stands at the time of the reset.
    mStartOffset = static_cast<int>(mGlobals->inputPosition);
    // The cleared memories below make the next frame count as the first.
    mFirstFrame = true;
    mFlushing = false;
    mLastInTime = 0;
    mLastInPos = kUnsetPosition;
    mFrameCentre = kUnsetPosition;
    mLastSinBin = 0;
    mRandomizer.reset();
    mvLastSinPhase.clear();
    mvLastSinCplx.clear();
    mMappedSin.reset();
    mvPhaseWork.clear();
    mShapeInvariance.reset();
    mPeakStage.reset();
}

void Module_Synthese::readRemix(std::string const& text) { mPeakStage.readRemix(text); }

void Module_Synthese::sfpProcessPeaks(DataFrameAna* ana)
{
    if (mSynTransform)
        mPeakStage.process(ana, frequencyDomain(*ana));
}

void Module_Synthese::print()
{
    Globals& g = *mGlobals;
    ComplexMessage("\n%s\n", LookupMessage("synthese:moduletype"));
    auto const& sizes = g.windowSizes[0];
    // An empty size list prints 0; otherwise the smallest and largest window lengths are found.
    int lo = sizes.empty() ? 0 : sizes[0], hi = lo;
    for (int L : sizes) {
        lo = std::min(lo, L);
        hi = std::max(hi, L);
    }
    // Shows the analyser's window name until windows exist, then the name of the last one built.
    ComplexParamMess(LookupMessage("window:windowtype"),
                     g.windows[0].empty() ? g.analyseur[0].windowName.c_str() : g.windows[0].back().name());
    if (lo == hi)
        ComplexParamMess(LookupMessage("synthese:windowsize"), hi);
    else
        ComplexParamMess(LookupMessage("synthese:windowsize2"), lo, hi);
    ComplexParamMess(LookupMessage("synthese:fftsize"), mFFTSize);
    BreakPointDesc const& bp = g.breakPointDesc;
    ComplexParamMess(LookupMessage("synthese:dillimits"), bp.readBPminval(BP_DILATION), bp.readBPmaxval(BP_DILATION));
    // The limits are in cents and are shown as ratios 2^(c/1200); for example, 1200 and -1200
    // print as 2 and 0.5.
    ComplexParamMess(LookupMessage("synthese:diltranlimits"), std::pow(2.0, bp.readBPminval(BP_TRANSPOSITION) / 1200),
                     std::pow(2.0, bp.readBPmaxval(BP_TRANSPOSITION) / 1200));
    PhaseRandomizer::Params const& rnd = mRandomizer.params();
    // The shape and randomisation lines are printed when either shape invariance or forced
    // randomisation is on.
    if (mShapeInv != 0 || rnd.force) {
        ComplexParamMess(LookupMessage("synthese:shapeinv"), mShapeInv);
        if (mShapeInv != 0) {
            ComplexParamMess(LookupMessage("synthese:shape_overlap_met"), mShapeOverlapMethod);
            ShapeDelaySearch::Params const& search = delaySearch().params();
            ComplexParamMess(LookupMessage("synthese:shape_amp_sum_th"), static_cast<double>(search.ampSumThreshold));
            ComplexParamMess(LookupMessage("synthese:shape_interp_corr_th"),
                             static_cast<double>(search.interpCorrThreshold));
        }
        ComplexParamMess(LookupMessage("synthese:vuf_c"), static_cast<double>(rnd.startAmount));
        ComplexParamMess(LookupMessage("synthese:vuf_end"), static_cast<double>(rnd.endFrequency));
    }
    if (g.channels >= 2) {
        InterChannelPhaseSync::Params const& sync = mChannelSync.params();
        ComplexParamMess(LookupMessage("analyse-fft:icps_freq"), sync.maxFrequency);
        // The channel list matters only when cross-channel sync has a positive frequency limit.
        if (sync.maxFrequency > 0)
            printIcpsChannels(sync.channels);
    }
    if (mSynTransform)
        mPeakStage.print();
}

int Module_Synthese::getWindowIndex(int length) const { return mGlobals->getWindowIndex(0, length); }

SynthDecodeContext Module_Synthese::decodeContext()
{
    // Gathers the transform, the randomizer, the phase and bin buffers, the pending cross-channel
    // alignment and the position state that SynthFrame::decodeSpectrum works on.
    return {.transform = mTransform,
            .randomizer = mRandomizer,
            .runningPhase = mvLastSinPhase,
            .phaseWork = mvPhaseWork,
            .outPhase = mvOutPhase,
            .polarSpectrum = mvPolarSpectrum,
            .movedBins = mvMovedBins,
            .binMap = mvBinMap,
            .alignment = mChannelSync.pending(),
            .fftSize = mFFTSize,
            .outPos = mOutPos,
            .firstFrame = mFirstFrame,
            .forceOrigPhases = mForceOrigPhases,
            .vectorPath = mGlobals->vectorPaths[0],
            .vufGap = mLastVufGap};
}

void Module_Synthese::decodeFrame(SynthFrame& frame, DataFrame* in, long long startPos, bool phaseOnly, bool use,
                                  double hop)
{
    SynthDecodeContext ctx = decodeContext();
    bool const phasesOnly = frame.decodeSpectrum(ctx, in, startPos, phaseOnly, use, hop);
    // The stored sinusoid phases are left untouched when only phases were decoded and on the first
    // frame.
    if (!phasesOnly && !mFirstFrame)
        postProcessVUFShape(frame.mHop);
    // Only frames with code 0x100 are turned into windowed samples here.
    if (frame.mCode == 0x100)
        frame.toWindowedSamples(mTransform);
}

void Module_Synthese::initVUFCompensation(char const*, int maxOverlap) { mVufCompensation.setup(maxOverlap); }

void Module_Synthese::initVUFCompensationFromPoly(int column, grelm::Container::GrelmMatrix<double> const& coefs,
                                                  grelm::Container::GrelmVector<double> const& mu)
{
    // Fills one column of the compensation tables from the fitted coefficients and mu.
    mVufCompensation.tabulateFit(column, coefs, mu);
}

void Module_Synthese::postProcessVUFShape(double)
{
    // Shape invariance keeps its own phases with overlap method 1, or with method 2 when
    // transposing. For example, method 2 with transMode 0 still updates the phases.
    bool const kept = mShapeInv != 0 && (mShapeOverlapMethod == 1 || (mShapeOverlapMethod == 2 && mTransMode != 0));
    if (!kept)
        updateLastSinPhase();
}

Module* new_synthetiseur(Globals* globals, int channel)
{
    try {
        return new Module_Synthese(globals, channel);
    } catch (std::bad_alloc const&) {
        throw qvx_2_99_94::OutOfMemory("new_synthetiseur");
    }
}

int getWindowIndex(Module_Synthese* module, int length) { return module->getWindowIndex(length); }

char const* version_synthese() { return "synthese 1.0"; }
