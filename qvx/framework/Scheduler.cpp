/*
 * Runs a patch split into parts, one per stretch between thread connectors, possibly each on its
 * own thread. prepareThreads scans every channel's module queue and records, per part and channel,
 * a half-open range of iterators in starts and ends; a connector closes one range and opens the
 * next. run then advances those ranges in passes until every channel ends, a stop is asked or the
 * pass budget is spent. wakeNeighbours releases the connectors at both edges of a part so that its
 * neighbours cannot stay blocked, and joins the next part's thread. Stopping is polled from
 * control_c_count and globals->stopRequested, and each part obeys it only once its stopEnabled is
 * set.
 */
#include "framework/Scheduler.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>

#include "framework/Globals.h"
#include "framework/Module.h"
#include "framework/Module_Patch.h"
#include "framework/PartPatch.h"
#include "framework/ThreadConnect.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"
#include "grelm/QVXError.h"

using qvx_2_99_94::InternalError;
using qvx_2_99_94::QVXError;

namespace qvx_internal {

// A count rather than a flag, so that the handler can tell the first interrupt from later ones;
// stopAsked reads it with relaxed order.
std::atomic<int> control_c_count{0};

namespace {

// Drops the patch's reference to each module, from the front.
void releaseModules(Module_Patch& patch)
{
    // Each pop drops one counted handle, so a module shared with another part or patch outlives
    // this patch until its last handle goes.
    while (!patch.mModules.empty())
        patch.mModules.pop_front();
}

} // namespace

void qvx_abort(int signal)
{
    if (signal != 2)
        return;
    // The count is read before it is raised, so the first interrupt only counts, and each later
    // one calls the exit callback if it is set; any other signal is ignored above.
    if (control_c_count.load() != 0 && gQVXCallbacks.exit)
        gQVXCallbacks.exit(0);
    control_c_count.fetch_add(1);
}

void cleanup_patches(Globals* globals)
{
    for (Module_Patch*& patch : globals->patches) {
        if (!patch)
            continue;
        releaseModules(*patch);
        delete patch;
        // The slot is nulled after the delete, so a second call skips it.
        patch = nullptr;
    }
    if (globals->currentPatch) {
        releaseModules(*globals->currentPatch);
        delete globals->currentPatch;
        globals->currentPatch = nullptr;
    }
}

} // namespace qvx_internal

using namespace qvx_internal;

namespace {

// The type code that ThreadConnect's constructor passes to Module; isConnector tells connectors
// apart by this code alone.
constexpr int kConnectorType = 0x800;
// Return-point room reserved per channel, so that nesting up to this depth pushes without
// allocating during a run.
constexpr std::size_t kStackRoom = 20;

bool isConnector(Module const* module) { return module->mType == kConnectorType; }

// Valid only where isConnector holds for the module at position.
ThreadConnect* connectorAt(PartPatch::iterator position) { return static_cast<ThreadConnect*>(position->get()); }

bool stopAsked(Globals const* globals)
{
    // Relaxed loads suffice because these flags are only polled, once per pass.
    return control_c_count.load(std::memory_order_relaxed) != 0 || globals->stopRequested.load(std::memory_order_relaxed);
}

// The failure of a part, as a heap copy of class QVXError.
QVXError* storedCopyOf(std::exception_ptr failure)
{
    // The outer try catches a failure of the copy itself, such as bad_alloc from clone or new. It
    // then falls back to a default error made with nothrow new, which yields null if even that
    // allocation fails.
    try {
        try {
            std::rethrow_exception(failure);
        } catch (QVXError const& e) {
            return e.clone();
        } catch (std::exception const& e) {
            return new QVXError(e.what(), nullptr, qvx_2_99_94::EXC_GENERAL, -1);
        } catch (...) {
            return new QVXError("PartPatch::run\n Unknown exception caught\n", nullptr, qvx_2_99_94::EXC_GENERAL, -1);
        }
    } catch (...) {
        return new (std::nothrow) QVXError();
    }
}

} // namespace

bool P_handle::prepareThreads(Globals* globals)
{
    // Both loops below need at least one channel, and a channel without a patch or without modules
    // also throws.
    if (channels == 0)
        throw InternalError("<<P_handle::prepareThreads>>\nnumber of channels equal 0", -1);
    std::size_t partCount = 0;
    for (int c = 0; c < channels; ++c) {
        Module_Patch* patch = c < static_cast<int>(globals->patches.size()) ? globals->patches[c] : nullptr;
        if (!patch || patch->mModules.empty())
            throw InternalError("<<P_handle::prepareThreads>>\n", LookupMessage("patch:notrunnable"), -1);
        std::size_t const connectors = static_cast<std::size_t>(
            std::count_if(patch->mModules.begin(), patch->mModules.end(), [](auto const& m) { return isConnector(m.get()); }));
        // The part count is the largest connector count of any channel plus one; a channel with
        // fewer connectors gets empty ranges in the extra parts.
        partCount = std::max(partCount, connectors + 1);
    }
    parts.resize(partCount);
    for (std::size_t p = 0; p < partCount; ++p) {
        PartPatch& part = parts[p];
        part.globals = globals;
        part.index = static_cast<int>(p);
        part.threadId = {};
        part.started = false;
        part.starts.clear();
        part.ends.clear();
        // Every part starts with a fresh state per channel. Only part 0 may stop from the outset;
        // the other parts get stopEnabled from a neighbour's wakeNeighbours.
        part.states.assign(static_cast<std::size_t>(channels), PatchState{});
        for (PatchState& state : part.states)
            state.returnPoints.reserve(kStackRoom);
        if (p == 0)
            part.stopEnabled.store(true);
        for (int c = 0; c < channels; ++c) {
            Module_Patch::ModuleQueue& patch = globals->patches[c]->mModules;
            PartPatch::iterator start;
            if (p == 0) {
                start = patch.begin();
            } else {
                // A later part's range begins at the connector that closed the previous part's
                // range. Each connector therefore belongs to two parts: it is the last module
                // upstream and the first downstream.
                PartPatch::iterator const previousEnd = parts[p - 1].ends[c];
                // A channel whose previous range already reached the end of its queue gets an
                // empty range, with start equal to end.
                if (previousEnd == patch.end()) {
                    start = patch.end();
                } else {
                    start = std::prev(previousEnd);
                    if (!isConnector(start->get())) {
                        std::string text;
                        CreateMessageString(text,
                                            "<<P_handle::prepareThreads>>\nexpected thread connector instead of %s at "
                                            "thread junction channel %d thread %d mod %s\n",
                                            (*start)->mName, c, static_cast<int>(p), (*start)->mName);
                        throw InternalError(text, -1);
                    }
                }
            }
            PartPatch::iterator end = start;
            // The walk must first move past the opening connector, or it would stop on it at once;
            // in part 0, start is the queue's first module.
            if (end != patch.end() && p > 0)
                ++end;
            while (end != patch.end() && !isConnector(end->get()))
                ++end;
            // The closing connector lies inside this range, so end moves one past it, and
            // prepareSync makes its two sides wait for each other. Example: for modules A, C, B,
            // where C is a connector, part 0 covers A and C and part 1 covers C and B.
            if (end != patch.end()) {
                part.tailConnector = connectorAt(end);
                part.tailConnector->prepareSync();
                ++end;
            }
            part.starts.push_back(start);
            part.ends.push_back(end);
        }
    }
    return true;
}

// Advances the part's ranges pass by pass; a negative passes means no limit, since it is only
// counted down while positive. Sets status to -1 when every channel ended, 1 when some channel
// left a return point, 2 when stopped, otherwise 0, and returns the part itself.
PartPatch& PartPatch::run(int passes)
{
    int const channels = globals->channels;
    int ended = 0;
    int pending = 0;
    int progress = 0;
    bool failed = false;
    try {
        while ((pending > 0 || ended < channels) && passes != 0 && !(stopAsked(globals) && stopEnabled.load())) {
            if (passes > 0)
                --passes;
            // Only the channels with the deepest return-point stack run in this pass, so a channel
            // nested deeper is resumed before the others start new input. The skipped channels
            // count neither as ended nor as pending.
            std::size_t depth = 0;
            for (PatchState const& state : states)
                depth = std::max(depth, state.returnPoints.size());
            ended = 0;
            pending = 0;
            for (int c = 0; c < channels; ++c) {
                PatchState& state = states[c];
                if (state.returnPoints.size() != depth)
                    continue;
                if (starts[c] == ends[c]) {
                    ++ended;
                    continue;
                }
                iterator position;
                bool newInput;
                // An empty stack means a fresh step from the range's start with new input; a
                // blocking first module counts as pending, which keeps the loop going.
                if (state.returnPoints.empty()) {
                    position = starts[c];
                    newInput = true;
                    if ((*position)->useBlocking())
                        ++pending;
                } else {
                    // Only the top is resumed: a waiting entry below keeps its pending output.
                    position = state.returnPoints.back();
                    state.returnPoints.pop_back();
                    newInput = false;
                    ++pending;
                }
                bool spare = false;
                bool const trace = globals->patches[c]->mTrace;
                // This loop ends only once run_single has moved position to the range's end.
                while (position != ends[c]) {
                    bool const last = std::next(position) == ends[c];
                    run_single(state, position, ends[c], isConnector(position->get()), last, newInput, spare, trace);
                }
                // A lastStatus of -1 marks the channel's end of data.
                if (state.lastStatus == -1)
                    ++ended;
                if (!state.returnPoints.empty())
                    ++progress;
            }
        }
    } catch (...) {
        // Only the first failure is kept, and setting stopRequested makes every part allowed to
        // stop leave its loop.
        if (!error)
            error = storedCopyOf(std::current_exception());
        globals->stopRequested.store(true);
        failed = true;
    }

    bool const stopped = stopAsked(globals) && stopEnabled.load();
    // A part that finished, stopped or failed releases its neighbours; a part that only ran out of
    // passes leaves them waiting.
    if (ended == channels || stopped || failed)
        wakeNeighbours();

    if (ended == channels)
        status = -1;
    else if (progress != 0)
        status = 1;
    else if (stopped)
        status = 2;
    else
        status = 0;
    return *this;
}

// First stops the connectors that close this part's ranges and enables stopping in the next part,
// and only then joins the next part's thread, so the join cannot wait on a thread blocked at a
// connector. It then stops the connectors that open this part's ranges and enables stopping in the
// previous part. A failure of the next part moves into this part unless this part already has one,
// so failures travel toward part 0, which throws a copy.
void PartPatch::wakeNeighbours()
{
    std::vector<PartPatch>& parts = globals->parts;
    PartPatch* const next = index + 1 < static_cast<int>(parts.size()) ? &parts[index + 1] : nullptr;
    for (int c = 0; c < globals->channels; ++c) {
        // A range that ends at the queue's end, or an empty range, has no closing connector.
        if (ends[c] == globals->patches[c]->mModules.end() || starts[c] == ends[c])
            continue;
        if (next)
            next->stopEnabled.store(true);
        // ends[c] lies one past the closing connector, so the module before it is that connector.
        connectorAt(std::prev(ends[c]))->stop();
    }
    if (next) {
        // A part is joined once, however often the run is called after its end.
        if (next->thread.joinable())
            next->thread.join();
        // Ownership of the stored error moves here, and the next part's pointer is cleared so that
        // the error is not held twice.
        if (!error) {
            error = next->error;
            next->error = nullptr;
        }
    }
    if (index > 0) {
        for (int c = 0; c < globals->channels; ++c)
            if (starts[c] != ends[c] && isConnector(starts[c]->get()))
                connectorAt(starts[c])->stop();
        parts[index - 1].stopEnabled.store(true);
    }
    if (index == 0 && error)
        throw QVXError(*error);
}

void run_part_patch_v2(void* part)
{
    PartPatch* const self = static_cast<PartPatch*>(part);
    // The starting thread marks the part started once the thread exists;
    // the part's own thread only records who it is, so nothing here reads
    // a field that the starter is writing.
    self->threadId = std::this_thread::get_id();
    // A pass count of -1 lets the part run until it ends, stops or fails.
    self->run(-1);
}
