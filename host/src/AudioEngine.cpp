/*
 * Builds and runs the signal chain of a set of objects. compile asks each object with a "dsp64"
 * method for its perform routines, handing it a chain object whose "dsp_add64" feeds addRoutine
 * while that object is the one being compiled, and gives it zeroed input and output buffers sized
 * from its inlets and outlets. The new Chain is published through an atomic pointer. process, on
 * the audio thread, enters the chain, runs each object's routines, may copy all outputs into a
 * SignalCapture, and leaves it. Under the changing mutex the main thread replaces, stops or edits
 * chains, waits until a replaced chain is no longer in use, and keeps chains whose captured blocks
 * are unread in retired until takeBlocks drains them.
 */
#include "AudioEngine.h"

#include "ClassRecord.h"
#include "HostObjects.h"
#include "MethodCall.h"
#include "ObjectRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"
#include "ThreadRole.h"

#include <algorithm>
#include <cmath>

namespace maxhost {

namespace {

// The object handed to "dsp64": it answers "dsp_add64" and "getnuminputchannels".
struct DspChain {
    static constexpr const char* className = "dspchain";
    static void addMethods(t_class* c);

    AudioEngine* engine = nullptr;
};

void* chainAdd(t_object* chain, t_object* x, void* fn, void* flags, void* userparam)
{
    // The flags arrive pointer-sized and are narrowed back to long. The engine keeps the routine
    // only if it belongs to the object being compiled.
    if (DspChain* impl = HostObjects<DspChain>::get(chain))
        impl->engine->addRoutine(x, reinterpret_cast<t_perfroutine64>(fn), static_cast<long>(reinterpret_cast<t_ptr_int>(flags)), userparam);
    return nullptr;
}

void* chainInputChannels(t_object* chain, t_object* x, void* inlet)
{
    DspChain* impl = HostObjects<DspChain>::get(chain);
    long channels = impl != nullptr ? impl->engine->inputChannels(x, static_cast<long>(reinterpret_cast<t_ptr_int>(inlet))) : 0;
    return reinterpret_cast<void*>(static_cast<t_ptr_int>(channels));
}

void DspChain::addMethods(t_class* c)
{
    class_addmethod(c, reinterpret_cast<method>(&chainAdd), "dsp_add64", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(&chainInputChannels), "getnuminputchannels", A_CANT, 0);
}

// Outlet channel counts are asked of the object; an answer beyond this is
// taken as a mistake rather than a reason to allocate without bound.
constexpr long maxChannelsPerOutlet = 8192;

// The blocks kept for the main thread: in real time it takes them every few
// milliseconds; half a second leaves room for a slow moment, within a budget
// of memory for objects of very many channels.
constexpr double keptSeconds = 0.5;
constexpr size_t keptBytes = size_t(16) << 20;
constexpr size_t minKeptBlocks = 16;

size_t keptBlocks(size_t samplesPerBlock, double sampleRate, int vectorSize)
{
    // Example: at 48000 Hz with a vector of 64, time asks for 375 blocks. Ten channels make 640
    // samples, or 5120 bytes, per block, so memory allows 3276 blocks. The smaller figure, 375, is
    // kept, and never fewer than 16. With no channels the divisor becomes 1.
    auto const forTime = static_cast<size_t>(std::ceil(keptSeconds * sampleRate / vectorSize));
    size_t const forMemory = keptBytes / std::max<size_t>(samplesPerBlock * sizeof(double), 1);
    return std::max(std::min(forTime, forMemory), minKeptBlocks);
}

} // namespace

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() = default;

std::unique_ptr<AudioEngine::ObjectDsp> AudioEngine::compileOne(t_object* x, int vectorSize, double sampleRate)
{
    ObjectRecord* record = recordOf(x);
    // Objects without "dsp64" have no entry in the chain.
    const ClassRecord::Method* dsp64 = record->cls->c_host->find(sym("dsp64"));
    if (dsp64 == nullptr)
        return nullptr;
    auto* px = reinterpret_cast<t_pxobject*>(x);
    auto dsp = std::make_unique<ObjectDsp>();
    dsp->object = x;
    dsp->id = record->id;

    std::vector<short> counts;
    std::vector<long> inputWidths;
    {
        std::lock_guard guard(record->lock);
        // Each signal inlet counts as connected when any channels arrive. An inlet of an object
        // with Z_MC_INLETS gets one buffer per arriving channel, clamped to 1..8192; any other
        // inlet gets one buffer.
        for (long i = 0; i < record->signalInlets; ++i) {
            auto it = record->inletChannels.find(static_cast<int>(i));
            long arriving = it != record->inletChannels.end() ? it->second : 0;
            counts.push_back(arriving > 0 ? 1 : 0);
            inputWidths.push_back((px->z_misc & Z_MC_INLETS) ? std::clamp(arriving, 1L, maxChannelsPerOutlet) : 1);
        }
    }

    // Signal outlets from left to right, each as wide as the object says.
    std::vector<const Outlet*> signalOutlets;
    for (const auto& o : record->outlets)
        if (o->signal)
            signalOutlets.push_back(o.get());
    // The outlets are sorted by index because the record's order need not match the outlets'
    // positions.
    std::sort(signalOutlets.begin(), signalOutlets.end(), [](const Outlet* a, const Outlet* b) { return a->index() < b->index(); });
    const ClassRecord::Method* widths = record->cls->c_host->find(sym("multichanneloutputs"));
    for (const Outlet* o : signalOutlets) {
        long channels = 1;
        if (widths != nullptr) {
            auto answer = asFunction<long (*)(t_object*, long)>(widths->fn)(x, o->index());
            // An answer of 0 or less becomes 1, and a huge one is capped at maxChannelsPerOutlet.
            channels = std::clamp(answer, 1L, maxChannelsPerOutlet);
        }
        dsp->outlets.push_back({o->index(), static_cast<int>(channels)});
        std::lock_guard guard(record->lock);
        auto it = record->outletConnected.find(o->index());
        // An outlet with no connection entry counts as connected; only an entry set to false gives
        // 0.
        counts.push_back(it == record->outletConnected.end() || it->second ? 1 : 0);
    }

    for (long width : inputWidths)
        for (long c = 0; c < width; ++c)
            dsp->inputStore.emplace_back(static_cast<size_t>(vectorSize), 0.0);
    for (const OutletChannels& o : dsp->outlets)
        for (int c = 0; c < o.channels; ++c)
            dsp->outputStore.emplace_back(static_cast<size_t>(vectorSize), 0.0);
    // The pointer arrays are built only after every buffer exists, and they stay valid because the
    // stores are not resized again.
    for (auto& v : dsp->inputStore)
        dsp->inputs.push_back(v.data());
    for (auto& v : dsp->outputStore)
        dsp->outputs.push_back(v.data());

    // compiling is set only around the dsp64 call, so each dsp_add64 made during it lands in this
    // object's routines.
    compiling = dsp.get();
    Runtime::guarded("dsp64", [&] {
        using Dsp64 = void (*)(t_object*, t_object*, short*, double, long, long);
        asFunction<Dsp64>(dsp64->fn)(x, chainObject, counts.data(), sampleRate, vectorSize, 0);
    });
    compiling = nullptr;
    return dsp;
}

void AudioEngine::compile(const std::vector<t_object*>& objects, double sampleRate, int vectorSize)
{
    // The chain object is created once and reused by every later compile.
    if (chainObject == nullptr) {
        auto impl = std::make_unique<DspChain>();
        impl->engine = this;
        chainObject = HostObjects<DspChain>::create(std::move(impl));
    }
    auto fresh = std::make_unique<Chain>();
    fresh->blockSize = vectorSize;
    size_t channels = 0;
    for (t_object* x : objects)
        if (auto dsp = compileOne(x, vectorSize, sampleRate)) {
            // channels totals the output channels of every object; this fixes the size of one
            // captured block.
            channels += dsp->outputs.size();
            fresh->objects.push_back(std::move(dsp));
        }
    size_t const samplesPerBlock = channels * static_cast<size_t>(vectorSize);
    fresh->capture = std::make_unique<SignalCapture>(samplesPerBlock, keptBlocks(samplesPerBlock, sampleRate, vectorSize));
    publish(std::move(fresh));
}

void AudioEngine::stop()
{
    publish(nullptr);
}

void AudioEngine::publish(std::unique_ptr<Chain> fresh)
{
    std::lock_guard guard(changing);
    // current is switched first so that the next block takes the new chain. Then the old chain is
    // waited out; it is dropped if nothing was captured, and otherwise kept in retired for
    // takeBlocks.
    current.store(fresh.get());
    waitUntilUnused(owned.get());
    if (owned != nullptr && owned->capture->empty())
        owned.reset();
    if (owned != nullptr)
        retired.push_back(std::move(owned));
    owned = std::move(fresh);
}

// A block that started before the chain was replaced may still run it; the
// next one takes the new chain.
void AudioEngine::waitUntilUnused(const Chain* chain)
{
    // On the audio thread the chain in use is this thread's own, so waiting would never end.
    if (chain == nullptr || currentThreadRole() == ThreadRole::Audio)
        return;
    for (;;) {
        // The counter is read before inUse is checked. A leaveBlock that happens between the check
        // and the wait then changes the counter, and the wait returns at once instead of missing
        // the notify.
        std::uint32_t const seen = blocksEnded.load();
        if (inUse.load() != chain)
            return;
        blocksEnded.wait(seen);
    }
}

void AudioEngine::remove(const t_object* x)
{
    std::lock_guard guard(changing);
    if (owned == nullptr)
        return;
    // Objects are only marked, so a running block never loses an entry. After the wait, any later
    // block sees the mark and skips the routines.
    for (auto& dsp : owned->objects)
        if (dsp->object == x)
            dsp->removed.store(true);
    waitUntilUnused(owned.get());
}

void AudioEngine::releaseChainObject()
{
    // The chain is stopped before the chain object is freed, because the routines receive that
    // object.
    stop();
    {
        std::lock_guard guard(changing);
        retired.clear();
    }
    if (chainObject != nullptr)
        object_free(std::exchange(chainObject, nullptr));
}

void AudioEngine::addRoutine(t_object* x, t_perfroutine64 fn, long flags, void* userparam)
{
    // Routines for another object, calls made outside a compile, and null functions are ignored.
    if (compiling != nullptr && compiling->object == x && fn != nullptr)
        compiling->routines.push_back({fn, flags, userparam});
}

long AudioEngine::inputChannels(const t_object* x, long inlet)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr)
        return 0;
    std::lock_guard guard(record->lock);
    auto it = record->inletChannels.find(static_cast<int>(inlet));
    return it != record->inletChannels.end() ? it->second : 0;
}

// Marks the chain in use, then makes sure it is still the current one: once
// the main thread has replaced it, it waits for `inUse` to let go of it.
AudioEngine::Chain* AudioEngine::enterBlock() noexcept
{
    // If publish swaps the chain between the store to inUse and the reload, the loop retries.
    // inUse therefore never rests on a chain that publish has already judged unused.
    Chain* chain = current.load();
    for (;;) {
        inUse.store(chain);
        Chain* const now = current.load();
        if (now == chain)
            return chain;
        chain = now;
    }
}

void AudioEngine::leaveBlock() noexcept
{
    inUse.store(nullptr);
    blocksEnded.fetch_add(1);
    blocksEnded.notify_all();
}

void AudioEngine::runObject(ObjectDsp& dsp, int blockSize) noexcept
{
    // The buffers are zeroed each block, so removed objects give silence and routines start from
    // zeroed buffers.
    for (auto& v : dsp.inputStore)
        std::fill(v.begin(), v.end(), 0.0);
    for (auto& v : dsp.outputStore)
        std::fill(v.begin(), v.end(), 0.0);
    if (dsp.removed.load())
        return;
    for (const Routine& r : dsp.routines)
        r.fn(dsp.object, chainObject, dsp.inputs.data(), static_cast<long>(dsp.inputs.size()), dsp.outputs.data(),
             static_cast<long>(dsp.outputs.size()), blockSize, r.flags, r.userparam);
}

int AudioEngine::process(std::int64_t firstFrame) noexcept
{
    Chain* chain = enterBlock();
    if (chain == nullptr) {
        leaveBlock();
        return 0;
    }
    double* kept = nullptr;
    if (capturing.load()) {
        // When the capture has no room the block still runs, but it is counted in lost.
        kept = chain->capture->room();
        if (kept == nullptr)
            lost.fetch_add(1);
    }
    for (auto& dsp : chain->objects) {
        runObject(*dsp, chain->blockSize);
        if (kept == nullptr)
            continue;
        // Outputs are copied object by object and channel by channel, the same order takeBlocksOf
        // walks.
        for (const auto& v : dsp->outputStore)
            kept = std::copy(v.begin(), v.end(), kept);
    }
    if (kept != nullptr)
        chain->capture->commit(firstFrame);
    // blockSize is read before leaveBlock, because the main thread may free the chain once it is
    // left.
    int const frames = chain->blockSize;
    leaveBlock();
    return frames;
}

// Offline, the main thread waits while blocks run: the chain stays.
bool AudioEngine::captureFull() const noexcept
{
    const Chain* chain = current.load();
    return chain != nullptr && capturing.load() && chain->capture->full();
}

void AudioEngine::takeBlocks(const std::function<void(const Capture&)>& take)
{
    std::lock_guard guard(changing);
    // Retired chains are drained before the current one, so blocks from older chains come first.
    for (auto& chain : retired)
        takeBlocksOf(*chain, take);
    retired.clear();
    if (owned != nullptr)
        takeBlocksOf(*owned, take);
}

void AudioEngine::takeBlocksOf(Chain& chain, const std::function<void(const Capture&)>& take)
{
    chain.capture->readAll([&](std::int64_t, const double* samples) {
        for (const auto& dsp : chain.objects) {
            take(Capture {dsp->id, &dsp->outlets, chain.blockSize, samples});
            // Each object's part of a block is its output channel count times the block size;
            // samples advances past it to the next object.
            samples += dsp->outputs.size() * static_cast<size_t>(chain.blockSize);
        }
    });
}

} // namespace maxhost
