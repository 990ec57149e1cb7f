#pragma once

#include "maxmsp/ReportQueue.h"

#include "dsp/AudioProcessorBase.h"
#include "osc/OscMessage.h"

namespace maxmsp {

// Sends "/dsp/latency" out of the object's dump outlet whenever it is told.
template <typename MaxObject, typename Processor>
class MspLatencyListener : public kvx::AudioProcessorBase::LatencyListener {
public:
    MspLatencyListener(MaxObject* owner, Processor* processor) : owner(owner), processor(processor) {}

    ~MspLatencyListener() override
    {
        if (processor != nullptr)
            processor->RemoveLatencyListener(this);
    }

    MspLatencyListener(MspLatencyListener const&) = delete;
    MspLatencyListener& operator=(MspLatencyListener const&) = delete;

    void LatencyChanged(kvx::AudioProcessorBase const& changed) override { Report(*owner, changed); }

    void Detach() noexcept { processor = nullptr; }

    // The report itself, also sent on request ("/dump/dsp/latency").
    static void Report(MaxObject& object, kvx::AudioProcessorBase const& from)
    {
        kvx::OscMessage message(kvx::OscAddressPattern("/dsp/latency"));
        message.Add(static_cast<int>(from.GetLatencyInSamples()));
        object.reports->Send(message);
    }

private:
    MaxObject* owner;
    Processor* processor;
};

} // namespace maxmsp
