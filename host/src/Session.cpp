/*
 * Runs one host session from the main thread. The constructor clears the process-wide runtime,
 * applies the settings, preloads classes and starts the threads. The destructor stops DSP, frees
 * every box and stops the threads. Boxes are created from text, owned by the session and found by
 * identifier. Running blocks either alternates offline audio runs with drains of the scheduler and
 * the main queue, or, in real time, serves the main queue while the audio thread keeps pace. After
 * each run, captured signal blocks and outlet events are passed to the sinks.
 */
#include "maxhost/Session.h"

#include "maxhost/HostError.h"
#include "maxhost/SoundFiles.h"

#include "AtomText.h"
#include "ClassRecord.h"
#include "ObjectFactory.h"
#include "ObjectRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"
#include "ThreadRole.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace maxhost {

std::filesystem::path builtModuleFolder()
{
    // The folder is fixed when the host is built, by a macro.
    return MAXHOST_BUILT_MODULE_DIR;
}

namespace {

// At most one session is open in the process at a time; the destructor clears the flag as its last
// step.
std::atomic<bool> sessionOpen {false};

// Offline, deferred calls may queue more deferred calls; a queue element that
// sets itself again from its own call would never let a drain end, so a drain
// gives up after this many rounds and the rest waits for the next block.
constexpr int maxDrainRounds = 64;

std::string errorsSince(const std::vector<ConsoleLine>& lines, size_t first)
{
    // Gathers only the Error and Bug lines posted from index `first` on, each on its own indented
    // line, to explain a failed construction.
    std::string text;
    for (size_t i = first; i < lines.size(); ++i)
        if (lines[i].kind == ConsoleLine::Kind::Error || lines[i].kind == ConsoleLine::Kind::Bug)
            text += "\n  " + lines[i].line();
    return text;
}

} // namespace

Session::Session(Settings settings)
{
    // exchange tests and sets in one step, so two sessions opened at the same moment cannot both
    // pass.
    if (sessionOpen.exchange(true))
        throw HostError("a host session is already open");
    // The constructing thread takes the main role, which the scheduler and the queues check to
    // tell the threads apart.
    setCurrentThreadRole(ThreadRole::Main);
    Runtime& runtime = Runtime::get();
    // What an earlier session left in the console, events, dialogs, queue and scheduler is cleared
    // before this one's settings apply.
    runtime.console.clear();
    runtime.events.clear();
    runtime.dialogs.clear();
    runtime.mainQueue.clear();
    runtime.scheduler.clear();
    configure(settings);
    runtime.resetTime();
    preload(settings.preloadClasses);
    runtime.startThreads();
}

Session::~Session()
{
    Runtime& runtime = Runtime::get();
    // DSP stops before any box is freed, so no block runs on an object while it is being freed.
    dspOff();
    // free() erases each box from the list, so taking the last one each time empties it.
    while (!boxes.empty())
        free(*boxes.back());
    runtime.mainQueue.clear();
    runtime.scheduler.clear();
    runtime.buffers.clear();
    // The threads stop only after the queue, the scheduler and the buffers are cleared; the
    // runtime itself lives on for the next session.
    runtime.stopThreads();
    runtime.console.setEcho(false);
    sessionOpen.store(false);
}

// Loading a module maps and relocates megabytes, a page fault for each page
// it writes. Once threads of the process have run on other processors, each
// such fault also has the system interrupt those processors to drop what
// they may hold of the old page, which on a virtual machine costs more than
// the fault itself: the modules named in advance load while the main thread
// is the only one.
void Session::preload(const std::vector<std::string>& classes)
{
    // Called only to get the class loaded; the class it returns is dropped, and an unknown name is
    // ignored here.
    for (const std::string& name : classes)
        ObjectFactory::findBoxClass(sym(name), nullptr);
}

void Session::configure(const Settings& settings)
{
    current = settings;
    Runtime& runtime = Runtime::get();
    runtime.maxVersion.store(settings.maxVersion);
    runtime.abletonLive.store(settings.abletonLive);
    runtime.realtime.store(settings.realtime);
    runtime.reportsMayWait.store(settings.reportsMayWait);
    // A sample rate or vector size at or below 0 falls back to 44100 Hz or 64 frames.
    runtime.sampleRate.store(settings.sampleRate > 0 ? settings.sampleRate : 44100);
    runtime.vectorSize.store(settings.vectorSize > 0 ? settings.vectorSize : 64);
    runtime.searchPath.setFolders(settings.searchPath);
    runtime.modules.setFolders(settings.moduleFolders);
    runtime.console.setEcho(settings.echoConsole);
    // Capturing is on while signals are kept or a sink is set; setSignalSink computes this again.
    runtime.engine.setCapturing(settings.keepSignals || sink);
}

Box& Session::create(std::string_view boxText)
{
    std::vector<t_atom> atoms;
    try {
        atoms = AtomText::parse(boxText);
    } catch (const AtomText::ParseError& e) {
        throw HostError(std::string("malformed box text: ") + e.what());
    }
    if (atoms.empty())
        throw HostError("empty box text");
    // The first atom must be a symbol naming the class; the remaining atoms become the
    // constructor's arguments.
    if (atoms.front().a_type != A_SYM)
        throw HostError("malformed box text \"" + std::string(boxText) + "\": it must begin with a class name");
    t_symbol* name = atoms.front().a_w.w_sym;
    atoms.erase(atoms.begin());

    std::string why;
    t_class* c = ObjectFactory::findBoxClass(name, &why);
    if (c == nullptr)
        throw HostError(why);
    // The console's length before construction, so errorsSince reports only what this attempt
    // posted.
    size_t before = Runtime::get().console.lines().size();
    t_object* x = ObjectFactory::construct(c, std::move(atoms));
    if (x == nullptr)
        throw HostError("could not create \"" + std::string(boxText) + "\"" + errorsSince(Runtime::get().console.lines(), before));
    boxes.push_back(std::unique_ptr<Box>(new Box(*this, x, name->s_name, std::string(boxText))));
    if (current.keepEvents)
        Runtime::get().events.addReader(boxes.back()->id());
    // A signal object created while DSP runs has the chain compiled again, so it joins from the
    // next block on.
    if (dspRunning() && c->c_host->signal)
        dspOn();
    return *boxes.back();
}

void Session::free(Box& box)
{
    auto it = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.get() == &box; });
    if (it == boxes.end())
        return;
    // The object is freed first; its event reader goes next, and the Box itself is destroyed last,
    // when it is erased.
    object_free(box.object());
    Runtime::get().events.removeReader(box.id());
    boxes.erase(it);
}

Box* Session::find(std::uint64_t objectId) const
{
    for (const auto& b : boxes)
        if (b->id() == objectId)
            return b.get();
    return nullptr;
}

void Session::dspOn()
{
    Runtime& runtime = Runtime::get();
    // Compiles the chain from every registered signal object at the current sample rate and vector
    // size.
    runtime.engine.compile(runtime.objects.signalObjects(), runtime.sampleRate.load(), runtime.vectorSize.load());
}

void Session::dspOff()
{
    Runtime::get().engine.stop();
}

bool Session::dspRunning() const
{
    return Runtime::get().engine.running();
}

double Session::now() const
{
    return Runtime::get().audioTimeMs();
}

std::int64_t Session::frames() const
{
    return Runtime::get().frames();
}

void Session::drain()
{
    Runtime& runtime = Runtime::get();
    // Each round runs the due scheduled calls, then the queued calls; a round that ran nothing
    // ends the drain, and at most 64 rounds run.
    for (int round = 0; round < maxDrainRounds; ++round) {
        size_t ran = runtime.scheduler.runDue();
        ran += runtime.mainQueue.runQueued();
        if (ran == 0)
            break;
    }
}

void Session::idle()
{
    drain();
    collectOutputs();
}

int Session::runBlocks(int count, double stopAtMs)
{
    if (count <= 0)
        return 0;
    Runtime& runtime = Runtime::get();
    if (current.realtime) {
        // What the last message asked of the scheduler runs before the blocks
        // start, as offline.
        drain();
        // serve runs on this thread while the blocks play; scheduled calls meanwhile run on the
        // scheduler thread in autonomous mode.
        long const ran = runtime.runRealtime(count, stopAtMs, [this] {
            Runtime::get().mainQueue.runQueued();
            collectOutputs();
        });
        // After the blocks, whatever is still queued or due runs, and the outputs are collected
        // one last time.
        drain();
        collectOutputs();
        return static_cast<int>(ran);
    }
    // Between two blocks the main thread drains; where draining would find
    // nothing, the audio thread goes straight on to the next block.
    long left = count;
    while (left > 0) {
        drain();
        // Each pass counts at least one block, so the loop ends even when runBlocks runs none. For
        // example, with count 10 and a first run that stops after 3 blocks, 7 are left.
        left -= std::max(runtime.runBlocks(left, stopAtMs), 1L);
        drain();
        collectOutputs();
        // Stops once the audio time reaches stopAtMs, even with blocks left over.
        if (now() >= stopAtMs)
            break;
    }
    return count - static_cast<int>(left);
}

void Session::runFor(double milliseconds)
{
    Runtime& runtime = Runtime::get();
    // For example, 64 frames at 44100 Hz is about 1.451 ms per block, so 10 ms takes ceil(6.89) =
    // 7 blocks.
    double blockMs = runtime.vectorSize.load() * 1000.0 / runtime.sampleRate.load();
    // Zero, negative, NaN and infinite durations run nothing; NaN fails the comparison with 0.
    if (!(milliseconds > 0) || !std::isfinite(milliseconds))
        return;
    // The small subtraction keeps a duration that is a whole number of blocks, give or take
    // rounding error, from costing one block more.
    runBlocks(static_cast<int>(std::ceil(milliseconds / blockMs - 1e-9)));
}

void Session::sendFromScheduler(Box& box, std::string_view message, double delayMilliseconds)
{
    // Parsed now, so a malformed message throws here rather than when it falls due; the call holds
    // the selector and atoms by value.
    auto [selector, atoms] = Box::parseMessage(message);
    t_object* x = box.object();
    // The object is the owner, so forgetting the object purges this call.
    Runtime::get().scheduler.add(delayMilliseconds, x, [x, selector = selector, atoms = atoms]() mutable {
        object_method_typed(x, selector, static_cast<long>(atoms.size()), atoms.data(), nullptr);
    });
}

void Session::collectOutputs()
{
    collectSignals();
    if (eventSink) {
        std::vector<OutletEvent> const events = takeEvents();
        if (!events.empty())
            eventSink(events);
    }
}

void Session::collectSignals()
{
    Runtime& runtime = Runtime::get();
    runtime.engine.takeBlocks([this](const AudioEngine::Capture& capture) {
        // Blocks of boxes that have already been freed are dropped.
        Box* box = find(capture.objectId);
        if (box == nullptr)
            return;
        const double* samples = capture.samples;
        // The channel list is reused from block to block and emptied for each capture.
        blockChannels.clear();
        // Samples lie outlet by outlet, then channel by channel, each `frames` long. With outlets
        // of 1 and 2 channels at 64 frames, the channels start at offsets 0, 64 and 128.
        for (const AudioEngine::OutletChannels& o : *capture.outlets)
            for (int c = 0; c < o.channels; ++c) {
                if (current.keepSignals) {
                    // Kept signals grow block after block, one store for each outlet and channel.
                    auto& store = box->signals[{o.outlet, c}];
                    store.insert(store.end(), samples, samples + capture.frames);
                }
                blockChannels.push_back({o.outlet, c, samples});
                samples += capture.frames;
            }
        if (sink && !blockChannels.empty())
            sink(*box, blockChannels, capture.frames);
    });
    if (long const lost = runtime.engine.takeLostBlocks(); lost > 0)
        runtime.console.postText(ConsoleLine::Kind::Error, nullptr,
                                 std::to_string(lost) + " block(s) of signal output were lost: the main thread did not take them in time");
}

void Session::setSignalSink(SignalSink s)
{
    sink = std::move(s);
    Runtime::get().engine.setCapturing(current.keepSignals || sink);
}

void Session::setEventSink(EventSink s)
{
    eventSink = std::move(s);
}

void Session::createBuffer(const std::string& name, long channels, long frames, double sampleRate)
{
    Runtime::get().buffers.create(sym(name), channels, frames, sampleRate);
}

void Session::setBuffer(const std::string& name, long channels, double sampleRate, std::vector<float> samples)
{
    if (channels <= 0)
        throw HostError("buffer~ " + name + ": a buffer needs at least one channel");
    // Only whole frames are kept: 10 samples over 3 channels give 3 frames, and the tenth sample
    // is cut off.
    long frames = static_cast<long>(samples.size() / static_cast<size_t>(channels));
    samples.resize(static_cast<size_t>(frames * channels));
    Runtime& runtime = Runtime::get();
    SoundBuffer& buffer = runtime.buffers.create(sym(name), channels, frames, sampleRate);
    // The samples move into the buffer through change; changed() then reports the new contents by
    // name.
    buffer.change([&](SoundBuffer& b) { b.samples = std::move(samples); });
    runtime.buffers.changed(sym(name));
}

void Session::loadBuffer(const std::string& name, const std::filesystem::path& file)
{
    SoundData data = readSoundFile(file);
    setBuffer(name, data.channels, data.sampleRate, std::move(data.samples));
}

void Session::freeBuffer(const std::string& name)
{
    Runtime::get().buffers.remove(sym(name));
}

std::vector<float> Session::bufferSamples(const std::string& name) const
{
    SoundBuffer* buffer = Runtime::get().buffers.find(sym(name));
    // An unknown buffer gives an empty vector.
    if (buffer == nullptr)
        return {};
    std::vector<float> copy;
    // The samples are copied through change, the same way setBuffer writes them.
    buffer->change([&](SoundBuffer& b) { copy = b.samples; });
    return copy;
}

void Session::answerDialog(const std::filesystem::path& file)
{
    Runtime::get().dialogs.answer(file);
}

void Session::cancelDialog()
{
    Runtime::get().dialogs.cancel();
}

std::vector<DialogRecord> Session::dialogs() const
{
    return Runtime::get().dialogs.shown();
}

std::vector<ConsoleLine> Session::console() const
{
    return Runtime::get().console.lines();
}

std::string Session::consoleText() const
{
    std::string text;
    for (const ConsoleLine& line : console())
        text += line.line() + "\n";
    return text;
}

void Session::clearConsole()
{
    Runtime::get().console.clear();
}

std::vector<ConsoleLine> Session::takeConsole()
{
    return Runtime::get().console.takeNew();
}

std::vector<OutletEvent> Session::takeEvents()
{
    return Runtime::get().events.takeNew();
}

} // namespace maxhost
