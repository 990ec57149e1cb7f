#pragma once

#include "containers/Vector.h"
#include "containers/VectorBoolean.h"
#include "dsp/InletsOutletsConnectionsStatus.h"
#include "memory/AudioBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kvx {

// Which inputs carry signal. With auto-mute on, a connected input turns inactive
// once it has been silent for the attack time and active again with the first
// block that carries a non-zero sample; with it off, or for an unconnected
// input, activity simply mirrors the connection.
class InletsActivityAnalyzer : public InletsOutletsConnectionsStatus {
public:
    using Seconds = std::chrono::duration<double>;

    static constexpr Seconds MaxThreshold{500.0};
    static constexpr Seconds MinThreshold{1.0};

    InletsActivityAnalyzer(unsigned int numInputs, unsigned int numOutputs);

    // New inputs start inactive with no silence counted; extra ones are dropped.
    void setNumInputs(unsigned int n) override;
    void markAllInletsAsConnected() override;

    void Enable(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    // Positive: enables, with the attack kept within 1 to 500 s. Otherwise
    // (not a number included): disables, the attack unchanged.
    void SetThreshold(Seconds const& duration) noexcept;
    // The attack is kept in seconds; its frame count follows the rate.
    void SetDetectorRate(double rate) noexcept;

    // Audio thread, once per block; allocates nothing.
    void Analyze(AudioBufferBase<float> const& in) noexcept;

    bool IsEnabled() const noexcept { return enabled; }
    Seconds GetThreshold() const noexcept { return attack; }
    uint64_t GetThresholdInFrames() const noexcept { return attackInFrames; }
    double GetDetectorRate() const noexcept { return detectorRate; }
    bool IsInletActive(unsigned int inlet) const noexcept { return inlet < activity.Size() && activity[inlet]; }
    // Any thread: the count the last change left (a block's analysis among them).
    unsigned int GetNumActiveInlets() const noexcept { return numActive.load(std::memory_order_relaxed); }

private:
    static bool isSilent(AudioBufferBase<float> const& in, unsigned int channel) noexcept;
    void updateThresholdInFrames() noexcept;
    void countActive() noexcept;

    VectorBoolean activity;
    // Kept apart, so that the main thread reads it while the audio thread analyses.
    std::atomic<unsigned int> numActive{0};
    Vector<unsigned long> silenceCounters;
    double detectorRate = 44100.0;
    bool enabled = false;
    Seconds attack{20.0};
    uint64_t attackInFrames = 882000;
};

} // namespace kvx
