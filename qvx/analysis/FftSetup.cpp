// Creation, configuration from the analysis parameters, connection to the
// raw FFT module's frames, reset and the window-dependent quantities.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "analysis/Module_Resampler.h"
#include "analysis/PeakEstimators.h"
#include "analysis/RunSlots.h"
#include "analysis/TransientCompensation.h"
#include "analysis/VoicedRemix.h"
#include "fft/FftTransforms.h"
#include "fft/libfft.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// Marks a time that is not known: -kNoTime compares below every real frame time and kNoTime above,
// so frames and trackers can start from it.
constexpr double kNoTime = 4611686018427387904.0;

// Shared by every Fft in the process, so the main-lobe bandwidth message is printed by the first
// instance that reaches it and by no other.
std::atomic<bool> gBandWidthReported{false};

} // namespace

Fft::Fft(Module_Analyseur* owner, int channel)
    : mOwner(owner), mChannel(channel)
{
    // Every stage position and the pending read position start at end() of the empty queue, which
    // the stage loops treat as nothing left to process.
    for (Position& p : mPos)
        p = mFrames.end();
    mPendingRd = mFrames.end();
}

Fft::~Fft()
{
    mPeakProc.reset();
    mEnvProc.reset();
    mFrames.reinit();
}

Globals* Fft::globals() const { return mOwner->mGlobals; }
int Fft::track() const { return mOwner->mTrack; }

Module_Analyseur* new_fft(ParametresAnalyseur* params, Globals* globals, int channel, int track)
{
    // init runs only after the Fft is handed to module->mMethod, so a failure anywhere in the try
    // block reaches a handler that deletes the module before reporting or rethrowing.
    Module_Analyseur* module = new_analyseur(params, globals, channel, track, ANA_FFT);
    try {
        auto method = std::make_unique<Fft>(module, channel);
        module->mName = "FFT analysis module";
        module->mRunName = "run_fft";
        Fft* fft = method.get();
        module->mMethod = method.release();
        fft->init(params);
    } catch (std::bad_alloc const& e) {
        delete module;
        MessageDie(LookupMessage("analyse:modallocerror"), "new_fft", e.what());
    } catch (qvx_2_99_94::QVXError const&) {
        delete module;
        throw;
    } catch (std::exception const& e) {
        delete module;
        MessageDie("new_fft::failed\nerror message:: %s\n", e.what());
    }
    return module;
}

char const* getCodeName(CodeE code)
{
    // Only the representation bits selected by eMULTI_REP decide the name; any other bits in the
    // code are ignored.
    switch (code & eMULTI_REP) {
    case eCOMPLEX: return LookupMessage("analyse-fft:complex");
    case eLINAMPPHASE: return LookupMessage("analyse-fft:linampphase");
    case eLINAMPFREQ: return LookupMessage("analyse-fft:linampfreq");
    case eLINAMPFREQPS: return LookupMessage("analyse-fft:linampfreqps");
    default: return LookupMessage("analyse-fft:unknown");
    }
}

// The order of steps matters: mFftSize is set before setStageParams, whose envelope-order cap
// reads it, and the representation is chosen only after the stages have read their settings,
// because chooseRepresentation asks the peak stage whether it mixes and looks at the envelope
// processor. Phase locking then locks peaks only when that choice is eLINAMPFREQPS.
void Fft::init(ParametresAnalyseur* p)
{
    mParams = p;
    Globals& g = *globals();
    readRequests(*p);
    linkEnvelopeProcessor(*p);
    // rawFftSize may change the requested size; the warning then reports both the requested and
    // the size actually used.
    mFftSize = rawFftSize(p->fftSize);
    if (mFftSize != p->fftSize)
        ComplexWarning(LookupMessage("analyse-fft:notpower"), p->fftSize, mFftSize);
    setStageParams(*p);
    if (mEnvMethod == ANA_CED)
        MessageDie("ERROR preserve envelope using discrete cepstre not yet implemented \n");
    chooseRepresentation();
    mPhaseLocking.setParams({.lockPeaks = (mCode & eMULTI_REP) == eLINAMPFREQPS,
                             .transientAware = p->transientPreserve != 0,
                             .tolerance = p->phaseSyncFactor});
    // A channel list outside the run is refused at either end.
    mChannelLocking.setParams(g);
    // std::max with 1 keeps one reserved slot in the synchronisation and stereo frame lists even
    // when the run reports zero channels.
    mSyncChannels.reserve(std::max(g.channels, 1));
    mStereoFrames.reserve(std::max(g.channels, 1));
}

// Copies the request flags without checking them; transient detection is switched on whenever
// transient preservation is, so mPreserveTransients implies mDetectTransients.
void Fft::readRequests(ParametresAnalyseur const& p)
{
    mVufOn = globals()->vufRequest != 0;
    mCode = p.frameCode;
    mEnvMethod = p.envKind;
    mTrueEnvDiff = p.envOrderFactor;
    mTranspositionMode = p.transpositionMode;
    mFurtherVuf[0] = p.outputV;
    mFurtherVuf[1] = p.outputVuf;
    mEnvRequest = p.envelopeOn;
    mPeakModelRequest = p.peakModelRequest;
    mAnalysisDataOutput = p.outputChosen;
    mEnvelopeOutput = p.outputEnvelope;
    mSynTransposition = p.synTransposition;
    mKeepUvT = p.keepUvT;
    mKeepUvD = p.keepUvD;
    mChannelSync = p.tdNoSync;
    mShapeInvariance = globals()->parametres.shapeInvariance != 0;
    mPreserveTransients = p.transientPreserve != 0;
    mDetectTransients = mPreserveTransients || p.transientDetect;
}

// The envelope processor is kept only when something transforms envelopes.
void Fft::linkEnvelopeProcessor(ParametresAnalyseur const& p)
{
    Globals& g = *globals();
    auto processor = qvx_internal::makeEnvelopeStage(&g, mChannel, track());
    if (processor)
        processor->setParams(p, g.parametres.shapeInvariance != 0);
    // The processor is built before the decision because needEnvelopeProcessorWithoutTransposition
    // is asked about it; when it is not needed and no transposition is given, the function
    // returns, the new processor is dropped and mEnvProc stays empty.
    bool const withoutTransposition = needEnvelopeProcessorWithoutTransposition(processor.get());
    if (!withoutTransposition && !g.parametres.transpositionGiven)
        return;
    // The library's start-up installs the processor's factory; only a
    // program that skipped it gets here without one.
    if (!processor)
        throw qvx_2_99_94::InternalError("internal error: Fft::init: no envelope processor factory installed\n", -1);
    // True when the processor is kept only because a transposition was given.
    mEnvForTranspositionOnly = !withoutTransposition;
    mEnvProc = std::move(processor);
    mEnvPhase = mEnvProc->keepsPhase();
}

// Each stage reads its settings; the handlers take their real-time slots in
// this order, and the run's values grow by the slots they name.
void Fft::setStageParams(ParametresAnalyseur const& p)
{
    Globals& g = *globals();
    // slots collects the run's real-time slot values as each handler names them; publishSlots
    // writes them to the globals only after every handler, the remix reader included, has added
    // its own.
    auto slots = runSlots(g);
    mDemodulation.setParams({.mode = p.vuDemod}, &g, mOwner->mChannel);
    mSinusoids.setParams(p, slots, mChannel);
    mVufEstimator.setParams(p, slots, mChannel, g.parametres.shapeInvariance != 0);
    readEnvelopeOrder(p, slots);
    mTransient.setParams(p, &g, track(), mDetectTransients, g.canal[track()].uFlag, slots, mChannel);
    mPeakProc = std::make_unique<PeakProcessor>(&g, p, mChannel, track());
    // "-vu_remix": sinusoid gain[, noise gain[, V | F n]]
    mPeakStage.readRemix(p.vuRemix, slots, mChannel);
    publishSlots(g, slots);
    mPeakStage.setParams(p);
}

void Fft::readEnvelopeOrder(ParametresAnalyseur const& p, grelm::Container::GrelmVectorDC<double>& slots)
{
    initHandler(mEnvOrder, p.lpcOrder, slots, mChannel, 30.0f, true);
    // The true envelope order is capped below the FFT size, e.g. an order of 2000 with a
    // 1024-point FFT becomes 1023; resolveTrueEnvelopeOrder recomputes it later once the sample
    // rate is known.
    mTrueEnvOrder = std::min(p.envOrder, mFftSize - 1);
    // The order handler is set up only when a true-envelope order parameter was given; otherwise
    // mTrueEnvOrderParam is left as it is.
    if (!p.trueEnvOrder.empty())
        initHandler(mTrueEnvOrderParam, p.trueEnvOrder, slots, mChannel, 0.0f, false);
    mTrueEnvOrderIsMaxF0 = p.trueEnvOrderIsMaxF0;
    mTrueEnvResolution = p.envMaxFreq;
    mAutoOrder = p.envOrderPlus;
    mAutoOrderScale = p.envF0Scale;
}

// What the stages need decides the representation of the frames.
void Fft::chooseRepresentation()
{
    bool const mixing = mPeakStage.mixing();
    bool const further = mFurtherVuf[0] || mFurtherVuf[1];
    bool const envClass = envDoClassSinusoids(mEnvProc.get());
    // A stage needing peaks with frequencies (transients, voiced/unvoiced, residual remix,
    // transposition, envelope peak models, or a peak-model request with a consumer) forces
    // eLINAMPFREQPS; otherwise a complex request is raised to amplitude and phase only when an
    // envelope processor exists or peak models are asked for, and every other request stays as
    // read.
    if (mDetectTransients || mVufOn || (mixing && mPeakStage.params().remixUsesResidual) || mTranspositionMode != 0 ||
        envNeedSinPeakModels(mEnvProc.get()) ||
        (mPeakModelRequest &&
         (mixing || mTranspositionMode != 0 || mVufOn || mShapeInvariance || further || envClass)))
        mCode = eLINAMPFREQPS;
    else if ((mCode & eMULTI_REP) == eCOMPLEX && (mEnvProc != nullptr || mPeakModelRequest))
        mCode = eLINAMPPHASE;
}

DelaySource::AnalysisDelay Fft::delayInfo() const
{
    Globals const& g = *globals();
    // Any consumer of the voiced/unvoiced cut-off, forced randomisation included, sets the third
    // field; the first two are the preservation flag and the detector's action time.
    bool const vuf = envDoClassSinusoids(mEnvProc.get()) || g.parametres.rndForce || mFurtherVuf[0] || mFurtherVuf[1] ||
                     mVufOn;
    return {mPreserveTransients, mTransient.actTime(), vuf};
}

bool Fft::needCplxWithTrend() const
{
    bool const mixing = mPeakStage.mixing();
    bool const further = mFurtherVuf[0] || mFurtherVuf[1];
    // Voiced/unvoiced analysis, mixing and transposition always need the trend; further
    // voiced/unvoiced output needs it only when the demodulation mode has bit 1 set, and a
    // peak-model request only when some stage uses the models.
    if (mVufOn || mixing || mTranspositionMode != 0 || (further && (mDemodulation.params().mode & 1)))
        return true;
    if (mPeakModelRequest)
        return envNeedSinPeakModels(mEnvProc.get()) || mixing || mTranspositionMode != 0 || mVufOn ||
               mShapeInvariance || further || envDoClassSinusoids(mEnvProc.get());
    return false;
}

// The sentinel at the head of the queue gets -kNoTime as its time, running time and one appended
// map time, so every real frame sorts after it and stage positions have a frame before the first
// real one.
void Fft::pushSentinel()
{
    AnaFrame* frame = takeFrame(true);
    frame->mTime = -kNoTime;
    frame->mRunningTime = -kNoTime;
    frame->mMapTimes.resize(frame->mMapTimes.size() + 1);
    frame->mMapTimes[frame->mMapTimes.size() - 1] = -kNoTime;
    frame->mEndOfData = false;
    mFrames.push_back(frame);
}

AnaFrame* Fft::takeFrame(bool clear)
{
    // When the free list is empty, frames held in mFrameRoom are adopted into the queue's free
    // list before one is taken.
    if (mFrames.freeList.empty())
        mFrameRoom.adoptInto(mFrames);
    // A recycled frame is cleared only when asked; a null result with a non-empty free list means
    // the front node carries no frame, like the nullptr node added in fct_connect, and a new frame
    // is stored into that node.
    if (AnaFrame* recycled = mFrames.take_free()) {
        if (clear)
            recycled->clearData();
        return recycled;
    }
    if (!mFrames.freeList.empty()) {
        // A free node without its frame gets a new one.
        AnaFrame* frame = newFrame();
        mFrames.freeList.front() = frame;
        return frame;
    }
    // With no free node at all, a fresh frame is returned for the caller to push.
    return newFrame();
}

// connectOutput must run first because it fixes the sample rate, sample period and FFT plans that
// setupStages passes on; the queue mode is chosen after the stages are set up and before the
// look-ahead and free-node reservations that depend on it, and the raw-analysis request follows,
// so it sees the final representation and transient parameters.
DataFrame* Fft::fct_connect(Module_Analyseur* module, DataFrame* input)
{
    Globals& g = *globals();
    int const tr = track();
    AnaFrame* out = connectOutput(module);
    setupStages();
    chooseQueueMode();
    if (mDetectTransients || mPreserveTransients)
        reserveTransientLookahead();
    if (mQueueMode)
        reserveForShortestStep();
    else
        mFrames.add_free(nullptr); // the node that carries the module's own frame through the stages
    // The track's transient compensation by overlap, once.
    if (mPreserveTransients)
        buildTransientCompensation(g, tr);
    if (mDetectTransients)
        out->mInfoKind = 1;
    requestRawAnalysis();
    mDemodulation.setup(module, input, &g, tr, mSampleRate, mFftSize, mCode, mPlans);
    return module->mInput;
}

AnaFrame* Fft::connectOutput(Module_Analyseur* module)
{
    int const n = mFftSize;
    AnaFrame* out = newFrame();
    // The module's previous output frame is deleted and replaced; the new one records the module
    // as its writer.
    delete module->mOutput;
    module->mOutput = out;
    out->mWriter = module;
    mWindowTransform.reserve(n + 2);
    mPlans.resolve(n);
    mSampleRate = module->mSampleRate;
    mSamplePeriod = 1.0 / mSampleRate;
    // Width of one FFT bin in Hz, e.g. 44100 / 1024 ≈ 43.07 Hz.
    mBinWidth = static_cast<float>(mSampleRate / n);
    return out;
}

// Each stage's set-up, in the order the later ones read the earlier ones'.
void Fft::setupStages()
{
    Globals& g = *globals();
    int const n = mFftSize, tr = track();
    mSinusoids.setup(&g, tr, n, &mPlans);
    mVufEstimator.setup(&g, n, mSampleRate);
    mPhaseLocking.setup(n, mSamplePeriod, g.vectorPaths[0], mDetectTransients || mPreserveTransients);
    // The true envelope order is resolved before the envelope processor's setup, and
    // initWindowDependencies runs only after the sinusoid, phase-locking and transient stages are
    // set up because it hands each of them window data.
    resolveTrueEnvelopeOrder();
    mTransient.setup(n, mSampleRate, mPlans, classificationNeeded(), mDetectTransients);
    initWindowDependencies();
    if (mEnvProc)
        mEnvProc->setup({.fftSize = n,
                         .sampleRate = mSampleRate,
                         .estimates = true,
                         .estimation = envelopeEstimation(),
                         .peaks = mPeakProc.get(),
                         .synTransposition = mSynTransposition,
                         .envelopeOut = mOwner->mAnalysisOnly,
                         .specNorm = mOwner->mNormalise});
    // The peak processor's size is set only when peakProcessorUsed reports that some stage
    // consumes it.
    if (peakProcessorUsed())
        mPeakProc->setSize(n, mSampleRate);
    mPeakStage.setup(&g, tr, n, mSampleRate, mPeakProc.get(), mEnvProc.get(), peakNeeds());
    mChannelLocking.setup(g, n, mSampleRate);
}

// The true envelope's order from its resolution in Hz when one is given, else the resolution from the order.
void Fft::resolveTrueEnvelopeOrder()
{
    int const n = mFftSize;
    // A negative resolution means none was given. Example at 44100 Hz with a 1024-point FFT: 50 Hz
    // lies between the lower bound 44100 / 1022 (about 43 Hz) and Nyquist, giving order 44100 /
    // 100 = 441; without a resolution, order 60 gives 44100 / 120 = 367.5 Hz, and orders of 1 or
    // less use a divisor of 2.
    if (mTrueEnvResolution >= 0.0) {
        double const f = std::max(std::min(0.5 * mSampleRate, mTrueEnvResolution), mSampleRate / (n - 2));
        mTrueEnvOrder = static_cast<int>(std::nearbyint(mSampleRate / (2 * f)));
    } else {
        int const m = std::min(mTrueEnvOrder, (n - 2) / 2);
        mTrueEnvResolution = mSampleRate / (m <= 1 ? 2.0 : 2.0 * m);
    }
}

bool Fft::peakProcessorUsed() const
{
    bool const mixing = mPeakStage.mixing();
    bool const further = mFurtherVuf[0] || mFurtherVuf[1];
    bool const peakUsers = (mixing && mPeakStage.params().remixUsesResidual) || mTranspositionMode != 0 ||
                           envNeedSinPeakModels(mEnvProc.get()) || mixing || mVufOn || mShapeInvariance || further ||
                           envDoClassSinusoids(mEnvProc.get());
    // False only when peak models are requested and no stage would use them; without a request the
    // processor counts as used.
    return !(mPeakModelRequest && !peakUsers);
}

void Fft::chooseQueueMode()
{
    bool const withFreq = (mCode & eMULTI_REP) == eLINAMPFREQ || (mCode & eMULTI_REP) == eLINAMPFREQPS;
    bool const further = mFurtherVuf[0] || mFurtherVuf[1];
    // Forced randomisation needs every frame's final cut-off, which only the
    // queue's finalisation stage gives.
    mQueueMode = mDetectTransients || mPeakStage.mixing() || mVufOn || mShapeInvariance || further ||
                 envListRequest() || ((mEnvPhase || mChannelLocking.active()) && withFreq) ||
                 globals()->parametres.rndForce;
    // The queue owns its frames exactly in queue mode, and only then is a sentinel pushed at its
    // head.
    mFrames.ownsItems = mQueueMode;
    if (mQueueMode)
        pushSentinel();
}

// A transient may keep frames for its minimum offset: the run's look-ahead grows by it.
void Fft::reserveTransientLookahead()
{
    Globals& g = *globals();
    int const tr = track();
    TransientDetector::Params const& td = mTransient.params();
    auto slots = runSlots(g);
    // The look-ahead grows only when the detector can hold frames: a positive minimum offset or a
    // level threshold that starts active. Example: a 0.01 s offset and a 4096-sample maximum
    // window at 44100 Hz give 0.01 + 0.0929 ≈ 0.103 s, then capped at maxKeepTime when that is not
    // negative; the update is made under the track's window lock.
    if (td.minOffset > 0.0f || startsActive(td.minAmpLevel, slots) || startsActive(td.minRelLevel, slots)) {
        std::lock_guard<std::mutex> const lock(g.windowMutex[tr]);
        g.maxLookahead = std::max(g.maxLookahead, td.minOffset + g.maxWindowSize[tr] * mSamplePeriod);
        if (td.maxKeepTime >= 0.0)
            g.maxLookahead = std::min(g.maxLookahead, td.maxKeepTime);
    }
}

// What the raw FFT module must deliver; the channels of a track share the word.
void Fft::requestRawAnalysis()
{
    Globals& g = *globals();
    int const tr = track();
    std::lock_guard<std::mutex> const lock(g.windowMutex[tr]);
    // The track's request word is read, extended and written back under its window lock, so each
    // channel adds to what other channels asked for; the only bit ever removed is kSignalScaled,
    // which gives way to kSignal.
    int request = g.rawAnalysisMode[tr];
    switch (mCode & eMULTI_REP) {
    case eCOMPLEX: request |= Fft_Module::kComplex; break;
    case eLINAMPPHASE: request |= Fft_Module::kAmp | Fft_Module::kPhase; break;
    case eLINAMPFREQ:
    case eLINAMPFREQPS: request |= Fft_Module::kAmp | Fft_Module::kPhase | Fft_Module::kFreq; break;
    default: break;
    }
    if (needCplxWithTrend())
        request |= Fft_Module::kComplexTrend;
    if (mPeakStage.mixing() || mDetectTransients) {
        request |= Fft_Module::kTimeReass;
        // Transient algorithm 5 also asks for the time-reassignment energy.
        if (mTransient.params().algorithm == 5)
            request |= Fft_Module::kTimeReassEnergy;
    }
    // LPC envelopes on non-complex frames need the time signal: unscaled when an envelope
    // processor or envelope request exists, which drops any scaled request, otherwise scaled
    // unless unscaled is already requested.
    if (mEnvMethod == ANA_LPC && (mCode & eMULTI_REP) != eCOMPLEX) {
        if (mEnvProc != nullptr || mEnvRequest)
            request = (request | Fft_Module::kSignal) & ~Fft_Module::kSignalScaled;
        else if (!(request & Fft_Module::kSignal))
            request |= Fft_Module::kSignalScaled;
    }
    // Demodulation resamples every frame's windowed samples.
    if (mDemodulation.active())
        request = (request | Fft_Module::kSignal) & ~Fft_Module::kSignalScaled;
    g.rawAnalysisMode[tr] = request;
}

void Fft::initWindowDependencies()
{
    Globals& g = *globals();
    int const tr = track();
    // A maximum window size that is not positive falls back to the FFT size and a missing minimum
    // to the maximum, so N / R is 1 by default.
    int const N = g.maxWindowSize[tr] > 0 ? g.maxWindowSize[tr] : mFftSize;
    int const R = g.minWindowSize[tr] > 0 ? g.minWindowSize[tr] : N;
    // The transformed window is the last one in the track's window list.
    auto const& w = g.windows[tr].back().window();
    int const len = w.size();
    // 2. The window's spectrum, oversampled when the window is long for the FFT.
    bool const doubled = 2 * N > mFftSize;
    // Example: a 600-sample window on a 1024-point FFT doubles the transform to 2048 points,
    // halving the bin spacing; the window is zero-padded to the transform length.
    int const L = doubled ? 2 * mFftSize : mFftSize;
    mWindowTransform.resize(L + 2);
    for (int i = 0; i < L + 2; ++i)
        mWindowTransform[i] = i < len ? w[i] : 0.0f;
    // The magnitude loop reads the packed result: DC real at index 0, Nyquist real at index 1, and
    // bin k's real and imaginary parts at 2k and 2k + 1.
    libfft::realfft(mWindowTransform.data(), mWindowTransform.data(), L, 1, nullptr);
    int const bins = L / 2 + 1;
    mWinMagnitude.resize(bins);
    for (int k = 0; k < bins; ++k) {
        float re, im;
        if (k == 0) {
            re = mWindowTransform[0];
            im = 0.0f;
        } else if (k == L / 2) {
            re = mWindowTransform[1];
            im = 0.0f;
        } else {
            re = mWindowTransform[2 * k];
            im = mWindowTransform[2 * k + 1];
        }
        mWinMagnitude[k] = static_cast<float>(std::hypot(double(re), double(im)));
    }
    // 3. Main lobe: up to the first local minimum.
    float D = doubled ? 2.0f : 4.0f;
    // D starts at 4 (2 when oversampled) and grows by 2 (1 when oversampled) per bin passed before
    // the first local minimum; e.g. without oversampling and a minimum at bin 3, D = 4 + 2 + 2 =
    // 8, and with N = R the lobe width is 8.
    for (int r = 1; r + 1 < bins - 1; ++r) {
        if (mWinMagnitude[r] < mWinMagnitude[r - 1] && mWinMagnitude[r + 1] >= mWinMagnitude[r])
            break;
        D += doubled ? 1.0f : 2.0f;
    }
    mMainLobeWidth = D * N / R;
    // Threshold calibration further down runs only in the track's threshold channel while its
    // classifier is uncalibrated, and receives the lobe width without the N / R scaling.
    mPhaseLocking.setWindow(mMainLobeWidth, g.minWindowSize[tr]);
    // 4.
    if ((mDetectTransients || mVufOn) && !gBandWidthReported.exchange(true))
        ComplexMessage(" mtdBWSing %f Band in Hz %f \n", mMainLobeWidth, mMainLobeWidth * mBinWidth);
    // 1., 5.-7.
    if (mDetectTransients)
        mTransient.setWindow(w.data(), len, mMainLobeWidth);
    // 8.
    if (classificationNeeded() && mChannel == g.thresholdChannel && !mSinusoids.calibrated())
        adaptSinThresholds(N, mMainLobeWidth * R / N);
}

// Empties the queue, returns every position to end() and, in queue mode, pushes a fresh sentinel,
// then recomputes the window quantities before resetting the stages; mPeakProc is dereferenced, so
// reset needs setStageParams to have created it.
void Fft::reset()
{
    while (!mFrames.empty())
        mFrames.pop_front();
    for (Position& p : mPos)
        p = mFrames.end();
    if (mQueueMode)
        pushSentinel();
    mTransient.reset();
    mMoveEndSeen = false;
    mLastFrameTime = -kNoTime;
    mEnded = false;
    initWindowDependencies();
    mWindowTransform.clear();
    mSinusoids.reset();
    mVufEstimator.reset();
    mPhaseLocking.reset();
    mChannelLocking.reset();
    mPeakStage.reset();
    mPeakProc->reset();
    mPendingRd = mFrames.end();
    if (mEnvProc)
        mEnvProc->reset();
}

void Fft::holdFramesInQueue()
{
    // Queue mode and ownership are set before reset so that reset pushes the sentinel.
    mQueueMode = true;
    mFrames.ownsItems = true;
    reset();
}
