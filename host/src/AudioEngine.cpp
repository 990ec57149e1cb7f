#include "AudioEngine.h"

#include "ClassRecord.h"
#include "HostObjects.h"
#include "MethodCall.h"
#include "ObjectRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include <algorithm>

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

} // namespace

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() = default;

std::unique_ptr<AudioEngine::ObjectDsp> AudioEngine::compileOne(t_object* x, int vectorSize, double sampleRate)
{
    ObjectRecord* record = recordOf(x);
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
    std::sort(signalOutlets.begin(), signalOutlets.end(), [](const Outlet* a, const Outlet* b) { return a->index() < b->index(); });
    const ClassRecord::Method* widths = record->cls->c_host->find(sym("multichanneloutputs"));
    for (const Outlet* o : signalOutlets) {
        long channels = 1;
        if (widths != nullptr) {
            auto answer = asFunction<long (*)(t_object*, long)>(widths->fn)(x, o->index());
            channels = std::clamp(answer, 1L, maxChannelsPerOutlet);
        }
        dsp->outlets.push_back({o->index(), static_cast<int>(channels)});
        std::lock_guard guard(record->lock);
        auto it = record->outletConnected.find(o->index());
        counts.push_back(it == record->outletConnected.end() || it->second ? 1 : 0);
    }

    for (long width : inputWidths)
        for (long c = 0; c < width; ++c)
            dsp->inputStore.emplace_back(static_cast<size_t>(vectorSize), 0.0);
    for (const OutletChannels& o : dsp->outlets)
        for (int c = 0; c < o.channels; ++c)
            dsp->outputStore.emplace_back(static_cast<size_t>(vectorSize), 0.0);
    for (auto& v : dsp->inputStore)
        dsp->inputs.push_back(v.data());
    for (auto& v : dsp->outputStore)
        dsp->outputs.push_back(v.data());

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
    if (chainObject == nullptr) {
        auto impl = std::make_unique<DspChain>();
        impl->engine = this;
        chainObject = HostObjects<DspChain>::create(std::move(impl));
    }
    std::vector<std::unique_ptr<ObjectDsp>> fresh;
    for (t_object* x : objects)
        if (auto dsp = compileOne(x, vectorSize, sampleRate))
            fresh.push_back(std::move(dsp));
    std::lock_guard guard(chainLock);
    chain = std::move(fresh);
    blockSize = vectorSize;
    isRunning = true;
}

void AudioEngine::stop()
{
    std::lock_guard guard(chainLock);
    chain.clear();
    isRunning = false;
}

void AudioEngine::remove(const t_object* x)
{
    std::lock_guard guard(chainLock);
    std::erase_if(chain, [x](const std::unique_ptr<ObjectDsp>& d) { return d->object == x; });
}

void AudioEngine::releaseChainObject()
{
    stop();
    if (chainObject != nullptr)
        object_free(std::exchange(chainObject, nullptr));
}

bool AudioEngine::running() const
{
    std::lock_guard guard(chainLock);
    return isRunning;
}

void AudioEngine::addRoutine(t_object* x, t_perfroutine64 fn, long flags, void* userparam)
{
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

int AudioEngine::process(std::int64_t firstFrame)
{
    std::lock_guard guard(chainLock);
    if (!isRunning)
        return 0;
    bool const capture = capturing.load();
    Block captured;
    captured.firstFrame = firstFrame;
    for (auto& dsp : chain) {
        for (auto& v : dsp->inputStore)
            std::fill(v.begin(), v.end(), 0.0);
        for (auto& v : dsp->outputStore)
            std::fill(v.begin(), v.end(), 0.0);
        for (const Routine& r : dsp->routines)
            r.fn(dsp->object, chainObject, dsp->inputs.data(), static_cast<long>(dsp->inputs.size()), dsp->outputs.data(),
                 static_cast<long>(dsp->outputs.size()), blockSize, r.flags, r.userparam);
        if (!capture)
            continue;
        Capture& kept = captured.objects.emplace_back();
        kept.objectId = dsp->id;
        kept.outlets = dsp->outlets;
        kept.frames = blockSize;
        kept.samples.reserve(dsp->outputStore.size() * static_cast<size_t>(blockSize));
        for (const auto& v : dsp->outputStore)
            kept.samples.insert(kept.samples.end(), v.begin(), v.end());
    }
    if (capture) {
        std::lock_guard blocks(blocksLock);
        finished.push_back(std::move(captured));
    }
    return blockSize;
}

std::vector<AudioEngine::Block> AudioEngine::takeBlocks()
{
    std::lock_guard guard(blocksLock);
    return std::exchange(finished, {});
}

} // namespace maxhost
