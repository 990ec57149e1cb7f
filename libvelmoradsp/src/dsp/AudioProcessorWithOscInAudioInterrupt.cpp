#include "dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include "common/KvxFlags.h"
#include "common/StringFormatting.h"
#include "osc/CommonPatterns.h"

#include <algorithm>
#include <exception>

namespace kvx {

namespace {

constexpr unsigned long maxBufferSize = 81920;

// The argument kinds of the processor's messages, each with an exact count.
bool hasTruthValue(OscMessage const& message)
{
    return message.CheckArgumentsFormat("b", true);
}

bool hasNumber(OscMessage const& message)
{
    return message.CheckArgumentsFormat("n", true);
}

bool hasCount(OscMessage const& message)
{
    return message.CheckArgumentsFormat("u", true);
}

bool hasName(OscMessage const& message)
{
    return message.CheckArgumentsFormat("s", true);
}

struct DocumentedMessage {
    char const* pattern;
    char const* types;
    char const* description;
    char const* digest;
};

// The processor's documented messages, in their order; "/verbose" follows with
// its list of values.
constexpr DocumentedMessage dspDocumentation[] = {
    {"/dsp/mute", "b",
     "mute the DSP rendering. CPU resources are not used when the DSP is muted. Note that this is applied whitout "
     "ramping/crossfade, so this might generate clicks",
     "mute DSP"},
    {"/dsp/bypass", "b",
     "bypass the DSP rendering. CPU resources are not used when the DSP is bypassed. Note that this is applied "
     "whitout ramping/crossfade, so this might generate clicks",
     "bypass DSP"},
    {"/dsp/automute", "b",
     "enable/disable the auto-mute (i.e. disable audio computation when incoming signals are 0)", "enable auto-mute"},
    {"/dsp/automute/attack", "n", "set the duration (in seconds) before auto-muting", "auto-mute attack time"},
    {"/dsp/post", "", "post various information to the Max console (audio should be turned on)", "post information"},
    {"/dsp/clear", "",
     "clear the internal state of the audio processor. In general, you don't have to send this message directly. "
     "This is done automatically whenever the Max audio settings change. Yet, you might want to use this message to "
     "clear the object's sample-memory in case of a blow-up",
     "clear the internal state"},
    {"/dump/dsp/latency", "", "send the processor latency (in samples) through the dump outlet", "dump latency"},
};

constexpr char const* verboseDescription =
    "set verbosity i.e. change the way information is posted to the Max console";
constexpr char const* verbosityNames = "silent, minimal, normal, detailed";

} // namespace

AudioProcessorWithOscInAudioInterrupt::AudioProcessorWithOscInAudioInterrupt(unsigned int numInputs,
                                                                             unsigned int numOutputs)
    : AudioProcessorWithAutoMute(numInputs, numOutputs)
{
}

bool AudioProcessorWithOscInAudioInterrupt::ProcessOsc(OscMessage const& message, MessageFlag const& flag,
                                                       bool deferToAudio)
{
    return processOsc(message, flag, deferToAudio);
}

bool AudioProcessorWithOscInAudioInterrupt::ProcessOsc(OscBundle const& bundle, MessageFlag const& flag,
                                                       bool deferToAudio)
{
    return processOsc(bundle, flag, deferToAudio);
}

template <typename MessageOrBundle>
bool AudioProcessorWithOscInAudioInterrupt::processOsc(MessageOrBundle const& item, MessageFlag const& flag,
                                                       bool deferToAudio)
{
    if (deferToAudio) {
        AddToQueue(item);
        return true;
    }
    // What a block did not take before DSP stopped came first: it runs first.
    runQueuedMessages(true);
    return ProcessMessageOrBundle(item, flag);
}

// Audio thread: a producer holding the queue's lock makes the queue wait one block.
void AudioProcessorWithOscInAudioInterrupt::enterAudioCallback()
{
    runQueuedMessages(false);
}

void AudioProcessorWithOscInAudioInterrupt::runQueuedMessages(bool waitForLock)
{
    try {
        ProcessMessageOrBundleInQueue(MessageFlag::normal, waitForLock);
    } catch (std::exception const& failure) {
        SendError(String(failure.what()));
    } catch (...) {
        SendError(String("unknown error occurred"));
    }
}

bool AudioProcessorWithOscInAudioInterrupt::processBundle(OscBundle const& bundle, MessageFlag const& flag)
{
    if (flag != MessageFlag::restoringState)
        return OscInterface::processBundle(bundle, flag);
    // Counted so that nested bundles belong to the restore that holds them.
    struct RestoreScope {
        explicit RestoreScope(AudioProcessorWithOscInAudioInterrupt& p) : processor(p)
        {
            if (processor.restoreDepth++ == 0)
                processor.autoMuteSwitchRestored = false;
        }
        ~RestoreScope() { --processor.restoreDepth; }
        AudioProcessorWithOscInAudioInterrupt& processor;
    } const scope(*this);
    return OscInterface::processBundle(bundle, flag);
}

bool AudioProcessorWithOscInAudioInterrupt::processCommonAndDspMessage(OscMessage const& message,
                                                                       MessageFlag const& flag)
{
    if (ProcessCommonMessage(message, flag))
        return true;
    return ProcessDspMessage(message, flag);
}

bool AudioProcessorWithOscInAudioInterrupt::ProcessDspMessage(OscMessage const& message, MessageFlag const& flag)
{
    OscAddressPattern const& pattern = message.GetAddressPattern();
    bool const restoring = flag == MessageFlag::restoringState;
    bool handled = false;

    if (pattern.StartsWith(CommonPatterns::verbose()) && message.PatternMatches("/verbose")) {
        if (hasName(message)) {
            SetVerbosity(kvx::GetVerbosity(message[0].GetString()));
            handled = true;
        }
        if (hasTruthValue(message)) {
            SetVerbosity(message[0].GetAsTruthValue() ? Verbosity::normal : Verbosity::silent);
            handled = true;
        }
    }

    if (pattern.StartsWith(CommonPatterns::dsp())) {
        // The host's DSP set-up owns the sample rate and block size: a restored
        // state accepts its own values without applying them.
        if (message.PatternMatches("/dsp/samplerate") && hasNumber(message)) {
            if (!restoring)
                SetSamplerate(message[0].GetAsNumber(), false);
            handled = true;
        }
        if (message.PatternMatches("/dsp/buffersize") && hasCount(message)) {
            if (!restoring) {
                double const requested = std::clamp(message[0].GetAsNumber(), 1.0, double(maxBufferSize));
                SetMaxBlockSize(static_cast<unsigned int>(requested), false);
            }
            handled = true;
        }
        if (message.PatternMatches("/dsp/mute") && hasTruthValue(message)) {
            setMuted(message[0].GetAsTruthValue());
            notifyLatencyListeners();
            handled = true;
        }
        if (message.PatternMatches("/dsp/bypass") && hasTruthValue(message)) {
            setBypassed(message[0].GetAsTruthValue());
            notifyLatencyListeners();
            handled = true;
        }
        if ((message.PatternMatches("/dsp/automute") || message.PatternMatches("/dsp/automute/active")) &&
            hasTruthValue(message)) {
            EnableAutoMute(message[0].GetAsTruthValue());
            autoMuteSwitchRestored = restoring;
            handled = true;
        }
        if (message.PatternMatches("/dsp/automute/attack") && hasNumber(message)) {
            // In a restored state the switch stored beside the attack decides.
            bool const keepSwitch = restoring && autoMuteSwitchRestored;
            bool const wasEnabled = IsAutoMuteEnabled();
            SetAutoMuteThreshold(Seconds(message[0].GetAsNumber()));
            if (keepSwitch)
                EnableAutoMute(wasEnabled);
            handled = true;
        }
        if (message.PatternMatches("/dsp/clear") && message.GetNumArguments() == 0) {
            Clear();
            handled = true;
        }
        if (message.PatternMatches("/dsp/post") && message.GetNumArguments() == 0) {
            SendMessage(getDspStatus());
            handled = true;
        }
        // The processor's own report, part of its state: accepted as it is.
        if (hasCount(message) && message.PatternMatches("/dsp/latency"))
            return true;
    }

    if (!handled && message.PatternMatches("/samplerate") && hasNumber(message)) {
        if (!restoring)
            SetSamplerate(message[0].GetAsNumber(), false);
        handled = true;
    }
    return handled;
}

OscBundle AudioProcessorWithOscInAudioInterrupt::GetStateAsOscBundle() const
{
    OscBundle state = getStateAsOscBundle();
    if (supportsOscDspMessages())
        state.AddFlattening(GetDspStateAsOscBundle());
    return state;
}

OscBundle AudioProcessorWithOscInAudioInterrupt::GetDspStateAsOscBundle() const
{
    OscBundle state;
    state.AddMessage("/dsp/mute", IsMuted());
    state.AddMessage("/dsp/bypass", IsBypassed());
    state.AddMessage("/dsp/samplerate", GetSamplerate());
    state.AddMessage("/dsp/buffersize", GetMaxBlockSize());
    state.AddMessage("/dsp/automute", IsAutoMuteEnabled());
    state.AddMessage("/dsp/automute/attack", GetAutoMuteThreshold().count());
    state.AddMessage("/dsp/latency", GetLatencyInSamples());
    state.AddMessage("/verbose", GetVerbosityName(GetVerbosity()));
    return state;
}

OscDocumentation AudioProcessorWithOscInAudioInterrupt::GetOscDocumentation(bool withGenericMessages) const
{
    OscDocumentation documentation;
    documentation.Add(getOscDocumentation());
    if (withGenericMessages && supportsOscDspMessages()) {
        for (auto const& entry : dspDocumentation)
            documentation.Add(OscAddressPattern(entry.pattern), String(entry.types), String(entry.description),
                              String(entry.digest));
        documentation.Add(OscAddressPattern("/verbose"), 's', String(verboseDescription), String("set verbosity"),
                          String(verbosityNames));
    }
    documentation.Add(OscInterface::GetOscDocumentation(withGenericMessages));
    return documentation;
}

StringArray AudioProcessorWithOscInAudioInterrupt::getDspStatus() const
{
    InletsActivityAnalyzer const& activity = GetInletsActivity();
    StringArray lines;
    lines.PushBack("samplerate : " + StringFormatting::FrequencyToString(GetSamplerate(), true));
    lines.PushBack("buffersize : " + String(GetMaxBlockSize()));
    lines.PushBack("number of inlets : " + String(GetNumInputs()));
    lines.PushBack("number of outlets : " + String(GetNumOutputs()));
    lines.PushBack("number of connected inlets : " + String(activity.GetNumConnectedInlets()));
    lines.PushBack("number of connected outlets : " + String(activity.GetNumConnectedOutlets()));
    lines.PushBack("number of active inlets : " + String(activity.GetNumActiveInlets()));
    unsigned int const latency = GetLatencyInSamples();
    if (latency == 0) {
        lines.PushBack(String("latency : 0"));
    } else {
        double const milliseconds = latency * 1000.0 / GetSamplerate();
        lines.PushBack("latency : " + StringFormatting::msecToString(milliseconds, 0, true) + " = " +
                       StringFormatting::IntToNumSamples(latency));
    }
    return lines;
}

OscDocumentation AudioProcessorWithOscInAudioInterrupt::getOscDocumentation() const
{
    return OscDocumentation();
}

OscBundle AudioProcessorWithOscInAudioInterrupt::getStateAsOscBundle() const
{
    return OscBundle();
}

bool AudioProcessorWithOscInAudioInterrupt::supportsOscDspMessages() const
{
    return true;
}

} // namespace kvx
