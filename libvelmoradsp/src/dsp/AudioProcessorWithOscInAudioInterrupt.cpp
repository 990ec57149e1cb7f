/*
 * Routes OSC messages and bundles for the processor. Each one either joins the interface's queue,
 * which the audio thread drains at the start of every block, or runs at once on the calling thread
 * after that queue is drained. The constructor registers the static route table for the shared
 * "/dsp/..." and "/verbose" messages as a route level. State export appends the DSP messages after
 * the subclass's own state. Exceptions from queued or held messages become error messages, and a
 * depth counter marks restored states so that a restored auto-mute switch survives the attack that
 * follows it.
 */
#include "dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include "common/KvxFlags.h"
#include "common/StringFormatting.h"

#include <algorithm>
#include <exception>

namespace kvx {

namespace {

// Upper bound for a requested "/dsp/buffersize".
constexpr unsigned long maxBufferSize = 81920;

// Texts of the processor's rows.
constexpr char const* verboseDescription =
    "set verbosity i.e. change the way information is posted to the Max console";
constexpr char const* verbosityNames = "silent, minimal, normal, detailed";

} // namespace

AudioProcessorWithOscInAudioInterrupt::AudioProcessorWithOscInAudioInterrupt(unsigned int numInputs,
                                                                             unsigned int numOutputs)
    : AudioProcessorWithAutoMute(numInputs, numOutputs), dspLevel(*this, dspRoutes())
{
    // Registered in the constructor, so any level a subclass adds afterwards comes after dspLevel,
    // which is the order GetOscDocumentation uses to pick out the subclass levels.
    addRouteLevel(dspLevel);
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
        // AddToQueue receives no flag, so a deferred item later runs with the normal flag, never
        // as a restore. Its handler's result is not returned; true is.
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
    // Queued items run inside the catch wrapper, so no exception from their handlers reaches the
    // caller.
    reportingEscapes([this, waitForLock] { ProcessMessageOrBundleInQueue(MessageFlag::normal, waitForLock); });
}

void AudioProcessorWithOscInAudioInterrupt::RunHeldMessage()
{
    reportingEscapes([this] { runHeldMessage(); });
}

template <typename Run>
void AudioProcessorWithOscInAudioInterrupt::reportingEscapes(Run const& run)
{
    try {
        // A std::exception is reported with its what() text and anything else with a fixed text;
        // in both cases the exception stops here.
        run();
    } catch (std::exception const& failure) {
        SendError(String(failure.what()));
    } catch (...) {
        SendError(String("unknown error occurred"));
    }
}

bool AudioProcessorWithOscInAudioInterrupt::processBundle(OscBundle const& bundle, MessageFlag const& flag)
{
    // Bundles that are not restores skip the depth counting entirely.
    if (flag != MessageFlag::restoringState)
        return OscInterface::processBundle(bundle, flag);
    // Counted so that nested bundles belong to the restore that holds them.
    struct RestoreScope {
        explicit RestoreScope(AudioProcessorWithOscInAudioInterrupt& p) : processor(p)
        {
            // Only the outermost restore clears the record, so a nested bundle does not erase a
            // switch its enclosing state already restored.
            if (processor.restoreDepth++ == 0)
                processor.autoMuteSwitchRestored = false;
        }
        // The destructor also runs when processBundle throws, which keeps restoreDepth balanced.
        ~RestoreScope() { --processor.restoreDepth; }
        AudioProcessorWithOscInAudioInterrupt& processor;
    } const scope(*this);
    return OscInterface::processBundle(bundle, flag);
}

std::span<OscRoute<AudioProcessorWithOscInAudioInterrupt> const> AudioProcessorWithOscInAudioInterrupt::dspRoutes()
{
    using Owner = AudioProcessorWithOscInAudioInterrupt;
    using Message = OscMessage const&;
    using Flag = MessageFlag const&;
    // Static storage keeps the array alive for as long as the span that dspLevel receives.
    static constexpr OscRoute<Owner> routes[] = {
        {{"/dsp/mute"}, "b",
         [](Owner& o, Message m, Flag) {
             o.setMuted(m[0].GetAsTruthValue());
             o.notifyLatencyListeners();
             return true;
         },
         "mute the DSP rendering. CPU resources are not used when the DSP is muted. Note that this is applied "
         "whitout ramping/crossfade, so this might generate clicks",
         "mute DSP"},
        {{"/dsp/bypass"}, "b",
         [](Owner& o, Message m, Flag) {
             o.setBypassed(m[0].GetAsTruthValue());
             o.notifyLatencyListeners();
             return true;
         },
         "bypass the DSP rendering. CPU resources are not used when the DSP is bypassed. Note that this is applied "
         "whitout ramping/crossfade, so this might generate clicks",
         "bypass DSP"},
        {{"/dsp/automute", "/dsp/automute/active"}, "b",
         [](Owner& o, Message m, Flag f) {
             o.EnableAutoMute(m[0].GetAsTruthValue());
             // Records whether the switch came from a restored state; a live switch message clears
             // the record.
             o.autoMuteSwitchRestored = f == MessageFlag::restoringState;
             return true;
         },
         "enable/disable the auto-mute (i.e. disable audio computation when incoming signals are 0)",
         "enable auto-mute"},
        {{"/dsp/automute/attack"}, "n",
         [](Owner& o, Message m, Flag f) {
             // In a restored state the switch stored beside the attack decides.
             bool const keepSwitch = f == MessageFlag::restoringState && o.autoMuteSwitchRestored;
             // Example: a restored state holds automute 0, then attack 20. The switch turns
             // auto-mute off and records the restore, SetAutoMuteThreshold(20 s) turns it on, and
             // keepSwitch turns it off again. Outside a restore, a positive attack simply enables
             // auto-mute.
             bool const wasEnabled = o.IsAutoMuteEnabled();
             o.SetAutoMuteThreshold(Seconds(m[0].GetAsNumber()));
             if (keepSwitch)
                 o.EnableAutoMute(wasEnabled);
             return true;
         },
         "set the duration (in seconds) before auto-muting", "auto-mute attack time"},
        {.addresses = {"/dsp/post"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             // The status is sent as a list of text lines.
             o.SendMessage(o.getDspStatus());
             return true;
         },
         .description = "post various information to the Max console (audio should be turned on)",
         .digest = "post information",
         .mainThread = true},
        {{"/dsp/clear"}, "",
         [](Owner& o, Message, Flag) {
             o.Clear();
             return true;
         },
         "clear the internal state of the audio processor. In general, you don't have to send this message "
         "directly. This is done automatically whenever the Max audio settings change. Yet, you might want to use "
         "this message to clear the object's sample-memory in case of a blow-up",
         "clear the internal state"},
        {{"/dump/dsp/latency"}, "", nullptr, "send the processor latency (in samples) through the dump outlet",
         "dump latency"},
        {{"/verbose"}, "s",
         [](Owner& o, Message m, Flag) {
             Verbosity level = Verbosity::normal;
             // An unknown name is refused with a reason only when the interface reports in place;
             // otherwise the level comes from GetVerbosity applied to the same string.
             if (o.reportsInPlace() && !FindVerbosity(m[0].GetString(), level)) {
                 FixedText reason;
                 WriteVerbosityRefusal(reason, m[0].GetString());
                 o.reportFailureInPlace(m, reason.View());
                 return true;
             }
             o.SetVerbosity(kvx::GetVerbosity(m[0].GetString()));
             return true;
         },
         verboseDescription, "set verbosity", nullptr, verbosityNames},
        {.addresses = {"/verbose"},
         .types = "b",
         .handle = [](Owner& o, Message m, Flag) {
             // True selects normal verbosity and false selects silent.
             o.SetVerbosity(m[0].GetAsTruthValue() ? Verbosity::normal : Verbosity::silent);
             return true;
         },
         .hidden = "a truth value for the shown names"},
        // The host's DSP set-up owns the sample rate and block size: a
        // restored state accepts its own values without applying them.
        {.addresses = {"/dsp/samplerate", "/samplerate"},
         .types = "n",
         .handle = [](Owner& o, Message m, Flag f) {
             // A restored value is accepted and still returns true, so restoring a state does not
             // fail on it.
             if (f != MessageFlag::restoringState)
                 o.SetSamplerate(m[0].GetAsNumber(), false);
             return true;
         },
         .hidden = "state handed back"},
        {.addresses = {"/dsp/buffersize"},
         .types = "u",
         .handle = [](Owner& o, Message m, Flag f) {
             if (f != MessageFlag::restoringState) {
                 // Example: 100000 becomes 81920 and 0 becomes 1; the cast then truncates, so
                 // 512.7 becomes 512.
                 double const requested = std::clamp(m[0].GetAsNumber(), 1.0, double(maxBufferSize));
                 o.SetMaxBlockSize(static_cast<unsigned int>(requested), false);
             }
             return true;
         },
         .hidden = "state handed back"},
        // The processor's own report, part of its state: accepted as it is.
        {.addresses = {"/dsp/latency"},
         .types = "u",
         .handle = [](Owner&, Message, Flag) { return true; },
         .hidden = "state handed back"},
    };
    return routes;
}

OscBundle AudioProcessorWithOscInAudioInterrupt::GetStateAsOscBundle() const
{
    // The subclass's messages come first, and the DSP messages are flattened in after them.
    OscBundle state = getStateAsOscBundle();
    if (supportsOscDspMessages())
        state.AddFlattening(GetDspStateAsOscBundle());
    return state;
}

OscBundle AudioProcessorWithOscInAudioInterrupt::GetDspStateAsOscBundle() const
{
    OscBundle state;
    // "/dsp/automute" is written before "/dsp/automute/attack" because the attack handler relies
    // on the switch already being restored when it runs.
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

// The levels above the processor's own first, in their order.
OscDocumentation AudioProcessorWithOscInAudioInterrupt::GetOscDocumentation(bool withGenericMessages) const
{
    OscDocumentation documentation;
    bool above = false;
    // Example: with levels [A, dspLevel, B, C], this loop documents only B and C. A is skipped,
    // and dspLevel appears only with the generic messages.
    for (OscRouteLevel const* level : GetRouteLevels()) {
        if (above)
            level->Document(documentation);
        above = above || level == &dspLevel;
    }
    if (withGenericMessages && supportsOscDspMessages())
        dspLevel.Document(documentation);
    // The interface's common messages come last.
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
    // Zero is printed as it is; otherwise, e.g., 441 samples at 44100 Hz prints 10 ms followed by
    // the sample count.
    if (latency == 0) {
        lines.PushBack(String("latency : 0"));
    } else {
        double const milliseconds = latency * 1000.0 / GetSamplerate();
        lines.PushBack("latency : " + StringFormatting::msecToString(milliseconds, 0, true) + " = " +
                       StringFormatting::IntToNumSamples(latency));
    }
    return lines;
}

OscBundle AudioProcessorWithOscInAudioInterrupt::getStateAsOscBundle() const
{
    // The default has no subclass state; an override supplies it.
    return OscBundle();
}

bool AudioProcessorWithOscInAudioInterrupt::supportsOscDspMessages() const
{
    // An override returning false leaves the DSP messages out of the exported state and the
    // documentation, though the routes stay registered.
    return true;
}

} // namespace kvx
