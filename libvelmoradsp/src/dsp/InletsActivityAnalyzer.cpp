/*
 * Tracks whether each inlet carries signal by counting consecutive silent frames against an attack
 * time. The attack is kept in seconds and converted to frames at the detector rate. Connection
 * flags come from the base status. Analyze runs once per block, and every change recounts the
 * active inlets into an atomic that other threads read.
 */
#include "dsp/InletsActivityAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace kvx {

InletsActivityAnalyzer::InletsActivityAnalyzer(unsigned int numInputs, unsigned int numOutputs)
    : InletsOutletsConnectionsStatus(numInputs, numOutputs), activity(numInputs)
{
    silenceCounters.Resize(numInputs);
    for (unsigned int i = 0; i < numInputs; ++i)
        activity.Set(i, true);
    countActive();
}

void InletsActivityAnalyzer::setNumInputs(unsigned int n)
{
    activity.Resize(n);
    silenceCounters.Resize(n);
    countActive();
}

void InletsActivityAnalyzer::markAllInletsAsConnected()
{
    for (unsigned long i = 0; i < activity.Size(); ++i)
        activity.Set(i, true);
    for (unsigned long& counter : silenceCounters)
        counter = 0;
    countActive();
}

void InletsActivityAnalyzer::SetThreshold(Seconds const& duration) noexcept
{
    // The negated comparison also catches NaN. Clamping turns, e.g., 0.2 s into 1 s and 900 s into
    // 500 s.
    if (!(duration.count() > 0.0)) {
        enabled = false;
        return;
    }
    enabled = true;
    attack = std::clamp(duration, MinThreshold, MaxThreshold);
    updateThresholdInFrames();
}

void InletsActivityAnalyzer::SetDetectorRate(double rate) noexcept
{
    // A non-positive or NaN rate is ignored, which keeps the last frame count.
    if (rate == detectorRate || !(rate > 0.0))
        return;
    detectorRate = rate;
    updateThresholdInFrames();
}

void InletsActivityAnalyzer::updateThresholdInFrames() noexcept
{
    // The product is truncated: 1.5 s at 48000 Hz gives 72000 frames, and 20 s at 44100 Hz gives
    // 882000.
    attackInFrames = static_cast<uint64_t>(attack.count() * detectorRate);
}

void InletsActivityAnalyzer::Analyze(AudioBufferBase<float> const& in) noexcept
{
    // The smaller size keeps i valid for both the connection flags and activity, which are resized
    // separately.
    unsigned long const numInlets = std::min(GetInletsConnections().Size(), activity.Size());
    for (unsigned int i = 0; i < numInlets; ++i) {
        bool const connected = IsInletConnected(i);
        if (!enabled || !connected) {
            activity.Set(i, connected);
            continue;
        }
        if (!isSilent(in, i)) {
            silenceCounters[i] = 0;
            activity.Set(i, true);
            continue;
        }
        silenceCounters[i] += in.GetNumSamples();
        // Example: with an attack of 882000 frames and 64-frame blocks, the 13782nd silent block
        // (882048 frames) mutes the inlet. Clamping stops the counter from growing further, and
        // one non-zero sample resets it.
        if (silenceCounters[i] >= attackInFrames) {
            silenceCounters[i] = attackInFrames;
            activity.Set(i, false);
        }
    }
    countActive();
}

// A block without frames is sound unless the buffer is marked silent, and a
// sample that is not a number is sound: only certain silence mutes.
bool InletsActivityAnalyzer::isSilent(AudioBufferBase<float> const& in, unsigned int channel) noexcept
{
    // A cleared buffer, or a channel the buffer lacks, counts as silent.
    if (in.IsCleared())
        return true;
    if (channel >= in.GetNumChannels())
        return true;
    float const* samples = in.GetReadPointer(channel);
    uint64_t const n = in.GetNumSamples();
    if (n == 0)
        return false;
    if (samples == nullptr)
        return true;
    return std::all_of(samples, samples + n, [](float x) { return x == 0.0f; });
}

void InletsActivityAnalyzer::countActive() noexcept
{
    unsigned int count = 0;
    for (unsigned long i = 0; i < activity.Size(); ++i)
        count += activity[i] ? 1 : 0;
    numActive.store(count, std::memory_order_relaxed);
}

} // namespace kvx
