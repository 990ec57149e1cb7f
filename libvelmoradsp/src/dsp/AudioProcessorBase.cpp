/*
 * Runs each block along one path: the double Perform converts the host's inputs to float in
 * inputConversion, zero-filling any inputs the host lacks, then points the channel arrays at the
 * conversion buffers. performInternal aims the views at those arrays, and the float Perform mutes,
 * bypasses or processes through them. The results are then converted back to double, and host
 * outputs beyond the processor's count are zeroed. Configure and the setters store the host's
 * settings before calling the lower-case hooks, which do nothing here, as do the connection and
 * latency defaults.
 */
#include "dsp/AudioProcessorBase.h"

#include "common/Exception.h"
#include "common/StringFormatting.h"
#include "math/Array.h"
#include "math/ScopedNoDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvx {

namespace {

// Fallbacks Configure uses when the host gives a rate that is not above zero (NaN included) or a
// block size of 0.
constexpr double defaultSampleRate = 44100.0;
constexpr unsigned int defaultBlockSize = 512;
// SetSamplerate's clamp bounds: 500000 Hz is stored as 384000, 4000 Hz as 8000.
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;

// The log names the refusal's place as the system always has: a fixed name and
// line per side, not this file's.
unsigned int checkedChannelCount(unsigned int count, char const* side, unsigned long reportedLine)
{
    // Exactly maxNumChannels is accepted; one more throws.
    if (count > AudioProcessorBase::maxNumChannels)
        throw Exception(String("too many ") + side + " channels : " + String(count) + ". the maximum number of " +
                            side + " channels is " + String(AudioProcessorBase::maxNumChannels) + ".",
                        SourceLineInfo("KvxAudioProcessorBase", reportedLine, __PRETTY_FUNCTION__), true, false);
    return count;
}

// Channel c starts exactly numFrames values after channel c - 1, so the whole
// block is one array.
template <typename T>
bool backToBack(T const* const* channels, unsigned int numChannels, unsigned long numFrames) noexcept
{
    // Fewer than two channels never enter the loop and count as one array. With numFrames 64,
    // channels[1] must equal channels[0] + 64.
    for (unsigned int c = 1; c < numChannels; ++c)
        if (channels[c - 1] == nullptr || channels[c] != channels[c - 1] + numFrames)
            return false;
    return true;
}

template <typename T>
bool backToBack(AudioBufferBase<T> const& buffer) noexcept
{
    unsigned int const n = buffer.GetNumChannels();
    // An owned buffer, a single channel or an empty block is taken as one array without looking at
    // its pointers.
    if (buffer.isMemoryOwned() || n < 2 || buffer.GetNumSamples() == 0)
        return true;
    for (unsigned int c = 1; c < n; ++c)
        if (buffer.GetReadPointer(c - 1) == nullptr ||
            buffer.GetReadPointer(c) != buffer.GetReadPointer(c - 1) + buffer.GetNumSamples())
            return false;
    return true;
}

} // namespace

// The members are initialised in order, so the inputs are checked first and a refusal throws
// before any view is sized. The views start at the default 512 frames.
AudioProcessorBase::AudioProcessorBase(unsigned int inputs, unsigned int outputs)
    : numInputs(checkedChannelCount(inputs, "input", 61)), numOutputs(checkedChannelCount(outputs, "output", 68))
{
    inputView.Resize(numInputs, maxBlockSize);
    outputView.Resize(numOutputs, maxBlockSize);
}

AudioProcessorBase::~AudioProcessorBase() = default;

// The default ignores the input and leaves the output silent.
void AudioProcessorBase::ProcessAdding(AudioBufferBase<float>& out, AudioBufferBase<float> const&)
{
    out.Zero();
}

void AudioProcessorBase::Bypass(AudioBufferBase<float>& out, AudioBufferBase<float> const& in)
{
    bypassCopy(out, in);
}

void AudioProcessorBase::Bypass(AudioBufferBase<double>& out, AudioBufferBase<double> const& in)
{
    bypassCopy(out, in);
}

void AudioProcessorBase::Mute(AudioBufferBase<float>& out)
{
    out.Zero();
}

void AudioProcessorBase::Mute(AudioBufferBase<double>& out)
{
    out.Zero();
}

bool AudioProcessorBase::SupportsInplaceProcessing() const
{
    return true;
}

String AudioProcessorBase::GetInletDescription(int index, PatchCordType const& type) const
{
    return describe(index, type, "input", numInputs);
}

String AudioProcessorBase::GetOutletDescription(int index, PatchCordType const& type) const
{
    String text = describe(index, type, "output", numOutputs);
    return text.IsEmpty() ? String("dumpout") : text;
}

StringArray AudioProcessorBase::GetTextInfos() const
{
    return {};
}

// Example: Configure(0, 0, false) on a new processor passes this test because 0 differs from
// 44100. The rate becomes the default 44100, but SetSamplerate then sees it unchanged and skips
// the hook. Clear still runs.
void AudioProcessorBase::Configure(double newSampleRate, unsigned int newMaxBlockSize, bool force)
{
    if (!force && newSampleRate == sampleRate && newMaxBlockSize == maxBlockSize)
        return;
    SetSamplerate(newSampleRate > 0.0 ? newSampleRate : defaultSampleRate, force);
    SetMaxBlockSize(newMaxBlockSize != 0 ? newMaxBlockSize : defaultBlockSize, force);
    Clear();
}

void AudioProcessorBase::SetSamplerate(double newSampleRate, bool force)
{
    // A rate that is not a number would poison every duration computed from it.
    if (std::isnan(newSampleRate))
        return;
    if (!force && newSampleRate == sampleRate)
        return;
    // Stored clamped, so the hook and GetSamplerate always see a rate in range.
    sampleRate = std::clamp(newSampleRate, minSampleRate, maxSampleRate);
    setSamplerate(sampleRate);
}

void AudioProcessorBase::SetMaxBlockSize(unsigned int newMaxBlockSize, bool force)
{
    if (!force && newMaxBlockSize == maxBlockSize)
        return;
    // The views keep the length of the block they show: a "/dsp/buffersize"
    // queued for the audio thread runs inside a block, and a view stretched to
    // the new size there would have the block written past its end.
    maxBlockSize = newMaxBlockSize;
    // Only the number changes here; the views are resized per block by performInternal.
    setMaxBlockSize(maxBlockSize);
}

void AudioProcessorBase::Clear()
{
    clearState();
}

unsigned int AudioProcessorBase::GetLatencyInSamples() const
{
    // The subclass is not asked while muted or bypassed.
    return muted || bypassed ? 0 : getLatencyInSamples();
}

void AudioProcessorBase::AddLatencyListener(LatencyListener* listener)
{
    // The Contains test keeps each listener registered once, so notifyLatencyListeners calls it
    // once.
    if (listener != nullptr && !latencyListeners.Contains(listener))
        latencyListeners.PushBack(listener);
}

void AudioProcessorBase::RemoveLatencyListener(LatencyListener* listener)
{
    int64_t const index = latencyListeners.IndexOf(listener);
    // A null listener or one not registered (index -1) leaves the list as it is.
    if (listener != nullptr && index >= 0)
        latencyListeners.Remove(static_cast<unsigned long>(index));
}

void AudioProcessorBase::notifyLatencyListeners() const
{
    for (LatencyListener* listener : latencyListeners)
        listener->LatencyChanged(*this);
}

// Audio thread. Allocates only when the block length or a channel count grows.
void AudioProcessorBase::Perform(double** outputs, unsigned int numHostOutputs, double const** inputs,
                                 unsigned int numHostInputs, unsigned int numFrames)
{
    unsigned long const n = numFrames;
    // The code takes each conversion buffer as one array, channel c starting c * n values in;
    // these calls only grow storage when the block or a count grows.
    inputConversion.Resize(numInputs, n);
    outputConversion.Resize(numOutputs, n);

    // Null host inputs count as zero channels, so every input is zero-filled. Example: 4 inputs, 2
    // from the host, 64 frames: channels 0 and 1 are converted, then 128 zeros fill channels 2 and
    // 3.
    unsigned int const m = inputs != nullptr ? std::min(numInputs, numHostInputs) : 0;
    if (m > 0 && n > 0) {
        float* converted = inputConversion.GetWritePointer(0);
        // Back-to-back host channels are converted in one call over m * n values.
        if (backToBack(inputs, m, n)) {
            Array::DoubleToSingle(converted, inputs[0], m * n);
        } else {
            for (unsigned int c = 0; c < m; ++c)
                Array::DoubleToSingle(converted + c * n, inputs[c], n);
        }
    }
    if (m < numInputs && n > 0)
        std::fill_n(inputConversion.GetWritePointer(m), (numInputs - m) * n, 0.0f);

    // The conversion buffers are one block each: their channel arrays are
    // rebuilt in place, which allocates nothing once the counts are stable.
    outputChannels.Resize(numOutputs);
    inputChannels.Resize(numInputs);
    for (unsigned int c = 0; c < numOutputs; ++c)
        outputChannels[c] = outputConversion.GetWritePointer(c);
    for (unsigned int c = 0; c < numInputs; ++c)
        inputChannels[c] = inputConversion.GetReadPointer(c);
    // A side with no channels is handed over as null.
    performInternal(numOutputs != 0 ? outputChannels.Data() : nullptr,
                    numInputs != 0 ? inputChannels.Data() : nullptr, numFrames);

    // The processor has already run; only the copy back to the host is skipped.
    if (outputs == nullptr || n == 0)
        return;
    // When the host has fewer outputs than the processor, the processor's extra channels are
    // dropped.
    unsigned int const k = std::min(numOutputs, numHostOutputs);
    if (k > 0) {
        float const* processed = outputConversion.GetReadPointer(0);
        if (backToBack(outputs, k, n)) {
            Array::SingleToDouble(outputs[0], processed, k * n);
        } else {
            for (unsigned int c = 0; c < k; ++c)
                Array::SingleToDouble(outputs[c], processed + c * n, n);
        }
    }
    // Host outputs past the processor's count are zeroed, skipping null ones.
    for (unsigned int c = numOutputs; c < numHostOutputs; ++c)
        if (outputs[c] != nullptr)
            std::fill_n(outputs[c], n, 0.0);
}

void AudioProcessorBase::performInternal(float** outputs, float const** inputs, unsigned int numFrames)
{
    // The views take the actual block length, not maxBlockSize. Null arrays give null channel
    // pointers.
    inputView.Resize(numInputs, numFrames);
    for (unsigned int c = 0; c < numInputs; ++c)
        inputView.SetChannelPointer(c, inputs != nullptr ? const_cast<float*>(inputs[c]) : nullptr);
    outputView.Resize(numOutputs, numFrames);
    for (unsigned int c = 0; c < numOutputs; ++c)
        outputView.SetChannelPointer(c, outputs != nullptr ? outputs[c] : nullptr);
    Perform(outputView, inputView);
}

void AudioProcessorBase::Perform(AudioBufferBase<float>& out, AudioBufferBase<float> const& in)
{
    enterAudioCallback();
    aboutToProcess(in);
    // Muting wins over bypass. A processor with no outputs is never muted for lack of connections;
    // the base atLeastOneOutletConnected always answers true.
    if ((numOutputs != 0 && !atLeastOneOutletConnected()) || muted) {
        Mute(out);
        return;
    }
    if (bypassed) {
        Bypass(out, in);
        return;
    }
    // Denormals are suppressed only around Process, not around Mute or Bypass.
    ScopedNoDenormals noDenormals;
    Process(out, in);
}

template <typename T>
void AudioProcessorBase::bypassCopy(AudioBufferBase<T>& out, AudioBufferBase<T> const& in) const
{
    // Example: 2 inputs, 4 outputs, 64 frames, both buffers back to back: memmove moves 128
    // values, which also covers overlapping memory, and 128 zeros fill output channels 2 and 3.
    unsigned int const n = std::min(numInputs, numOutputs);
    unsigned long const inFrames = in.GetNumSamples();
    unsigned long const outFrames = out.GetNumSamples();
    // One copy for all channels only when both blocks have the same shape per
    // channel: otherwise channels would bleed into each other.
    if (n != 0 && inFrames == outFrames && backToBack(in) && backToBack(out)) {
        T const* source = in.GetReadPointer(0);
        T* destination = out.GetWritePointer(0);
        // The host may hand the same memory in and out.
        if (source != destination)
            std::memmove(destination, source, n * inFrames * sizeof(T));
        // The zero fill goes up to the buffer's own channel count, not numOutputs.
        if (out.GetNumChannels() > n)
            std::fill_n(out.GetWritePointer(n), (out.GetNumChannels() - n) * outFrames, T(0));
        return;
    }
    // Silent already: the channels beyond the copied ones hold zeros.
    bool const wasSilent = out.IsCleared();
    // Per channel, multiplying by 1 copies the shorter of the two lengths.
    unsigned long const frames = std::min(inFrames, outFrames);
    for (unsigned int c = 0; c < n; ++c)
        Array::Mul(out.GetWritePointer(c), in.GetReadPointer(c), T(1), frames);
    if (wasSilent)
        return;
    // Only reached when the output was not already cleared before the copy. Channels up to the
    // smaller of numOutputs and the buffer's count are zeroed.
    unsigned int const channels = std::min(numOutputs, out.GetNumChannels());
    for (unsigned int c = n; c < channels; ++c)
        std::fill_n(out.GetWritePointer(c), outFrames, T(0));
}

// Out-of-range indices give an empty string, which GetOutletDescription turns into "dumpout". With
// one cord per channel and 2 outputs, index 0 is "output #1" and index 2 is "dumpout".
String AudioProcessorBase::describe(int index, PatchCordType const& type, char const* noun,
                                    unsigned int numChannels) const
{
    switch (type) {
    case PatchCordType::oneCordPerChannel:
        if (index >= 0 && static_cast<unsigned int>(index) < numChannels)
            return String(noun) + " #" + String(index + 1);
        return {};
    case PatchCordType::multichannelCord:
        if (index == 0)
            return String(noun) + " (" + StringFormatting::IntToNumChannels(static_cast<int>(numChannels)) + ")";
        return {};
    }
    return {};
}

// The default hooks do nothing, report no latency and treat every channel, inlet and outlet as
// connected and active.
void AudioProcessorBase::setSamplerate(double) {}
void AudioProcessorBase::setMaxBlockSize(unsigned int) {}
void AudioProcessorBase::clearState() {}
unsigned int AudioProcessorBase::getLatencyInSamples() const
{
    return 0;
}
bool AudioProcessorBase::isChannelConnected(unsigned int) const
{
    return true;
}
bool AudioProcessorBase::isOutletConnected(unsigned int) const
{
    return true;
}
bool AudioProcessorBase::isInletActive(unsigned int) const
{
    return true;
}
bool AudioProcessorBase::atLeastOneOutletConnected() const
{
    return true;
}
void AudioProcessorBase::setNumInputs(unsigned int) {}
void AudioProcessorBase::setNumOutputs(unsigned int) {}
void AudioProcessorBase::enterAudioCallback() {}
void AudioProcessorBase::aboutToProcess(AudioBufferBase<float> const&) {}

} // namespace kvx
