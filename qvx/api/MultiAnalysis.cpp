/*
 * Builds the argument vectors of analysis runs and of source-filter runs, then starts those runs
 * and wraps them in a QVXConfigInfo. multiAnalysisArgs makes one ArgVector for each result asked
 * for. Each vector begins with the common prefix from Prefix::start and continues the slot
 * numbering where the previous slot-handing vector stopped. initMultiAnalyses passes each vector
 * to qvxinit. A single run becomes the handle itself. Several runs become post-processors of a
 * main "-Araw" run. recordSlots then copies every slot number onto the handle. sourceFilterArgs
 * and init_source_filter do the same for one source-filter vector and then seed its slots with
 * starting values.
 */
#include "api/MultiAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/OptionGroups.h"
#include "api/RunInterface.h"
#include "api/TransformBuilder.h"
#include "framework/P_handle.h"
#include "framework/Parametres.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

constexpr std::size_t kMultiCapacity = 128;
// Room for the whole "-icps" text, which holds "1500" and every channel entry. addICPSArg throws
// when one more entry plus one character would exceed it.
constexpr unsigned kIcpsCapacity = 512;
// Shared by the throw in spectralVector and the early nullptr return in initMultiAnalyses, so both
// failures report the same text.
constexpr char kUnsuitableEnvelope[] = "envelope type is not suitable for SpectrumParams";

// Options that every vector of one multi-analysis starts with, and the main "-Araw" run too.
// window and rate are the values after any resampling, not the caller's.
struct Prefix {
    AnaSyntCommonParams const& common;
    double oversampling;
    int window;
    int rate;
    bool memoryInput;

    // startSlotsAt makes the slots this vector hands out continue from firstSlot. The run's
    // real-time slots therefore never overlap between vectors.
    std::unique_ptr<ArgVector> start(int firstSlot) const
    {
        auto argv = std::make_unique<ArgVector>(kMultiCapacity);
        ArgVector& a = *argv;
        a.startSlotsAt(firstSlot);
        a.add("qvx");
        a.add("-nmt");
        a.add("-numC");
        a.addf("%d", common.icps.channels);
        a.addf("-M%d", window);
        a.addf("-N%d", common.fftSize);
        a.addf("-R%d", rate);
        a.add("-oversamp");
        a.addf("%f", oversampling);
        a.addf("-W%s", SWindow::getWindowName(common.windowType));
        // A run that is the only result, and the main "-Araw" run, take "-Imem". A run that is one
        // of several takes "-memfullfft".
        a.add(memoryInput ? "-Imem" : "-memfullfft");
        return argv;
    }
};

// Modes 0 to 2 pass through and any other value is written as -1. For example, mode 5 gives
// "-transmo -1". Callers skip mode 3 before calling.
void addTranspositionMode(ArgVector& a, int mode)
{
    a.add("-transmo");
    a.addf("%d", mode >= 0 && mode <= 2 ? mode : -1);
}

// Slots are numbered in the order addSlot is called. Reordering these steps would shift every slot
// that recordSlots later copies onto the handle.
void spectralVector(MultiAnalysisArgs& m, AnaSyntCommonParams const& c, SpectrumParams const& s, ArgVector& a)
{
    if (c.transientSynthesis)
        a.add("-syntr");
    if (s.envelope) {
        a.add("-Afft");
        // Only envelope types 2 and 0 are accepted here. initMultiAnalyses checks the same thing
        // first, so through that entry a bad type gives nullptr, not this throw.
        if (s.envelope->type == 2)
            a.add("30");
        else if (s.envelope->type == 0)
            a.addf("1t,%f", s.envelope->f0max);
        else
            throw QVXError(kUnsuitableEnvelope, nullptr, EXC_GENERAL, 48);
        // Passes true only for type 0, which makes the group hand out an "-envf0max" slot; type 2
        // gets an "-lpcorder" slot instead.
        addEnvelopeArgs(*s.envelope, c.meanEnvMode, s.envelope->type == 0, a, m.spectralSlots);
        a.add(ParametresAnalyseur::mcOutputEnv);
    } else {
        a.add("-A");
    }
    a.add("-D1");
    addICPSArg(c.icps, a, kIcpsCapacity);
    // Mode 3, the default in AnaSyntCommonParams, leaves out every transposition option.
    if (c.transpositionMode != 3) {
        a.add("-trans");
        a.add("0");
        if (s.envelope) {
            a.add("-transke");
            a.add("0");
        }
        addTranspositionMode(a, c.transpositionMode);
    }
    // The error-level slot goes into index 2 of sinNoiseRemixSlots. Indices 0 and 1 are filled
    // below only by the remix branch.
    if (c.shape || s.vuf || c.remixMode != 0) {
        a.add("-vu_errlev");
        m.sinNoiseRemixSlots[2] = a.addSlot();
    }
    if (c.shape) {
        a.add("-shape");
        a.add("1");
    }
    // With transient synthesis the sinusoid/noise pair is fixed at "1,1" and indices 0 and 1 stay
    // -1. Otherwise both become slots that can be set at run time.
    if (c.remixMode != 0) {
        a.add("-vu_remix");
        if (c.transientSynthesis)
            a.add("1,1");
        else
            a.addSlotPair(m.sinNoiseRemixSlots[0], m.sinNoiseRemixSlots[1]);
        if (c.remixMode == 2) {
            a.add("-vu_res");
            a.add("1");
        }
    }
    a.add(s.transients || c.transientRemix ? "-P1" : "-P0");
    // The three transient remix values get slots only when transients are not being synthesised.
    // In that case the three slots hold the three options' values in order.
    if (!c.transientSynthesis && c.transientRemix) {
        int k = 0;
        for (char const* option : {"-td_ampfac", "-td_relax", "-td_relaxto"}) {
            a.add(option);
            m.transientRemixSlots[k++] = a.addSlot();
        }
    }
    if (s.transients)
        addTransientArgs(*s.transients, a);
    // Without a vuf record, "-Vuf" is added only for a frequency of zero or more; the default of
    // -1 omits it.
    if (!s.vuf) {
        if (s.vufFrequency >= 0) {
            a.add("-Vuf");
            a.addf("%f", s.vufFrequency);
        }
    } else {
        a.add(ParametresAnalyseur::mcOutputVuf);
        addVufArgs(*s.vuf, a);
    }
    a.add(Parametres::mcDataFrameMemOutput);
}

void envelopeVector(MultiAnalysisArgs& m, AnaSyntCommonParams const& c, MA_EnvelopeParams const& e, ArgVector& a)
{
    // Index is the envelope type. Types 0 and 1 are true envelopes, written as "1,f0max". Any
    // other type is written as "30".
    static char const* const kinds[] = {"-Atenv", "-Atenv_inv", "-Alpc", "-Alpc_inv"};
    bool const trueEnvelope = e.type == 0 || e.type == 1;
    if (e.type >= 0 && e.type <= 3)
        a.add(kinds[e.type]);
    if (trueEnvelope)
        a.addf("1,%f", e.f0max);
    else
        a.add("30");
    if (c.transientSynthesis)
        a.add("-syntr");
    addEnvelopeArgs(e, c.meanEnvMode, trueEnvelope, a, m.envelopeSlots);
    a.add(Parametres::mcDataFrameMemOutput);
}

// The slots of the results a handle records.
void recordSlots(QVXConfigInfo& h, MultiAnalysisArgs const& m, int rate)
{
    bool const spectral = m.vectors[MultiAnalysisArgs::kSpectral] != nullptr;
    bool const envelope = m.vectors[MultiAnalysisArgs::kEnvelope] != nullptr;
    h.f0MaxSlot = m.spectralSlots.f0Max;
    h.lpcOrderSlot = m.spectralSlots.lpcOrder;
    h.envRescaleSlots[0] = m.spectralSlots.envScale[0];
    h.envRescaleSlots[1] = m.spectralSlots.envScale[1];
    // The glottis slot comes from the spectral vector when there is one. Otherwise it comes from
    // the envelope vector only when that vector is the sole result; in every other case it is -1.
    h.glottisRdSlot = spectral ? m.spectralSlots.rd : (m.results == 1 && envelope ? m.envelopeSlots.rd : -1);
    std::copy(std::begin(m.sinNoiseRemixSlots), std::end(m.sinNoiseRemixSlots), h.sinNoiseRemixSlots);
    std::copy(std::begin(m.transientRemixSlots), std::end(m.transientRemixSlots), h.transientRemixSlots);
    h.filterF0MaxSlot = m.envelopeSlots.f0Max;
    h.filterLpcOrderSlot = m.envelopeSlots.lpcOrder;
    h.filterEnvRescaleSlots[0] = m.envelopeSlots.envScale[0];
    h.filterEnvRescaleSlots[1] = m.envelopeSlots.envScale[1];
    h.vufNoiseErrorSlot = m.vufNoiseErrorSlot;
    int const warp0 = m.spectralSlots.envWarp;
    int const warp1 = m.envelopeSlots.envWarp;
    // Neither group asked for "-envscal", so there is no warp control to set up.
    if (warp0 < 0 && warp1 < 0)
        return;
    // For warp0=5 and warp1=9 this passes (5, 0, 9, 1). For warp0=-1 and warp1=9 it passes (-1,
    // -1, 9, 0).
    h.setEnvWarpRTCtrl(warp0, warp0 >= 0 ? 0 : -1, warp1, warp1 < 0 ? -1 : warp0 >= 0 ? 1 : 0);
    // Each active warp starts as a two-point map whose x and y arrays are both {0, rate}, mapping
    // 0 to 0 and rate to rate.
    double const identity[2] = {0.0, static_cast<double>(rate)};
    if (warp0 >= 0)
        h.setEnvWarpControlArray<0>(2, identity, identity);
    if (warp1 >= 0)
        h.setEnvWarpControlArray<1>(2, identity, identity);
}

} // namespace

MultiAnalysisArgs multiAnalysisArgs(AnaSyntCommonParams const& c, double oversampling, SpectrumParams const* spectrum,
                                    TransDetectParams const* transients, F0Params const* f0, VufParams const* vuf,
                                    MA_EnvelopeParams const* envelope, double poolSize)
{
    MultiAnalysisArgs m;
    // Each non-null pointer counts as 1. The total decides between a single run and a main run
    // with post-processors.
    m.results = (spectrum != nullptr) + (transients != nullptr) + (f0 != nullptr) + (vuf != nullptr) +
                (envelope != nullptr);
    m.processingRate = c.inputRate;
    m.window = c.windowSize;
    // Differing rates need a resampling pre-stage. For example, input 44100, output 22050, window
    // 2048 and oversampling 4 give a hop of 22050*2048/(44100*4) = 256 and a window of
    // 2048*22050/44100 = 1024. Both values are floored at 10, and analysis then runs at 22050.
    if (c.outputRate != 0 && c.outputRate != c.inputRate) {
        m.preStageHop = std::max(10, static_cast<int>(static_cast<double>(c.outputRate) * c.windowSize /
                                                      (static_cast<double>(c.inputRate) * oversampling)));
        m.processingRate = c.outputRate;
        m.window = std::max(10, static_cast<int>(static_cast<double>(c.windowSize) * c.outputRate / c.inputRate));
    }
    // Any positive pool size is refused; zero or a negative size is accepted and otherwise
    // ignored.
    if (poolSize > 0)
        throw QVXError("initMultiAnalyses::", "fixed pool_allocator not available", EXC_GENERAL, 48);
    Prefix const prefix{c, oversampling, m.window, m.processingRate, m.results == 1};
    int slots = 0;
    // Creates the vector for r, starting its slots at the current count. Only the spectral, vuf
    // and envelope vectors hand out slots, so only they advance that count.
    auto next = [&](MultiAnalysisArgs::Result r) -> ArgVector& {
        m.vectors[r] = prefix.start(slots);
        return *m.vectors[r];
    };
    if (spectrum) {
        ArgVector& a = next(MultiAnalysisArgs::kSpectral);
        spectralVector(m, c, *spectrum, a);
        slots = a.slotsUsed();
    }
    if (transients) {
        ArgVector& a = next(MultiAnalysisArgs::kTransients);
        a.add("-A");
        a.add(transients->extended ? "-OTE" : "-OT");
        addTransientArgs(*transients, a);
        a.add("--");
    }
    if (f0) {
        ArgVector& a = next(MultiAnalysisArgs::kF0);
        a.add("-Af0");
        char const* const confidence = f0->confidence ? ",C" : "";
        // Mode 0 also writes the scoring weights M, E and cgn; other modes stop after smooth.
        // confidence appends ",C".
        if (f0->mode == 0)
            a.addf("fm%f,fM%f,F%f,sn%f,smooth%d,M%f,E%f,cgn%f%s", f0->fm, f0->fM, f0->F, f0->sn, f0->smooth, f0->M,
                   f0->E, f0->cgn, confidence);
        else
            a.addf("fm%f,fM%f,F%f,sn%f,smooth%d,%s", f0->fm, f0->fM, f0->F, f0->sn, f0->smooth, confidence);
        a.add("--");
    }
    if (vuf) {
        ArgVector& a = next(MultiAnalysisArgs::kVuf);
        a.add("-A");
        a.add("-OV");
        a.add("-vu_errlev");
        m.vufNoiseErrorSlot = a.addSlot();
        addVufArgs(*vuf, a);
        a.add("--");
        slots = a.slotsUsed();
    }
    if (envelope) {
        ArgVector& a = next(MultiAnalysisArgs::kEnvelope);
        envelopeVector(m, c, *envelope, a);
        slots = a.slotsUsed();
    }
    // The total number of slots across all vectors; the main run's rtParams are grown to this
    // size.
    m.slotsUsed = slots;
    return m;
}

// Returns nullptr with an error message when the envelope type is unsuitable or any run fails to
// start. Exceptions from multiAnalysisArgs are not caught here.
QVXConfigInfo* initMultiAnalyses(AnaSyntCommonParams const& c, double oversampling, SpectrumParams const* spectrum,
                                 TransDetectParams const* transients, F0Params const* f0, VufParams const* vuf,
                                 MA_EnvelopeParams const* envelope, double poolSize)
{
    if (spectrum && spectrum->envelope && spectrum->envelope->type != 0 && spectrum->envelope->type != 2) {
        setErrorMessage(kUnsuitableEnvelope);
        return nullptr;
    }
    MultiAnalysisArgs m = multiAnalysisArgs(c, oversampling, spectrum, transients, f0, vuf, envelope, poolSize);
    setquiet(1);
    std::unique_ptr<QVXConfigInfo> preStage;
    // The resampling pre-stage exists only when multiAnalysisArgs set a hop. Holding it in a
    // unique_ptr frees it on every early return.
    if (m.preStageHop > 0) {
        preStage.reset(initResample(c.icps.channels, m.preStageHop, c.inputRate, c.outputRate, 50));
        if (!preStage)
            return nullptr;
    }
    static int const kinds[] = {QVXConfigInfo::kSpectral, QVXConfigInfo::kTransients, QVXConfigInfo::kF0,
                                QVXConfigInfo::kVuf, QVXConfigInfo::kEnvelope};
    // Indexed by MultiAnalysisArgs::Result. An entry stays null for a result not asked for or not
    // yet started.
    P_handle* runs[MultiAnalysisArgs::kResults] = {};
    // Passes every entry to shutdown, from last to first, including null ones.
    auto release = [&] {
        for (int r = MultiAnalysisArgs::kResults - 1; r >= 0; --r)
            shutdown(runs[r]);
    };
    for (int r = 0; r < MultiAnalysisArgs::kResults; ++r) {
        ArgVector const* a = m.vectors[r].get();
        // Stops at the first run that fails to start and shuts down those started before it.
        if (a && qvxinit(a->argc(), a->argv(), &runs[r], 0, 0, nullptr) != 0) {
            release();
            return nullptr;
        }
    }
    std::unique_ptr<QVXConfigInfo> handle;
    if (m.results == 1) {
        // With exactly one vector built, exactly one entry is non-null; its index also picks the
        // handle kind from kinds.
        int const r = static_cast<int>(std::find_if(std::begin(runs), std::end(runs), [](P_handle* p) { return p; }) -
                                       std::begin(runs));
        handle = std::make_unique<QVXConfigInfo>(runs[r], kinds[r]);
    } else {
        // The main run's "-Araw" mask is the OR of each started run's rawAnalysisMode[0], plus
        // 0x1C for the spectral run.
        int mask = 0;
        for (int r = 0; r < MultiAnalysisArgs::kResults; ++r)
            if (runs[r])
                mask |= runs[r]->rawAnalysisMode[0] | (r == MultiAnalysisArgs::kSpectral ? 0x1C : 0);
        auto main = Prefix{c, oversampling, m.window, m.processingRate, true}.start(0);
        main->add("-Araw");
        main->addf("%d", mask);
        if (spectrum && c.transpositionMode != 3)
            addTranspositionMode(*main, c.transpositionMode);
        main->add("--");
        P_handle* run = nullptr;
        if (qvxinit(main->argc(), main->argv(), &run, 0, 0, nullptr) != 0) {
            release();
            return nullptr;
        }
        // Grows rtParams so that every slot handed out by the vectors has an entry. New entries
        // are NaN until a setter writes them.
        if (run->rtParams.size() < m.slotsUsed)
            run->rtParams.resize(m.slotsUsed, std::numeric_limits<double>::quiet_NaN());
        handle = std::make_unique<QVXConfigInfo>(run, QVXConfigInfo::kPostProcessed);
        handle->argumentVectors.push_back(std::move(main));
        // Argument order here is spectral, transients, envelope, vuf, F0, which differs from the
        // Result order.
        handle->setPostProcessors(runs[MultiAnalysisArgs::kSpectral], runs[MultiAnalysisArgs::kTransients],
                                  runs[MultiAnalysisArgs::kEnvelope], runs[MultiAnalysisArgs::kVuf],
                                  runs[MultiAnalysisArgs::kF0]);
    }
    // The handle takes ownership of every built vector, next to the main vector pushed above.
    for (auto& v : m.vectors)
        if (v)
            handle->argumentVectors.push_back(std::move(v));
    // Passes the processing rate, so a resampled analysis gets warp maps spanning 0 to the output
    // rate.
    recordSlots(*handle, m, m.processingRate);
    handle->preStage = preStage.release();
    return handle.release();
}

// Slot numbers are written straight into the text as "@n@". With a source: its f0max or LPC-order
// slot is 0, the filter's is 1, the filter's rescale slots are 2 and 3, and the source's are 4 and
// 5. Without a source: the filter uses 0, then 1 and 2.
SourceFilterArgs sourceFilterArgs(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                  double oversampling, FilterFeatureSelectorE product,
                                  SourceRescalingParams const* source, EnvelopeParams const& filter)
{
    SourceFilterArgs s;
    ArgVector& a = *s.argv;
    for (char const* text : {"qvx", "-quiet", "-Z", "-nmt", "-Imem", "-imem", "-Pn", "-pn", "-numC"})
        a.add(text);
    a.addf("%d", channels);
    a.addf("-M%d", sourceWindow);
    a.addf("-m%d", filterWindow);
    a.addf("-N%d", fftSize);
    a.addf("-R%d", rate);
    a.add("-oversamp");
    a.addf("%f", oversampling);
    a.add("-Afft");
    int slot = 0;
    if (source) {
        // A source without a true envelope adds no analysis text but still takes slot 0 for its
        // LPC order.
        if (source->trueEnvelope) {
            a.addf("1t,%f", source->analysisF0max);
            s.f0MaxSlots[0] = slot;
        } else {
            s.lpcOrderSlots[0] = slot;
        }
        ++slot;
    }
    int const first = slot;
    if (filter.trueEnvelope) {
        a.add("-atenv");
        a.addf("1,%f", filter.analysisF0max);
        s.f0MaxSlots[1] = first;
    } else {
        a.add("-alpc");
        s.lpcOrderSlots[1] = first;
    }
    // Source slot before "::" and filter slot after. When only the source has one, it is written
    // alone; when only the filter has one, it is written after "::"; when neither does, the option
    // is omitted. For example, f0MaxSlots {0,-1} gives "-envf0max @0@".
    auto pairOption = [&](char const* option, int const (&slots)[2]) {
        if (slots[0] >= 0 && slots[1] >= 0) {
            a.add(option);
            a.addf("@%d@::@%d@", slots[0], slots[1]);
        } else if (slots[0] >= 0) {
            a.add(option);
            a.addf("@%d@", slots[0]);
        } else if (slots[1] >= 0) {
            a.add(option);
            a.addf("::@%d@", slots[1]);
        }
    };
    pairOption("-envf0max", s.f0MaxSlots);
    pairOption("-lpcorder", s.lpcOrderSlots);
    // Amplitude gives "-Gamul", phase gives "-Gpmul", and every other selector gives "-Gmul".
    a.add(product == FILTER_AMPLITUDE ? "-Gamul" : product == FILTER_PHASE ? "-Gpmul" : "-Gmul");
    a.add("-envscal");
    s.rescaleSlots[1][0] = first + 1;
    s.rescaleSlots[1][1] = first + 2;
    if (source) {
        s.rescaleSlots[0][0] = first + 3;
        s.rescaleSlots[0][1] = first + 4;
        a.addf("@%d@,@%d@::@%d@,@%d@", first + 3, first + 4, first + 1, first + 2);
    } else {
        a.addf("::@%d@,@%d@", first + 1, first + 2);
    }
    a.add("--");
    return s;
}

// Returns nullptr when makeHandle fails. A preroll request becomes 10 for makeHandle, otherwise 0.
QVXConfigInfo* init_source_filter(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                  double oversampling, FilterFeatureSelectorE product,
                                  SourceRescalingParams const* source, EnvelopeParams const& filter,
                                  RescalingFactors const* factors, int outputFrames, bool preroll)
{
    SourceFilterArgs s = sourceFilterArgs(channels, sourceWindow, filterWindow, fftSize, rate, oversampling, product,
                                          source, filter);
    QVXConfigInfo* h = makeHandle(std::move(s.argv), outputFrames, preroll ? 10 : 0, QVXConfigInfo::kSound);
    if (!h)
        return nullptr;
    h->f0MaxSlot = s.f0MaxSlots[0];
    h->lpcOrderSlot = s.lpcOrderSlots[0];
    h->envRescaleSlots[0] = s.rescaleSlots[0][0];
    h->envRescaleSlots[1] = s.rescaleSlots[0][1];
    h->filterF0MaxSlot = s.f0MaxSlots[1];
    h->filterLpcOrderSlot = s.lpcOrderSlots[1];
    h->filterEnvRescaleSlots[0] = s.rescaleSlots[1][0];
    h->filterEnvRescaleSlots[1] = s.rescaleSlots[1][1];
    // Seeds every slot with its starting value. Without a RescalingFactors record, both filter
    // rescale slots start at 1.0.
    if (source) {
        h->setSlot(h->f0MaxSlot, source->f0max);
        h->setSlot(h->lpcOrderSlot, source->lpcOrder);
        h->setSlot(h->envRescaleSlots[0], source->rescale[0]);
        h->setSlot(h->envRescaleSlots[1], source->rescale[1]);
    }
    h->setSlot(h->filterF0MaxSlot, filter.f0max);
    h->setSlot(h->filterLpcOrderSlot, filter.lpcOrder);
    h->setSlot(h->filterEnvRescaleSlots[0], factors ? factors->first : 1.0);
    h->setSlot(h->filterEnvRescaleSlots[1], factors ? factors->second : 1.0);
    return h;
}

} // namespace qvx_2_99_94
