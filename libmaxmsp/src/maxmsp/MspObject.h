#pragma once

#include "gui/MaxMspOscHelpAndStatus.h"
#include "maxmsp/CommonSymbols.h"
#include "maxmsp/HeldMessageRunner.h"
#include "maxmsp/Console.h"
#include "maxmsp/MaxMspConsole.h"
#include "maxmsp/MaxMspFilePathSearcher.h"
#include "maxmsp/MaxWrapperClassMsp.h"
#include "maxmsp/MaxWrapperDict.h"
#include "maxmsp/MaxWrapperOsc.h"
#include "maxmsp/MaxWrapperTypes.h"
#include "maxmsp/MspLatencyListener.h"
#include "maxmsp/ReportQueue.h"
#include "maxmsp/WindowMessagePump.h"

#include "common/Exception.h"
#include "common/Exceptions.h"
#include "common/StringArray.h"
#include "common/StringFormatting.h"
#include "osc/ApiInfos.h"
#include "osc/CommonPatterns.h"
#include "osc/MessageFlag.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>

namespace maxmsp {

// The most signal inlets or outlets an object may have under this host.
unsigned int GetChannelLimit() noexcept;
// Throws "too many input channels : " or "too many output channels : " and
// the count when a processor of these counts would not fit the host.
void CheckChannelLimits(unsigned int numInputs, unsigned int numOutputs);

// The leading part of the instance record of a signal object built around an
// OSC-driven processor. The host allocates the record zero-filled and frees
// it; everything the record points to is created and deleted here. Fields
// after `filePathSearcher` are the binding's own.
template <typename Processor>
struct MspObject {
    t_pxobject header;
    Processor* processor;
    t_symbol* initwith;
    long mc;
    uint32_t numSignalInlets;
    uint32_t numSignalOutlets;
    wimo::MaxMspOscHelpAndStatus* helpAndStatus;
    WindowMessagePump* windowPump;
    MaxMspConsole<MspObject, Processor>* console;
    MspLatencyListener<MspObject, Processor>* latencyListener;
    MaxMspFilePathSearcher* filePathSearcher;
    // Every report of the object, whatever thread made it, leaves through here.
    ReportQueue* reports;
    // Keeps the library's shared tables for as long as the object lives.
    kvx::ApiInfos::User* libraryUser;
    bool countedAsInstance;
    // Runs on the main thread what the audio thread's queue is held for.
    HeldMessageRunner<Processor>* heldMessages;

    // Live instances holding the windows' message loop; main thread only.
    static inline int numInstances = 0;

    t_object* GetObject() noexcept { return &header.z_ob; }

    // The binding's own parts that must exist before anything can report:
    // the report queue and the library's user. First thing after allocation.
    void Prepare()
    {
        libraryUser = new kvx::ApiInfos::User();
        reports = new ReportQueue(GetObject());
    }

    // Per-instance set-up once the processor exists.
    void Initialize()
    {
        CheckChannelLimits(processor->GetNumInputs(), processor->GetNumOutputs());
        if (IsRunningInAbletonLive())
            (void)processor->GetStateAsOscBundle();
        InitializeMessageManager(numInstances);
        countedAsInstance = true;

        auto newConsole = std::make_unique<MaxMspConsole<MspObject, Processor>>(this, processor);
        processor->AddHostListener(newConsole.get());
        console = newConsole.release();

        auto newLatencyListener = std::make_unique<MspLatencyListener<MspObject, Processor>>(this, processor);
        processor->AddLatencyListener(newLatencyListener.get());
        latencyListener = newLatencyListener.release();

        filePathSearcher = new MaxMspFilePathSearcher();
        processor->SetFilePathSearcher(filePathSearcher);

        heldMessages = new HeldMessageRunner<Processor>(*processor);
    }

    // The processor's first configuration, with the host's current settings.
    void PreConfigureAudioRenderer()
    {
        double const sampleRate = sys_getsr();
        int const blockSize = sys_getblksize();
        configureReportingFailure(sampleRate, blockSize > 0 ? static_cast<unsigned int>(blockSize) : 0u);
        latencyListener->LatencyChanged(*processor);
    }

    // Takes apart whatever exists, also for a construction that failed half
    // way. Reports stop first; the processor goes before the listeners it
    // calls, so that its threads, stopped by its destructor, never meet a
    // listener that is already gone.
    void Free()
    {
        if (reports != nullptr)
            reports->Close();
        z_dsp_free(&header);
        delete heldMessages;
        heldMessages = nullptr;
        delete windowPump;
        windowPump = nullptr;
        delete helpAndStatus;
        helpAndStatus = nullptr;
        delete processor;
        processor = nullptr;
        filePathSearcher = nullptr; // the processor owned it
        if (console != nullptr)
            console->Detach();
        delete console;
        console = nullptr;
        if (latencyListener != nullptr)
            latencyListener->Detach();
        delete latencyListener;
        latencyListener = nullptr;
        if (countedAsInstance)
            StopMessageManager(numInstances);
        countedAsInstance = false;
        delete reports;
        reports = nullptr;
        delete libraryUser;
        libraryUser = nullptr;
    }

    // Inside a catch block: the exception, posted in its place among the object's reports.
    void PostThrownException()
    {
        kvx::String const text = ThrownExceptionText();
        if (reports != nullptr)
            reports->Post(kvx::HostNotifier::Notification::error, text);
        else
            Console::postError(GetObject(), text);
    }

    // A message from a patch cord (or "initwith"): converted on the calling thread, then routed.
    void ProcessOscMessageOrBundleInQueueMSP(t_symbol* s, long ac, t_atom* av)
    {
        try {
            ProcessOscMessageOrBundleInQueueMSP(Atoms2OscMessage(GetObject(), s, ac, av));
        } catch (...) {
            PostThrownException();
        }
    }

    // Window messages go to the windows; everything else runs at once while
    // DSP is off, and at the start of the next audio block while it runs.
    void ProcessOscMessageOrBundleInQueueMSP(kvx::OscMessage const& message)
    {
        try {
            if (ProcessHelpAndStatus(message))
                return;
            processor->ProcessOsc(message, kvx::MessageFlag::normal, shouldDeferToAudio());
        } catch (kvx::exceptions::ExceptionalWarning const& e) {
            handleException(e, message, kvx::HostNotifier::Notification::warning);
        } catch (std::exception const& e) {
            handleException(e, message, kvx::HostNotifier::Notification::error);
        } catch (...) {
            // Not a standard exception: nothing to tell, and the next message goes on.
        }
    }

    // Each message of the packet, nested ones included, acts as the same
    // message sent alone: it takes the object's own method for it, window
    // messages reach the windows, and no message counts as a restored state.
    void ProcessOscFullPacketInQueueMSP(t_symbol*, long ac, t_atom* av)
    {
        try {
            SendAsFromPatchCords(this, FullPacketToBundle(av, ac).Flattened());
        } catch (...) {
            PostThrownException();
        }
    }

    // False when the message is for the object (no window message, or a
    // snapshot message of the object's own); throws when the windows refuse it.
    bool ProcessHelpAndStatus(kvx::OscMessage const& message)
    {
        kvx::OscAddressPattern const& pattern = message.GetAddressPattern();
        if (!pattern.StartsWith(kvx::CommonPatterns::status()) && !pattern.StartsWith(kvx::CommonPatterns::help())
            && !pattern.StartsWith(kvx::CommonPatterns::snapshot()))
            return false;
        // The snapshot messages of the OSC interface share the window's word:
        // what the window would decline goes on to the object, without
        // opening windows for it.
        if (pattern.StartsWith(kvx::CommonPatterns::snapshot()) && !wimo::MaxMspOscHelpAndStatus::WouldHandle(message))
            return false;
        createMaxMspOscHelpAndStatus();
        if (helpAndStatus != nullptr && helpAndStatus->ProcessMessage(message, kvx::MessageFlag::normal))
            return true;
        KVX_THROW("error occurred when processing " + message.ToString().Quoted('"'));
    }

    // One failed message, reported through the processor's notifier.
    void handleException(std::exception const& e, kvx::OscMessage const& message, kvx::HostNotifier::Notification kind)
    {
        kvx::String const reason(e.what());
        kvx::String text = "when processing " + message.ToString().Quoted('"');
        if (reason.IsNotEmpty())
            text.Append(". Reason: " + reason);
        processor->Send(kind, text);
    }

    void createMaxMspOscHelpAndStatus()
    {
        if (helpAndStatus != nullptr)
            return;
        helpAndStatus = new (std::nothrow) wimo::MaxMspOscHelpAndStatus(*processor);
        if (helpAndStatus == nullptr)
            KVX_THROW("Couldn't create object");
        kvx::String const name(object_classname(GetObject())->s_name);
        helpAndStatus->SetTitles("help window [ " + name + " ]", "status window [ " + name + " ]",
                                 "snapshot window [ " + name + " ]");
        windowPump = new WindowMessagePump();
    }

    // The host's DSP set-up: channel checks, configuration, connections, the
    // perform routine and the latency report.
    void MspObjectConfigure(t_perfroutine64 perform, t_object* dsp64, short* count, double sampleRate, long maxVectorSize,
                            long)
    {
        warnAboutInputChannels(dsp64);
        configureReportingFailure(sampleRate, maxVectorSize > 0 ? static_cast<unsigned int>(maxVectorSize) : 0u);
        processor->SetRenderingOffline(HostRendersOffline());
        processor->SetInletsAndOutletsStatus(count, mc != 0);
        object_method(dsp64, CommonSymbols::sym_dsp_add64, GetObject(), reinterpret_cast<void*>(perform), nullptr, nullptr);
        latencyListener->LatencyChanged(*processor);
    }

private:
    bool shouldDeferToAudio() const { return IsRunningInAbletonLive() || sys_getdspstate() != 0; }

    long channelsArriving(t_object* dsp64, long inlet)
    {
        return static_cast<long>(reinterpret_cast<t_ptr_int>(
            object_method(dsp64, gensym("getnuminputchannels"), GetObject(), reinterpret_cast<void*>(static_cast<t_ptr_int>(inlet)))));
    }

    void warnAboutInputChannels(t_object* dsp64)
    {
        if (mc != 0) {
            if (numSignalInlets != 1)
                return;
            long const expected = static_cast<long>(processor->GetNumInputs());
            long const received = channelsArriving(dsp64, 0);
            long const extra = received - expected;
            if (extra <= 0)
                return;
            kvx::String text = "inlet #1 expects " + kvx::StringFormatting::IntToNumSignals(static_cast<int>(expected))
                               + ", but receives " + kvx::String(received);
            if (extra >= 2)
                text.Append(". The " + kvx::String(extra) + " extra channels are discarded.");
            else
                text.Append(kvx::String(". The extra channel is discarded."));
            Console::postWarning(GetObject(), text);
            return;
        }
        for (uint32_t i = 0; i < numSignalInlets; ++i)
            if (channelsArriving(dsp64, static_cast<long>(i)) > 1)
                Console::postWarning(GetObject(), "inlet #" + kvx::String(i + 1)
                                                      + " expects mono signal. Ony the first channel will be processed."
                                                      + " (maybe you need to enable the \"@mc 1\" attribute ?)");
    }

    void configureReportingFailure(double sampleRate, unsigned int blockSize)
    {
        try {
            processor->Configure(sampleRate, blockSize, true);
        } catch (kvx::Exception const& e) {
            object_bug(GetObject(), "exception : %s", e.what());
        } catch (std::bad_alloc const& e) {
            object_bug(GetObject(), "out of memory : %s", e.what());
        } catch (...) {
            object_bug(GetObject(), "unknown exception");
        }
    }
};

// Signal inlets and outlets for a processor's counts: one per channel, or one
// multichannel inlet and outlet for all of them.
template <typename Processor>
void CreateDspInletsAndOutlets(MspObject<Processor>* x, int numInputs, int numOutputs, bool multichannel)
{
    unsigned int const inputs = numInputs > 0 ? static_cast<unsigned int>(numInputs) : 0u;
    unsigned int const outputs = numOutputs >= 1 ? static_cast<unsigned int>(numOutputs) : 0u;
    if (multichannel) {
        x->numSignalInlets = inputs > 0 ? 1 : 0;
        x->numSignalOutlets = outputs > 0 ? 1 : 0;
        z_dsp_setup(&x->header, x->numSignalInlets);
        if (outputs > 0)
            outlet_new(x, "multichannelsignal");
        x->header.z_misc |= noInPlaceFlag | multichannelInletsFlag;
        return;
    }
    x->numSignalInlets = inputs;
    x->numSignalOutlets = outputs;
    z_dsp_setup(&x->header, inputs);
    for (unsigned int i = 0; i < outputs; ++i)
        outlet_new(x, "signal");
    x->header.z_misc |= noInPlaceFlag;
}

// Each message of the bundle sent to the object as if it came from a patch
// cord: by the host, to the method for its selector.
template <typename Processor>
void SendAsFromPatchCords(MspObject<Processor>* x, kvx::OscBundle const& bundle)
{
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        kvx::OscMessage const* message = bundle[i].GetMessage();
        if (message == nullptr)
            continue;
        t_symbol* selector = gensym(message->GetAddressPattern().GetText().GetCString());
        kvx::Vector<Atom> atoms = ConvertArgumentsToAtoms(*message);
        object_method_typed(x->GetObject(), selector, static_cast<long>(atoms.Size()), atoms.IsEmpty() ? nullptr : HostAtoms(atoms),
                            nullptr);
    }
}

// Runs the "initwith" text: its messages, separated by commas, each sent to
// the object as if it came from a patch cord. Never throws.
template <typename Processor>
void process_initwith_bundle(MspObject<Processor>* x)
{
    try {
        kvx::String const text(x->initwith != nullptr ? x->initwith->s_name : "");
        if (text.IsEmpty())
            return;
        SendAsFromPatchCords(x, kvx::OscBundle::CreateFromText(kvx::StringArray::SplitString(text, ',', false)));
    } catch (...) {
        x->PostThrownException();
    }
}

// Throws "Couldn't create object" when the processor could not be made.
template <typename Processor>
void EnsureNonNullptr(MspObject<Processor>* x)
{
    if (x->processor == nullptr)
        KVX_THROW("Couldn't create object");
}

} // namespace maxmsp
