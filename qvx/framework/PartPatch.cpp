/*
 * Copies part records, giving each copy its own clone of the error, and runs single module steps
 * while keeping each channel's stack of return points.
 */
#include "framework/PartPatch.h"

#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

PartPatch::PartPatch(PartPatch const& other)
{
    *this = other;
}

PartPatch& PartPatch::operator=(PartPatch const& other)
{
    if (&other == this)
        return *this;
    states = other.states;
    globals = other.globals;
    delete error;
    error = other.error ? other.error->clone() : nullptr;
    starts = other.starts;
    ends = other.ends;
    tailConnector = other.tailConnector;
    threadId = other.threadId;
    index = other.index;
    started = other.started;
    // std::atomic cannot be copied, so the value is loaded and stored; the thread is not copied.
    stopEnabled.store(other.stopEnabled.load());
    status = other.status;
    return *this;
}

PartPatch::~PartPatch()
{
    // Destroying a joinable std::thread terminates the program, so it is joined first.
    if (thread.joinable())
        thread.join();
    delete error;
}

void PartPatch::run_single(PatchState& state, iterator& position, iterator restart, bool isConnector, bool isLast,
                           bool& newInput, bool&, bool trace)
{
    Module* m = position->get();
    if (trace)
        ComplexWarning(LookupMessage("patch:runtrace"), m->mName);
    bool const argument = isConnector ? isLast : newInput;
    int const status = m->run(argument);
    state.lastStatus = status;
    newInput = true;

    auto& stack = state.returnPoints;
    // The module on top stays there while it returns 2; a module returning 2 elsewhere is pushed
    // only when its mTrack is 0.
    if (!stack.empty() && stack.back() == position) {
        if (status != 2)
            stack.pop_back();
    } else if (status == 2 && m->mTrack == 0) {
        stack.push_back(position);
    }

    if (status == 1) {
        position = restart;
    } else if (status == 4) {
        stack.push_back(position);
        position = restart;
    } else {
        ++position;
    }
}
