#pragma once

#include "ext.h"

#include "osc/OscInterface.h"

namespace maxmsp {

// The host's side of a processor's queue hold: when the audio thread stops
// its queue at a message whose work belongs on the main thread (a post, a
// file written, a snapshot stored), a queue element runs that message on the
// main thread, and the audio thread goes on with the rest at its next block.
// Made and freed on the main thread, after the processor and before it goes.
template <typename Processor>
class HeldMessageRunner : public kvx::OscInterface::MainThreadCaller {
public:
    explicit HeldMessageRunner(Processor& processor)
        : processor(processor), qelem(qelem_new(this, reinterpret_cast<method>(&HeldMessageRunner::run)))
    {
        processor.SetMainThreadCaller(this);
    }

    // DSP has stopped: nothing asks any more. A message still held runs
    // with the next one the object is sent, or not at all.
    ~HeldMessageRunner() override
    {
        processor.SetMainThreadCaller(nullptr);
        qelem_free(qelem);
    }

    HeldMessageRunner(HeldMessageRunner const&) = delete;
    HeldMessageRunner& operator=(HeldMessageRunner const&) = delete;

    void CallSoon() noexcept override { qelem_set(qelem); }

private:
    static void* run(HeldMessageRunner* runner)
    {
        runner->processor.RunHeldMessage();
        return nullptr;
    }

    Processor& processor;
    t_qelem* qelem;
};

} // namespace maxmsp
