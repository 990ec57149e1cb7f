#pragma once

#include "common/KvxFlags.h"
#include "common/String.h"
#include "common/StringArray.h"
#include "containers/Vector.h"
#include "memory/AudioBuffer.h"

#include <atomic>
#include <cstdint>

namespace kvx {

// How the host carries a processor's channels on its signal cords.
enum class PatchCordType : int32_t {
    oneCordPerChannel = 0,
    multichannelCord = 1,
};

// The root of the processor ladder. It fixes the channel counts, holds the host's
// settings and the mute and bypass switches, and runs every block through one
// sequence: the host's 64-bit buffers become float buffers, the subclasses
// prepare, then the block is muted, bypassed or processed. Subclasses supply
// Process and the lower-case hooks. No lock: the host serialises set-up,
// messages and blocks.
class AudioProcessorBase {
public:
    // Told when the latency the processor reports may have changed.
    class LatencyListener {
    public:
        virtual ~LatencyListener() = default;
        virtual void LatencyChanged(AudioProcessorBase const& processor) = 0;
    };

    static constexpr unsigned int maxNumChannels = 65536;

    // Throws for more than 65536 channels on either side, inputs tested first.
    AudioProcessorBase(unsigned int numInputs, unsigned int numOutputs);
    virtual ~AudioProcessorBase();

    AudioProcessorBase(AudioProcessorBase const&) = delete;
    AudioProcessorBase& operator=(AudioProcessorBase const&) = delete;

    virtual void Process(AudioBufferBase<float>& out, AudioBufferBase<float> const& in) = 0;
    virtual void ProcessAdding(AudioBufferBase<float>& out, AudioBufferBase<float> const& in);
    // Inputs go to the outputs of the same index; further outputs are silent.
    virtual void Bypass(AudioBufferBase<float>& out, AudioBufferBase<float> const& in);
    virtual void Bypass(AudioBufferBase<double>& out, AudioBufferBase<double> const& in);
    virtual void Mute(AudioBufferBase<float>& out);
    virtual void Mute(AudioBufferBase<double>& out);
    virtual bool SupportsInplaceProcessing() const;
    // The host's assist texts; the last outlet is the dump outlet.
    virtual String GetInletDescription(int index, PatchCordType const& type) const;
    virtual String GetOutletDescription(int index, PatchCordType const& type) const;
    virtual StringArray GetTextInfos() const;

    // The host's settings: 0 Hz (or not a number) means 44100, 0 frames 512.
    // Unless forced, unchanged settings change nothing; otherwise the state is cleared.
    void Configure(double sampleRate, unsigned int maxBlockSize, bool force);
    // Kept between 8000 and 384000 Hz.
    void SetSamplerate(double sampleRate, bool force);
    void SetMaxBlockSize(unsigned int maxBlockSize, bool force);
    void Clear();
    void SetVerbosity(Verbosity const& newVerbosity) noexcept { verbosity = newVerbosity; }
    // Whether the host renders offline: its blocks come as fast as they are
    // computed, paced by no clock, so a block may wait for the processor's own
    // threads instead of giving up what they have not delivered yet. Off
    // unless the host says so; any thread.
    void SetRenderingOffline(bool offline) noexcept { renderingOffline.store(offline); }
    bool IsRenderingOffline() const noexcept { return renderingOffline.load(); }

    // 0 while muted or bypassed.
    unsigned int GetLatencyInSamples() const;

    // Not owned. A null or already registered listener is ignored.
    void AddLatencyListener(LatencyListener* listener);
    void RemoveLatencyListener(LatencyListener* listener);

    // The host's entry, once per block on the audio thread. The host's channel
    // counts may differ from the processor's: missing inputs read as silence,
    // extra outputs are filled with zeros.
    void Perform(double** outputs, unsigned int numHostOutputs, double const** inputs, unsigned int numHostInputs,
                 unsigned int numFrames);
    // The block sequence on float buffers.
    void Perform(AudioBufferBase<float>& out, AudioBufferBase<float> const& in);

    unsigned int GetNumInputs() const noexcept { return numInputs; }
    unsigned int GetNumOutputs() const noexcept { return numOutputs; }
    double GetSamplerate() const noexcept { return sampleRate; }
    unsigned int GetMaxBlockSize() const noexcept { return maxBlockSize; }
    bool IsMuted() const noexcept { return muted; }
    bool IsBypassed() const noexcept { return bypassed; }
    Verbosity GetVerbosity() const noexcept { return verbosity; }

protected:
    virtual void setSamplerate(double newSampleRate);
    virtual void setMaxBlockSize(unsigned int newMaxBlockSize);
    virtual void clearState();
    virtual unsigned int getLatencyInSamples() const;
    virtual bool isChannelConnected(unsigned int channel) const;
    virtual bool isOutletConnected(unsigned int outlet) const;
    virtual bool isInletActive(unsigned int inlet) const;
    virtual bool atLeastOneOutletConnected() const;
    virtual void setNumInputs(unsigned int n);
    virtual void setNumOutputs(unsigned int n);
    // First thing of every block, on the audio thread.
    virtual void enterAudioCallback();
    // Before muting, bypassing or processing, on the audio thread.
    virtual void aboutToProcess(AudioBufferBase<float> const& in);

    // Runs the float sequence on channel arrays owned elsewhere.
    void performInternal(float** outputs, float const** inputs, unsigned int numFrames);

    void setMuted(bool shouldBeMuted) noexcept { muted = shouldBeMuted; }
    void setBypassed(bool shouldBeBypassed) noexcept { bypassed = shouldBeBypassed; }
    // In registration order.
    void notifyLatencyListeners() const;

private:
    template <typename T>
    void bypassCopy(AudioBufferBase<T>& out, AudioBufferBase<T> const& in) const;
    String describe(int index, PatchCordType const& type, char const* noun, unsigned int numChannels) const;

    unsigned int numInputs;
    unsigned int numOutputs;
    double sampleRate = 44100.0;
    unsigned int maxBlockSize = 512;
    bool muted = false;
    bool bypassed = false;
    AudioBufferReference<float> inputView;
    AudioBufferReference<float> outputView;
    AudioBuffer<float> inputConversion{0, 0};
    AudioBuffer<float> outputConversion{0, 0};
    // The conversion buffers' channels, as the arrays performInternal takes.
    Vector<float*> outputChannels;
    Vector<float const*> inputChannels;
    Vector<LatencyListener*> latencyListeners;
    Verbosity verbosity = Verbosity::normal;
    std::atomic<bool> renderingOffline{false};
};

} // namespace kvx
