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

    // Advances every channel's stretch for at most passes passes (negative:
    // until the part ends, stops or waits); status tells which (-1 ended,
    // 1 work pending, 2 stopped on request, 0 waiting for input). The first
    // part throws the run's first failure after joining the others.
    PartPatch& run(int passes);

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

private:
    // Lets the neighbouring parts see this part's end, joins the next part
    // and takes over its failure.
    void wakeNeighbours();
};
