/*
 * Registers and runs a Max/MSP external that plays sound files through kvx::AudioFilePlayer.
 * Construction first reads only the channels and buffersize attributes, because both size the
 * player. It then builds the player, parses all attributes and creates the outlets, plain or
 * multichannel depending on mc. Open, start and stop are handed to the main thread and run on the
 * processor at once as OSC messages. The player's events come back through DizavuListener into the
 * object's report queue. kelt_dizavu_register must run before any object is made, since
 * kelt_dizavu_new allocates from the class it stores.
 */
#include "Dizavu.h"

#include "maxmsp/CommonSymbols.h"
#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperFiles.h"
#include "maxmsp/MaxWrapperHandlers.h"

#include "common/Exception.h"
#include "osc/OscAddressPattern.h"

#include <algorithm>
#include <cstddef>

namespace {

// Set only at the end of kelt_dizavu_register; nullptr until then.
t_class* kelt_dizavu_class = nullptr;

using Notification = kvx::HostNotifier::Notification;

t_object* objectOf(kelt_dizavu_t* x) noexcept
{
    return x->base.GetObject();
}

// The object's own messages run on the main thread, at once, whatever the DSP
// state: they never wait for the audio thread's queue.
void executeNow(kelt_dizavu_t* x, kvx::OscMessage const& message)
{
    x->base.processor->ProcessOsc(message, kvx::MessageFlag::normal, false);
}

// Inside a catch block: a library exception with its own text, anything else
// as the binding reports it.
void postFailure(kelt_dizavu_t* x)
{
    try {
        // Rethrowing the exception in flight lets one function sort it by type; outside a catch
        // block this throw would call std::terminate.
        throw;
    } catch (kvx::Exception const& e) {
        x->base.reports->Post(Notification::error, e.what());
    } catch (...) {
        x->base.PostThrownException();
    }
}

void deferStartOrStop(kelt_dizavu_t* x, t_atom_long value)
{
    t_atom atom{};
    atom_setlong(&atom, value);
    // Queues kelt_dizavu_int_deferred with the value as a single long atom; start and stop arrive
    // there as 1 and 0, like any int.
    defer_medium(x, reinterpret_cast<method>(&kelt_dizavu_int_deferred), nullptr, 1, &atom);
}

// Both attributes size the player, so they are fixed once it exists.
t_max_err setFixedAttribute(kelt_dizavu_t* x, t_atom_long& field, char const* name, long ac, t_atom* av)
{
    // A setter call without atoms leaves the field as it is and reports no error.
    if (ac < 1 || av == nullptr)
        return MAX_ERR_NONE;
    t_atom_long const value = atom_getlong(av);
    // During construction the processor is still null, so the value is stored. Afterwards a
    // different value is refused with a console error and the same value passes silently. Either
    // way the host is told MAX_ERR_NONE.
    if (x->base.processor == nullptr)
        field = value;
    else if (value != field)
        maxmsp::Console::postError(objectOf(x), kvx::String("the @") + name + " attribute cannot be dynamically changed");
    return MAX_ERR_NONE;
}

void addAttribute(t_class* c, char const* name, long offset, bool isSymbol, bool userReadOnly, method setter)
{
    if (isSymbol)
        maxmsp::ClassAttrSymOffset(c, name, offset, userReadOnly);
    else
        maxmsp::ClassAttrLongOffset(c, name, offset, userReadOnly);
    maxmsp::ClassAttrAccessors(c, name, nullptr, setter);
}

void createMultichannelOutlets(kelt_dizavu_t* x)
{
    auto& base = x->base;
    z_dsp_setup(&base.header, static_cast<long>(base.processor->GetNumInputs()));
    outlet_new(x, "signal");
    outlet_new(x, "multichannelsignal");
    // The binding's no-in-place and multichannel-inlet flags are OR-ed into z_misc, keeping
    // whatever z_dsp_setup left there.
    base.header.z_misc |= maxmsp::noInPlaceFlag | maxmsp::multichannelInletsFlag;
}

void construct(kelt_dizavu_t* x, long ac, t_atom* av)
{
    auto& base = x->base;
    t_object* const object = objectOf(x);
    base.Prepare();
    // Only the two sizing attributes are parsed here; setFixedAttribute stores them because no
    // processor exists yet.
    maxmsp::dictionary_process_partial(object, ac, av, kvx::StringArray::FromCArray({"channels", "buffersize"}));

    // The limits are known before the player, its ring and its thread are
    // made: a box that cannot be built costs nothing.
    auto const channels = static_cast<unsigned int>(x->channels > 0 ? x->channels : 1);
    // A channels value of 0 or below is taken as 1, so this check gets at least 2 as its upper
    // figure.
    maxmsp::CheckChannelLimits(0, channels + 1);
    // A buffersize of 0 or below reaches the player as 0.
    base.processor = new kvx::AudioFilePlayer(channels, static_cast<unsigned long>(x->buffersize > 0 ? x->buffersize : 0));
    maxmsp::EnsureNonNullptr(&base);
    base.Initialize();
    // Runs after Initialize, so every setter now sees a live processor. channels or buffersize
    // given again with a new value are refused, not applied.
    maxmsp::DictionaryParseAll(object, ac, av, true);

    // The dump outlet is created before the signal outlets and kept in the object's obex under the
    // dumpout symbol.
    object_obex_store(x, maxmsp::CommonSymbols::sym_dumpout, static_cast<t_object*>(outlet_new(x, nullptr)));
    base.PreConfigureAudioRenderer();
    // With mc off, the binding makes one inlet and outlet per player input and output; otherwise
    // two outlets, whose channel counts kelt_dizavu_multichanneloutputs reports.
    if (base.mc == 0)
        maxmsp::CreateDspInletsAndOutlets(&base, static_cast<int>(base.processor->GetNumInputs()),
                                          static_cast<int>(base.processor->GetNumOutputs()), false);
    else
        createMultichannelOutlets(x);

    // Attached before the initwith bundle is processed, so any event that processing raises
    // already has a listener.
    x->listener = new DizavuListener(x);
    base.processor->AddListener(x->listener);
    maxmsp::process_initwith_bundle(&base);
}

} // namespace

DizavuListener::~DizavuListener()
{
    // kelt_dizavu_free deletes the listener before base.Free, so the processor it unhooks from
    // still exists then.
    if (owner->base.processor != nullptr)
        owner->base.processor->RemoveListener(this);
}

namespace {

// Made once on the main thread when the class is registered, so that the
// audio thread's reports never parse an address.
kvx::OscAddressPattern const& progressAddress()
{
    // A function-local static is built on its first call; kelt_dizavu_register makes that call, so
    // later calls only read it.
    static kvx::OscAddressPattern const address("/progress");
    return address;
}

kvx::OscAddressPattern const& bufferingAddress()
{
    static kvx::OscAddressPattern const address("/buffering");
    return address;
}

} // namespace

template <typename Report>
void DizavuListener::report(Report&& makeReport) noexcept
{
    // An exception escaping this noexcept function would call std::terminate on whichever thread
    // raised the event, so every exception is posted instead.
    try {
        makeReport(*owner->base.reports);
    } catch (kvx::Exception const& e) {
        owner->base.reports->Post(Notification::error, e.what());
    } catch (...) {
        owner->base.PostThrownException();
    }
}

void DizavuListener::EndOfAudioFile()
{
    // The end of the file reaches the dump outlet as a bang.
    report([](maxmsp::ReportQueue& reports) { reports.Bang(); });
}

void DizavuListener::Progress(double percent)
{
    // The percentage is narrowed to float and sent under /progress; buffering below goes under
    // /buffering.
    report([percent](maxmsp::ReportQueue& reports) { reports.SendNumber(progressAddress(), static_cast<float>(percent)); });
}

void DizavuListener::BufferingChanged(double percent)
{
    report([percent](maxmsp::ReportQueue& reports) { reports.SendNumber(bufferingAddress(), static_cast<float>(percent)); });
}

void DizavuListener::MessageForDump(kvx::OscBundle const& bundle)
{
    // The bundle is taken by reference; the lambda runs inside report, before this call returns,
    // so the reference is still valid.
    report([&bundle](maxmsp::ReportQueue& reports) { reports.Send(bundle); });
}

void DizavuListener::SharedForDump(std::shared_ptr<kvx::OscBundle const> const& bundle)
{
    // The shared pointer is passed on, not the bundle it holds.
    report([&bundle](maxmsp::ReportQueue& reports) { reports.SendShared(bundle); });
}

// The address is the player's own, made once: it outlives the report queue.
void DizavuListener::NumberForDump(kvx::OscAddressPattern const& address, float value)
{
    report([&address, value](maxmsp::ReportQueue& reports) { reports.SendNumber(address, value); });
}

void* kelt_dizavu_new(t_symbol*, long ac, t_atom* av)
{
    // A null result means allocation failed and the host gets no object.
    auto* x = static_cast<kelt_dizavu_t*>(maxmsp::ObjectAlloc(kelt_dizavu_class));
    if (x == nullptr)
        return nullptr;
    try {
        construct(x, ac, av);
        return x;
    } catch (...) {
        // Any exception from construct lands here; control then falls through to free the object
        // and return null.
        maxmsp::return_nullptr_if_exception(x);
    }
    // Whatever was made so far goes with the object: its free routine takes
    // apart a half-built record as well as a whole one.
    object_free(x);
    return nullptr;
}

void kelt_dizavu_free(kelt_dizavu_t* x)
{
    // Deleted before base.Free so the listener's destructor can still reach the processor.
    delete x->listener;
    x->listener = nullptr;
    x->base.Free();
}

long kelt_dizavu_multichanneloutputs(kelt_dizavu_t* x, long index)
{
    // Without mc each outlet carries one channel. With mc, a player of 5 outputs gives 4 for index
    // 0, 1 for index 1 and 0 for any other index.
    if (x->base.mc == 0)
        return 1;
    if (index == 0)
        return static_cast<long>(x->base.processor->GetNumOutputs()) - 1;
    return index == 1 ? 1 : 0;
}

void* kelt_dizavu_open(kelt_dizavu_t* x, t_symbol* s, long ac, t_atom* av)
{
    // defer_medium takes a short count, so more than 32767 atoms are cut to that many.
    defer_medium(x, reinterpret_cast<method>(&kelt_dizavu_open_deferred), s, static_cast<short>(std::min(ac, 32767L)), av);
    return nullptr;
}

void* kelt_dizavu_open_deferred(kelt_dizavu_t* x, t_symbol*, long ac, t_atom* av)
{
    try {
        kvx::OscMessage message(kvx::CommonPatterns::open());
        // Arguments are copied into the message as given. With none, GetAudioFileFrom supplies the
        // file, and an empty answer ends the call without sending anything.
        if (ac > 0 && av != nullptr) {
            maxmsp::AddAtoms(objectOf(x), message, maxmsp::AtomArrayRef(ac, av));
        } else {
            kvx::String const file = maxmsp::GetAudioFileFrom(objectOf(x), 0, nullptr);
            if (file.IsEmpty())
                return nullptr;
            message.Add(file);
        }
        executeNow(x, message);
    } catch (...) {
        // A failure from the arguments, the file lookup or the player is posted, never thrown back
        // into the host.
        postFailure(x);
    }
    return nullptr;
}

void* kelt_dizavu_int(kelt_dizavu_t* x, t_atom_long value)
{
    deferStartOrStop(x, value);
    return nullptr;
}

void* kelt_dizavu_start(kelt_dizavu_t* x)
{
    deferStartOrStop(x, 1);
    return nullptr;
}

void* kelt_dizavu_stop(kelt_dizavu_t* x)
{
    deferStartOrStop(x, 0);
    return nullptr;
}

void* kelt_dizavu_int_deferred(kelt_dizavu_t* x, t_symbol*, long ac, t_atom* av)
{
    try {
        // No argument counts as stop and any nonzero value as start: int 5 gives /start, int 0
        // gives /stop.
        bool const start = ac > 0 && av != nullptr && atom_getlong(av) != 0;
        executeNow(x, kvx::OscMessage(kvx::OscAddressPattern(start ? "/start" : "/stop")));
    } catch (...) {
        postFailure(x);
    }
    return nullptr;
}

void* kelt_dizavu_info(kelt_dizavu_t* x)
{
    try {
        kvx::StringArray lines;
        // The player's lines are gathered first, then posted one by one; empty lines are skipped.
        x->base.processor->PrintInfos(lines);
        for (kvx::String const& line : lines)
            if (line.IsNotEmpty())
                object_post(objectOf(x), "%s", line.GetCString());
    } catch (...) {
        // Unlike postFailure, every exception here goes to PostThrownException, library ones
        // included.
        x->base.PostThrownException();
    }
    return nullptr;
}

t_max_err kelt_dizavu_buffersize(kelt_dizavu_t* x, void*, long ac, t_atom* av)
{
    return setFixedAttribute(x, x->buffersize, "buffersize", ac, av);
}

t_max_err maxmsp::generic_channels_setter(kelt_dizavu_t* x, void*, long ac, t_atom* av)
{
    return setFixedAttribute(x, x->channels, "channels", ac, av);
}

std::span<maxmsp::MethodRow const> kelt_dizavu_methods()
{
    using maxmsp::AsMethod;
    using maxmsp::MethodRow;
    using Arguments = MethodRow::Arguments;
    // Order matters: the first ownMethodsBeforeTheGenericOnes rows are added before the generic
    // methods and the rest after them. That is how /info here takes the generic one's place.
    static MethodRow const rows[] = {
        {.name = "multichanneloutputs", .arguments = Arguments::none,
         .handler = AsMethod(&kelt_dizavu_multichanneloutputs)},
        // Every name the player opens by: a file is opened on the main
        // thread, never by the audio thread's queue.
        {.name = "/open", .arguments = Arguments::gimme, .handler = AsMethod(&kelt_dizavu_open), .documented = true},
        {.name = "/load", .arguments = Arguments::gimme, .handler = AsMethod(&kelt_dizavu_open), .documented = true},
        {.name = "/file", .arguments = Arguments::gimme, .handler = AsMethod(&kelt_dizavu_open), .documented = true},
        {.name = "/filename", .arguments = Arguments::gimme, .handler = AsMethod(&kelt_dizavu_open), .documented = true},
        {.name = "int", .arguments = Arguments::integer, .handler = AsMethod(&kelt_dizavu_int)},
        // Replaces the generic one.
        {.name = "/info", .arguments = Arguments::none, .handler = AsMethod(&kelt_dizavu_info), .documented = true},
        {.name = "/start", .arguments = Arguments::none, .handler = AsMethod(&kelt_dizavu_start), .documented = true},
        {.name = "/stop", .arguments = Arguments::none, .handler = AsMethod(&kelt_dizavu_stop), .documented = true},
    };
    // The array is static, so the returned span never outlives it.
    return rows;
}

void kelt_dizavu_register()
{
    using namespace maxmsp;
    InitializeEverything();
    progressAddress();
    bufferingAddress();
    // A_GIMME hands kelt_dizavu_new the raw argument atoms, which construct parses itself.
    t_class* c = class_new("kelt5.dizavu~", reinterpret_cast<method>(&kelt_dizavu_new), reinterpret_cast<method>(&kelt_dizavu_free),
                           sizeof(kelt_dizavu_t), nullptr, A_GIMME, 0);
    AddClassFlagNewDictionary(c);
    std::span<MethodRow const> const own = kelt_dizavu_methods();
    // With ownMethodsBeforeTheGenericOnes at 1, only multichanneloutputs comes before the generic
    // methods.
    AddMethods(c, own.first(ownMethodsBeforeTheGenericOnes));
    msp_add_all_generic_methods<kelt_dizavu_t>(c, true, false);
    AddMethods(c, own.subspan(ownMethodsBeforeTheGenericOnes));

    addAttribute(c, "channels", static_cast<long>(offsetof(kelt_dizavu_t, channels)), false, false,
                 reinterpret_cast<method>(&maxmsp::generic_channels_setter));
    // The host clips channels to 1 through 8192 with 1 as default; buffersize below gets 192000
    // through 2880000 with 480000 as default.
    ClassAttrClip(c, "channels", 1.0, 8192.0);
    ClassAttrDefault(c, "channels", "1");

    addAttribute(c, "buffersize", static_cast<long>(offsetof(kelt_dizavu_t, buffersize)), false, false,
                 reinterpret_cast<method>(&kelt_dizavu_buffersize));
    ClassAttrClip(c, "buffersize", 192000.0, 2880000.0);
    ClassAttrDefault(c, "buffersize", "480000");

    // The offset is the base member's offset plus initwith's offset inside MspObject; it is
    // user-read-only and has no custom setter.
    addAttribute(c, "initwith", static_cast<long>(offsetof(kelt_dizavu_t, base) + offsetof(MspObject<kvx::AudioFilePlayer>, initwith)),
                 true, true, nullptr);
    ClassAttrDefault(c, "initwith", "");

    // On older hosts no mc attribute is declared, so it cannot be set from the box.
    if (IsRunningInMax8OrHigher()) {
        addAttribute(c, "mc", static_cast<long>(offsetof(kelt_dizavu_t, base) + offsetof(MspObject<kvx::AudioFilePlayer>, mc)), false,
                     true, nullptr);
        ClassAttrClip(c, "mc", 0.0, 1.0);
        ClassAttrStyleOnOff(c, "mc");
        ClassAttrDefault(c, "mc", "0");
    }

    ClassRegister(c);
    // Stored last, so kelt_dizavu_new only ever allocates from a fully registered class.
    kelt_dizavu_class = c;
}
