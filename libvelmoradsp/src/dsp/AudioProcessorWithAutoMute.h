#pragma once

#include "dsp/AudioProcessorBase.h"
#include "dsp/InletsActivityAnalyzer.h"

#include <chrono>

namespace kvx {

// The second rung of the processor ladder: keeps which inlets and outlets the
// host has connected and which inputs carry signal. A processor whose outlets
// are all unconnected is muted by the block sequence; the activity of the
// inputs is offered to subclasses and counted in the status.
class AudioProcessorWithAutoMute : public AudioProcessorBase {
public:
    using Seconds = InletsActivityAnalyzer::Seconds;

    AudioProcessorWithAutoMute(unsigned int numInputs, unsigned int numOutputs);

    // The host's connection counts, one per signal inlet and then one per
    // signal outlet. With a shared cord all channels of a side share the first
    // count of that side. Called from the host's DSP set-up.
    virtual void SetInletsAndOutletsStatus(short const* counts, bool sharedCord);
    // Switches auto-mute without touching the attack.
    virtual void EnableAutoMute(bool shouldBeEnabled);
    // A positive duration enables auto-mute with that attack (1 to 500 s); any
    // other disables it and keeps the attack.
    virtual void SetAutoMuteThreshold(Seconds const& duration);

    // The player asks this for each channel of every block.
    bool IsOutletConnected(unsigned int outlet) const noexcept { return analyzer.IsOutletConnected(outlet); }

    bool IsAutoMuteEnabled() const noexcept { return analyzer.IsEnabled(); }
    Seconds GetAutoMuteThreshold() const noexcept { return analyzer.GetThreshold(); }
    InletsActivityAnalyzer const& GetInletsActivity() const noexcept { return analyzer; }

protected:
    bool isChannelConnected(unsigned int channel) const override;
    bool isOutletConnected(unsigned int outlet) const override;
    bool isInletActive(unsigned int inlet) const override;
    bool atLeastOneOutletConnected() const override;
    void setNumInputs(unsigned int n) override;
    void setNumOutputs(unsigned int n) override;
    // The detector; its attack follows the processor's sample rate.
    void aboutToProcess(AudioBufferBase<float> const& in) override;

private:
    InletsActivityAnalyzer analyzer;
};

} // namespace kvx
