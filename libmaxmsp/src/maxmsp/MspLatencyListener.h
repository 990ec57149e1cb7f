#pragma once

#include "maxmsp/ReportQueue.h"

#include "dsp/AudioProcessorBase.h"
#include "osc/OscAddressPattern.h"

#include <cstdint>

namespace maxmsp {

// The report's address, made on the main thread with the first listener:
// a queued "/dsp/mute" or "/dsp/bypass" reports from the audio thread.
inline kvx::OscAddressPattern const& latencyAddress()
{
    static kvx::OscAddressPattern const address("/dsp/latency");
    return address;
}

// Sends "/dsp/latency" out of the object's dump outlet whenever it is told,
// without lock or memory on the audio thread.
template <typename MaxObject, typename Processor>
class MspLatencyListener : public kvx::AudioProcessorBase::LatencyListener {
public:
    MspLatencyListener(MaxObject* owner, Processor* processor) : owner(owner), processor(processor)
    {
        latencyAddress();
    }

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
        object.reports->SendInteger(latencyAddress(), static_cast<std::int32_t>(from.GetLatencyInSamples()));
    }

private:
    MaxObject* owner;
    Processor* processor;
};

} // namespace maxmsp
