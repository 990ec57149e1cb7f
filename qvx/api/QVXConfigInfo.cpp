/*
 * Runs the handle the plain entries drive: each block goes either straight into the main run or
 * first through a pre-stage, itself a handle whose output is pulled into stageBuffer and fed to
 * the main run. When post-processors are set, they take the main run's analysis frames from its
 * data queue one whole step at a time, and levels are then reported from them. Constant
 * transposition and stretch wait in fields until the next block applies them. Real-time parameters
 * are written by slot index into the main run's rtParams, and warp arrays into rows of its
 * envWarpArrays.
 */
#include "api/QVXConfigInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/RunInterface.h"
#include "api/RunSteps.h"
#include "framework/FrameHeaderExt.h"
#include "framework/Globals.h"
#include "framework/TaggedRecords.h"
#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

Globals* globalsOf(P_handle* run) { return static_cast<Globals*>(run); }

// Only spectral and envelope output comes once per channel per analysis step; every other kind
// counts single items.
bool perChannel(int kind) { return (kind & (QVXConfigInfo::kSpectral | QVXConfigInfo::kEnvelope)) != 0; }

// The frame a data-queue record holds: raw FFT frames when post-processors
// read the spectra, analysis frames otherwise.
DataFrame const* taggedFrame(IODataTag const& record)
{
    if (record.mTag == FftFrameTagged::kTag)
        return &static_cast<FftFrameTagged const&>(record).mFrame;
    return &static_cast<DataFrameTagged const&>(record).mFrame;
}

} // namespace

QVXConfigInfo::QVXConfigInfo(P_handle* run, int kind) : run(run), kind(kind)
{
    // Ten slots cover every post-processor setPostProcessors can add, with room to spare, so
    // pushes there do not reallocate.
    postProcessors.reserve(10);
    channelFrames.reserve(run->channels);
}

QVXConfigInfo::~QVXConfigInfo()
{
    // Post-processors are shut down in the reverse of the order they were added, and all of them
    // before the pre-stage and the main run they read from.
    for (auto p = postProcessors.rbegin(); p != postProcessors.rend(); ++p)
        shutdown(p->handle);
    delete preStage;
    shutdown(run);
}

void QVXConfigInfo::reset()
{
    for (auto p = postProcessors.rbegin(); p != postProcessors.rend(); ++p)
        globalsOf(p->handle)->reset();
    if (preStage)
        preStage->reset();
    globalsOf(run)->reset();
}

void QVXConfigInfo::applyPendingConstants()
{
    // The flag starts true, so the first block sends the defaults (transposition 0, stretch 1) to
    // the main run. Only the main run receives them, never the pre-stage.
    if (!constantsPending)
        return;
    set_const_transpose(run, transposition, keepEnvTransposition);
    set_const_dilate(run, stretch);
    constantsPending = false;
}

int QVXConfigInfo::asFrames(int level, int kind, P_handle* from)
{
    // For example, a spectral level of 6 from a 2-channel run is 3 steps. A run with no channels
    // is returned unchanged rather than divided by zero.
    return perChannel(kind) && from->channels > 0 ? level / from->channels : level;
}

int QVXConfigInfo::levelOfRun(int level) { return asFrames(level, kind, run); }

int QVXConfigInfo::postProcessorLevels()
{
    int sum = 0;
    for (PostProcessor const& p : postProcessors)
        sum += asFrames(qvx_internal::outputLevel(p.handle), p.kind, p.handle);
    return sum;
}

int QVXConfigInfo::feedFromPreStage(int pulled)
{
    // The pre-stage's output is interleaved, so 512 pulled frames of 2 channels need 1024 floats.
    int const need = pulled * preStage->run->channels;
    if (stageBuffer.capacity() < need)
        stageBuffer.reserve(3 * need);
    stageBuffer.resize(need);
    int const got = getOutput<float>(preStage->run, stageBuffer.data(), pulled, nullptr);
    return qvx_2_99_94::process<float, float>(run, stageBuffer.data(), got, nullptr, 0);
}

template <class Direct, class Staged>
int QVXConfigInfo::oneBlock(Direct direct, Staged staged)
{
    try {
        applyPendingConstants();
        int level;
        if (!preStage) {
            level = direct();
        } else {
            int const pulled = staged();
            // The pre-stage has nothing complete yet, so the main run is not run, and the caller
            // gets the level already waiting.
            if (pulled == 0)
                return getOBufLevel();
            if (pulled < 0)
                return -1;
            level = feedFromPreStage(pulled);
        }
        if (level < 0)
            return level;
        // With post-processors, the main run's queue is consumed here, and the level reported is
        // theirs, not the main run's.
        return postProcessors.empty() ? levelOfRun(level) : postProcessMulti();
    } catch (std::exception const& e) {
        storeErrorMessage(e);
        return -1;
    }
}

template <class In>
int QVXConfigInfo::process(In const* in, int frames)
{
    return oneBlock([&] { return qvx_2_99_94::process<In, float>(run, in, frames, nullptr, 0); },
                    [&] { return preStage->process(in, frames); });
}

template <class In>
int QVXConfigInfo::processFrame(In const* in, int frames, double soundPosition)
{
    return oneBlock([&] { return qvx_2_99_94::processFrame<In>(run, in, frames, soundPosition); },
                    [&] { return preStage->processFrame(in, frames, soundPosition); });
}

int QVXConfigInfo::processToEof(int minFrames)
{
    try {
        applyPendingConstants();
        int level = 0;
        bool preStageEmpty = !preStage;
        bool drained = false;
        bool again = true;
        auto drain = [&] {
            drained = true;
            // With post-processors, the main run drains one frame at a time so that each step
            // reaches them through postProcessMulti.
            level = qvx_2_99_94::processToEOF(run, postProcessors.empty() ? minFrames : 1);
            if (level > 0)
                level = levelOfRun(level);
        };
        // Stops once minFrames are ready, or once the main run has been drained and no further
        // pass is needed; a minFrames below 1 only ends on the second condition.
        while (!((minFrames >= 1 && level >= minFrames) || (drained && !again))) {
            if (preStageEmpty) {
                drain();
                if (level < 0)
                    return level;
            } else {
                // Pulling a single frame drains the pre-stage step by step; a result of 0 means it
                // is exhausted, and from then on the main run itself is drained.
                int const pulled = preStage->processToEof(1);
                if (pulled < 0)
                    return pulled;
                if (pulled == 0) {
                    preStageEmpty = true;
                    continue;
                }
                level = feedFromPreStage(pulled);
                if (level < 0)
                    return level;
                level = levelOfRun(level);
            }
            if (postProcessors.empty()) {
                again = false;
            } else if (drained && level == 0) {
                again = false;
                level = postProcessMultiToEof(minFrames);
            } else {
                level = postProcessMulti();
            }
        }
        return level;
    } catch (std::exception const& e) {
        storeErrorMessage(e);
        return -1;
    }
}

int QVXConfigInfo::getOBufLevel()
{
    return postProcessors.empty() ? levelOfRun(qvx_internal::outputLevel(run)) : postProcessorLevels();
}

void QVXConfigInfo::getOBufLevels(BufferSizes& sizes)
{
    sizes = BufferSizes{};
    auto add = [&](P_handle* from, int k) {
        int const level = asFrames(qvx_internal::outputLevel(from), k, from);
        switch (k) {
        case kSound: sizes.soundFrames += level; break;
        case kSpectral: sizes.spectralFrames += level; break;
        case kEnvelope: sizes.envelopeFrames += level; break;
        case kTransients: sizes.transientItems += level; break;
        case kVuf: sizes.vufItems += level; break;
        case kF0: sizes.f0Items += level; break;
        default: break;
        }
    };
    for (PostProcessor const& p : postProcessors)
        add(p.handle, p.kind);
    // kPostProcessed marks a main run whose output only feeds the post-processors, so it adds
    // nothing of its own.
    if (kind != kPostProcessed)
        add(run, kind);
}

int QVXConfigInfo::getRequiredFrames(int input)
{
    // The second input never passes through the pre-stage, so the main run's own requirement is
    // returned directly.
    if (input == 1 || !preStage)
        return qvx_2_99_94::getRequiredFrames(run, input);
    int const need = run->requiredFrames[0];
    int const prev = preStage->getRequiredFrames(0);
    double const ring = static_cast<double>(preStage->run->inputRing[0].size());
    double const inRate = run->inputSampleRate;
    double const outRate = run->outputSampleRate;
    if (inRate == 0 || outRate == 0)
        throw InternalError("getRequiredFrames no sample rate info in resampler\n", -1);
    if (need == 0)
        return 0;
    // Counts whole ring chunks of the pre-stage's input beyond the first, adds what the pre-stage
    // still needs, and a margin of the rate ratio rounded up. For example, need 1000, rates 48000
    // and 44100, ring 512 and prev 300 give (3 − 1)·512 + 300 + 2 = 1326.
    return static_cast<int>((std::ceil(need * inRate / (ring * outRate)) - 1) * ring + prev +
                            std::max(1.0, std::ceil(inRate / outRate)));
}

int QVXConfigInfo::getMaxDelay(double maxTranspositionCents)
{
    auto delayOf = [](QVXConfigInfo* h, double cents) {
        // The spectral post-processor, when one exists, is the run whose delay counts.
        P_handle* source = h->spectralIndex >= 0 ? h->postProcessors[static_cast<std::size_t>(h->spectralIndex)].handle
                                                 : h->run;
        return globalsOf(source)->getMaxDelay(cents);
    };
    if (!preStage)
        return delayOf(this, maxTranspositionCents);
    // The rate conversion before the run does not transpose. It gives out
    // nothing until a chunk is whole, and the run takes what it gave up to
    // a chunk later: its delay counts twice, in its input's frames, which
    // the conversion turns into the run's.
    P_handle const& converter = *preStage->run;
    double const ratio = converter.inputSampleRate > 0 && converter.outputSampleRate > 0
                             ? converter.outputSampleRate / converter.inputSampleRate
                             : 1.0;
    double const before = preStage->getMaxDelay(0.0) + delayOf(preStage, 0.0);
    // For example, a before of 1024 frames with rates 48000 to 44100 becomes ceil(940.8) = 941 of
    // the run's frames.
    return static_cast<int>(std::ceil(before * ratio)) + delayOf(this, maxTranspositionCents);
}

void QVXConfigInfo::reserveForRange(RunRange const& range)
{
    // The pre-stage is sized first, so that the main run never expects input the stage cannot yet
    // provide.
    if (preStage)
        preStage->reserveForRange(range);
    globalsOf(run)->reserveForRange(range);
}

int QVXConfigInfo::getDelay()
{
    if (postProcessors.empty())
        return getCurrDelay(run) + (preStage ? preStage->getDelay() : 0);
    // Measured from the first stage that takes input to the slowest post-processor, that is, the
    // one with the lowest output position.
    std::int64_t const in = (preStage ? preStage->run : run)->inputPosition;
    std::int64_t out = std::numeric_limits<std::int64_t>::max();
    for (PostProcessor const& p : postProcessors)
        out = std::min(out, p.handle->outputPosition);
    return static_cast<int>(in - out);
}

void QVXConfigInfo::setPostProcessors(P_handle* spectral, P_handle* transient, P_handle* envelope, P_handle* vuf,
                                      P_handle* f0)
{
    struct Slot {
        P_handle* handle;
        int kind;
        int* index;
    };
    // Fixed order: spectral, transients, envelope, vuf, f0. A null handle is skipped and its index
    // stays −1.
    for (Slot const& s : {Slot{spectral, kSpectral, &spectralIndex}, Slot{transient, kTransients, &transientIndex},
                          Slot{envelope, kEnvelope, &envelopeIndex}, Slot{vuf, kVuf, &vufIndex},
                          Slot{f0, kF0, &f0Index}}) {
        if (!s.handle)
            continue;
        *s.index = static_cast<int>(postProcessors.size());
        postProcessors.push_back({s.handle, s.kind});
        // The post-processor's real-time parameters join the main run's, so callers set them all
        // through the main run's slots.
        run->mergeRtParams(s.handle->rtParams);
    }
    // NaN marks a slot that no run initialised. Handles already pushed stay owned, and the
    // destructor shuts them down.
    for (int i = 0; i < run->rtParams.size(); ++i)
        if (std::isnan(run->rtParams[i]))
            throw InternalError("Uninitialized real-time parameter\n", -1);
}

void QVXConfigInfo::postProcessFftFrames()
{
    for (PostProcessor const& p : postProcessors) {
        auto& frames = p.handle->inputFrames[0];
        frames.resize(channelFrames.size());
        for (int c = 0; c < channelFrames.size(); ++c)
            frames[c] = const_cast<DataFrame*>(channelFrames[c]);
        qvx_internal::runFirstPart(p.handle);
    }
}

int QVXConfigInfo::postProcessMulti()
{
    int const channels = run->channels;
    channelFrames.resize(channels);
    // Only whole steps are taken, one record per channel; a partial step waits in the queue for
    // the next call.
    while (channels > 0 && run->dataQueue.count >= static_cast<std::uint64_t>(channels)) {
        auto item = run->dataQueue.begin();
        for (int c = 0; c < channels; ++c, ++item)
            channelFrames[c] = taggedFrame(**item);
        postProcessFftFrames();
        // Records are popped only after every post-processor has run, since channelFrames point
        // into them.
        for (int c = 0; c < channels; ++c)
            run->dataQueue.pop_front();
    }
    return postProcessorLevels();
}

int QVXConfigInfo::postProcessMultiToEof(int minFrames)
{
    for (PostProcessor const& p : postProcessors)
        qvx_2_99_94::processToEOF(p.handle, minFrames);
    return postProcessorLevels();
}

int QVXConfigInfo::takeStepFrames(DataFrame** frames, int steps, bool envelope)
{
    int const bit = envelope ? kEnvelope : kSpectral;
    int const index = envelope ? envelopeIndex : spectralIndex;
    P_handle* source = nullptr;
    if (postProcessors.empty() && (kind & bit) != 0)
        source = run;
    else if (index >= 0)
        source = postProcessors[static_cast<std::size_t>(index)].handle;
    if (!source || source->channels <= 0 || steps <= 0)
        return 0;
    int const channels = source->channels;
    // Rounds the queue down to whole steps. For example, 7 queued on 2 channels with 5 steps asked
    // gives min(10, 6) = 6 frames, that is, 3 steps; frames must hold steps·channels pointers.
    int const queued = static_cast<int>(source->dataQueue.count) / channels * channels;
    int const taken = getOutput<DataFrame*>(source, frames, std::min(steps * channels, queued), nullptr);
    return taken / channels;
}

void QVXConfigInfo::setEnvWarpRTCtrl(int envSlot, int envRow, int filterSlot, int filterRow)
{
    // A slot and its row are given together or not at all, because setEnvWarpControlArray needs
    // both.
    if ((envSlot >= 0) != (envRow >= 0) || (filterSlot >= 0) != (filterRow >= 0))
        throw QVXError("setEnvWarpRTCtrl::inconsistent init for realtime control indices.", nullptr, EXC_GENERAL, 48);
    envWarpSlots[0] = envSlot;
    envWarpRows[0] = envRow;
    envWarpSlots[1] = filterSlot;
    envWarpRows[1] = filterRow;
    auto& arrays = globalsOf(run)->envWarpArrays;
    // For example, envRow 1 and filterRow −1 give 2 rows.
    int const rows = std::max(envRow, filterRow) + 1;
    arrays.reserve(std::max(rows, FrameHeaderExt::kWarpArrays), FrameHeaderExt::kWarpArrays * 2 * FrameHeaderExt::kWarpPoints);
    // When fewer rows exist, the highest one is initialised empty, so later row checks against
    // count() can pass.
    if (rows > arrays.count())
        arrays.init(rows - 1, 0);
}

template <int K>
int QVXConfigInfo::setEnvWarpControlArray(int n, double const* x, double const* y)
{
    static_assert(K == 0 || K == 1);
    int const slot = envWarpSlots[K];
    int const row = envWarpRows[K];
    auto& arrays = globalsOf(run)->envWarpArrays;
    if (slot < 0 || row < 0 || slot >= run->rtParams.size() || row >= arrays.count())
        return -1;
    if (n < 0 || (n > 0 && (!x || !y)))
        return -1;
    auto frequency = [](double f) { return std::isfinite(f) && f >= 0; };
    // Frequencies must be finite and non-negative. With n of 0, the null pointers form empty
    // ranges and the row is cleared.
    if (!std::all_of(x, x + n, frequency) || !std::all_of(y, y + n, frequency))
        return -1;
    arrays.init(row, 2 * n);
    auto values = arrays(row);
    // The row holds all x values and then all y values. For example, n = 3 gives x0 x1 x2 y0 y1
    // y2.
    for (int i = 0; i < n; ++i) {
        values[i] = static_cast<float>(x[i]);
        values[n + i] = static_cast<float>(y[i]);
    }
    // The slot then carries the row index, which tells the run which warp array to read.
    run->rtParams[slot] = row;
    return 0;
}

void QVXConfigInfo::setXMixVal(double X, double x, double Y, double y, double qFactor, double qExponent)
{
    double const values[6] = {X, x, Y, y, qFactor, qExponent};
    // The values follow the order of crossSynthesisSlots. A missing slot or a non-finite value
    // skips only that parameter; the rest are still written.
    for (int i = 0; i < 6; ++i)
        setSlot(crossSynthesisSlots[i], values[i]);
}

// A value that is not finite would reach every frame's parameters; the slot
// keeps the value it has, as for a slot the run does not have.
void QVXConfigInfo::setSlot(int slot, double value)
{
    if (slot >= 0 && slot < run->rtParams.size() && std::isfinite(value))
        run->rtParams[slot] = value;
}

// The templates are defined in this file, so only these instantiations exist for callers; any
// other type would fail to link.
template int QVXConfigInfo::process<float>(float const*, int);
template int QVXConfigInfo::process<short>(short const*, int);
template int QVXConfigInfo::processFrame<float>(float const*, int, double);
template int QVXConfigInfo::processFrame<short>(short const*, int, double);
template int QVXConfigInfo::setEnvWarpControlArray<0>(int, double const*, double const*);
template int QVXConfigInfo::setEnvWarpControlArray<1>(int, double const*, double const*);

} // namespace qvx_2_99_94
