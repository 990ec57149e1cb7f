#pragma once

// The stretch of every channel's patch between two thread connectors, run by
// one thread. This holds the part's records and the step that runs one
// module and decides where the part goes on; the pass loop that drives the
// steps belongs to the scheduler.

#include <atomic>
#include <thread>
#include <vector>

#include "framework/Module_Patch.h"
#include "framework/PatchState.h"

struct Globals;
class ThreadConnect;
namespace qvx_2_99_94 {
class QVXError;
}

class PartPatch {
public:
    using iterator = Module_Patch::iterator;

    PartPatch() = default;
    // Parts are copied only while the part list grows, before any has run:
    // the copy has no thread.
    PartPatch(PartPatch const& other);
    PartPatch& operator=(PartPatch const& other);
    ~PartPatch();

    // Runs the module at position and moves position on: to restart when the
    // pass ends there (status 1 or 4), else to the next module.
    static void run_single(PatchState& state, iterator& position, iterator restart, bool isConnector, bool isLast,
                           bool& newInput, bool& spare, bool trace);

    std::vector<PatchState> states;
    Globals* globals = nullptr;
    qvx_2_99_94::QVXError* error = nullptr;
    std::vector<iterator> starts;
    std::vector<iterator> ends;
    ThreadConnect* tailConnector = nullptr;
    std::thread thread;
    std::thread::id threadId;
    int index = 0;
    bool started = false;
    // Written by the neighbouring parts' threads.
    std::atomic<bool> stopEnabled{false};
    int status = 0;
};
