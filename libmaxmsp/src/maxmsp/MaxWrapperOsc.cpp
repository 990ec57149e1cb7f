/*
 * Converts between the host's atoms and OSC. Incoming selectors and atoms are checked and built
 * into an OscMessage, FullPacket atoms are decoded into a bundle, and outgoing messages and
 * bundles become atoms or a FullPacket on an outlet. Address parsing and packet reading take the
 * process-wide critical section. toAtom holds the single mapping from OSC type tags to atoms that
 * both outgoing converters share. The dump helpers look up the object's "dumpout" outlet on every
 * call and post an error when it is missing.
 */
#include "maxmsp/MaxWrapperOsc.h"

#include "maxmsp/Console.h"

#include "common/Exception.h"
#include "concurrency/ScopedLock.h"
#include "osc/OscAddressPattern.h"
#include "osc/OscInputStream.h"
#include "osc/OscOutputStream.h"

#include <cstring>
#include <limits>

namespace maxmsp {

namespace {

// The host's outlet call counts atoms in 16 bits.
constexpr unsigned long maxOutletAtoms = std::numeric_limits<short>::max();

kvx::String quotedMessageText(char const* address, AtomArrayRef const& atoms)
{
    // Joins the address and the atoms' text with a space, in quotes, for errors and warnings.
    return (kvx::String(address) + " " + atoms.ToString()).Quoted('"');
}

// The atom form of an argument shared by every converter; false when there is none.
bool toAtom(kvx::OscArgument const& argument, t_atom& atom, bool slashedSymbols)
{
    // Integers and booleans become longs (T as 1, F as 0), and both float widths become floats.
    // For 's', the slashedSymbols path goes through Atom's string constructor and the other path
    // goes straight to gensym. Any other tag leaves the atom as the caller set it and returns
    // false.
    switch (argument.GetType()) {
    case 'i':
        atom_setlong(&atom, argument.GetInt32());
        return true;
    case 'h':
        atom_setlong(&atom, static_cast<t_atom_long>(argument.GetInt64()));
        return true;
    case 'f':
        atom_setfloat(&atom, argument.GetFloat32());
        return true;
    case 'd':
        atom_setfloat(&atom, argument.GetFloat64());
        return true;
    case 'T':
        atom_setlong(&atom, 1);
        return true;
    case 'F':
        atom_setlong(&atom, 0);
        return true;
    case 's':
        if (slashedSymbols)
            atom = Atom(argument.GetString()).Get();
        else
            atom_setsym(&atom, gensym(argument.GetString().GetCString()));
        return true;
    default:
        return false;
    }
}

// The atoms of the arguments that have an atom form, for an outlet.
kvx::Vector<Atom> convertArguments(kvx::OscMessage const& message, void (*reportSkipped)())
{
    // Skipped arguments leave no gap. Example: arguments tagged i, b, f give two atoms and one
    // call to reportSkipped.
    kvx::Vector<Atom> atoms;
    unsigned long const count = message.GetNumArguments();
    atoms.Reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        t_atom atom{};
        if (toAtom(message[i], atom, true))
            atoms.PushBack(Atom(atom));
        else
            reportSkipped();
    }
    return atoms;
}

} // namespace

kvx::CriticalSection& getGlobalCriticalSection()
{
    // A function-local static, so it exists before any caller uses it and is the same section for
    // the whole process.
    static kvx::CriticalSection section;
    return section;
}

kvx::String MaxErrToString(t_max_err const& code)
{
    switch (code) {
    case MAX_ERR_NONE:
        return "MAX_ERR_NONE";
    case MAX_ERR_GENERIC:
        return "MAX_ERR_GENERIC";
    case MAX_ERR_INVALID_PTR:
        return "MAX_ERR_INVALID_PTR";
    case MAX_ERR_DUPLICATE:
        return "MAX_ERR_DUPLICATE";
    case MAX_ERR_OUT_OF_MEM:
        return "MAX_ERR_OUT_OF_MEM";
    default:
        return "unknown MAX_ERR";
    }
}

kvx::OscMessage Atoms2OscMessage(t_object* x, t_symbol* s, AtomArrayRef const& atoms)
{
    char const* address = s != nullptr ? s->s_name : "";
    kvx::String const text(address);
    // The first '/' must be at index 0; for example, "foo/bar" gives 1 and throws.
    if (text.IndexOfFirstOccurence('/', kvx::Case::sensitive) != 0)
        KVX_THROW("malformed OSC address (missing initial '/') for message " + quotedMessageText(address, atoms));
    // A trailing slash only warns, and the address "/" alone is accepted: "/gain/" warns, "/" does
    // not.
    if (text.Length() > 1 && text.EndsWith('/'))
        Console::postWarning(x, "unexpected '/' at the end of the OSC address for message " + quotedMessageText(address, atoms) +
                                    ". This should be avoided");
    kvx::OscMessage message = [&] {
        // Only the parsing of the address pattern is locked; AddAtoms runs after the lock is
        // released.
        kvx::ScopedLock lock(getGlobalCriticalSection());
        return kvx::OscMessage(kvx::OscAddressPattern(text));
    }();
    AddAtoms(x, message, atoms);
    return message;
}

kvx::OscMessage Atoms2OscMessage(t_object* x, t_symbol* s, long ac, t_atom* av)
{
    return Atoms2OscMessage(x, s, AtomArrayRef(ac, av));
}

void AddAtoms(t_object*, kvx::OscMessage& message, AtomArrayRef const& atoms)
{
    // Throws with the message's address and atoms quoted. The type name is given for the host's
    // special atom kinds and left out for unknown types.
    auto unexpected = [&](char const* typeName) {
        kvx::String const what = typeName != nullptr ? kvx::String("unexpected atom type (") + typeName + ") in "
                                                     : kvx::String("unexpected atom type in ");
        KVX_THROW(what + quotedMessageText(message.GetAddressPattern().GetText().GetCString(), atoms));
    };
    for (AtomRef const& a : atoms) {
        switch (a.GetType()) {
        case A_LONG:
            // Longs are widened to 64-bit integers, while floats go through atom_getfloat and are
            // narrowed to 32 bits, so a host float can lose precision.
            message.Add(static_cast<long long>(a.GetLong()));
            break;
        case A_FLOAT:
            message.Add(static_cast<float>(atom_getfloat(a.Get())));
            break;
        case A_SYM:
        // Symbol and object atoms both go through GetSymbol; a null symbol becomes an empty string
        // argument.
        case A_OBJ: {
            t_symbol* symbol = a.GetSymbol();
            message.Add(kvx::String(symbol != nullptr ? symbol->s_name : ""));
            break;
        }
        case A_SEMI:
            unexpected("A_SEMI");
            break;
        case A_COMMA:
            unexpected("A_COMMA");
            break;
        case A_DOLLAR:
            unexpected("A_DOLLAR");
            break;
        case A_DOLLSYM:
            unexpected("A_DOLLSYM");
            break;
        default:
            unexpected(nullptr);
        }
    }
}

kvx::Vector<Atom> ConvertArgumentsToAtoms(kvx::OscMessage const& message)
{
    // Uses the slashedSymbols conversion and posts one error for each skipped argument.
    return convertArguments(message, [] { Console::postError(nullptr, "error here (unexpected OSC type tag)"); });
}

t_atom Arg2Atom(kvx::OscArgument const& argument)
{
    t_atom atom{};
    // Unlike ConvertArgumentsToAtoms, a string goes straight to gensym here.
    if (!toAtom(argument, atom, false))
        Console::postError(nullptr, "error here (unexpected OSC type tag)");
    return atom;
}

kvx::OscBundle FullPacketToBundle(AtomArrayRef const& atoms)
{
    // The atoms must be two longs: the packet's length in bytes and its memory address as an
    // integer.
    if (!atoms.CheckAtomsFormat("ll", true))
        KVX_THROW("invalid FullPacket message  : " + atoms.ToString());
    t_atom_long const length = atoms[0].GetLong();
    // The integer is turned back into a pointer, which means something only within this process
    // while the sender's call is running.
    auto const* data = reinterpret_cast<void const*>(static_cast<t_ptr_int>(atoms[1].GetLong()));
    // A negative length or a null address gives an empty bundle, not an error.
    if (length < 0 || data == nullptr)
        return {};
    try {
        kvx::OscInputStream stream(data, static_cast<unsigned long>(length));
        // Only reading the element is locked; the bundle is built from it after the lock is
        // released.
        kvx::OscBundle::Element element = [&] {
            kvx::ScopedLock lock(getGlobalCriticalSection());
            return stream.ReadElementWithKnownSize(static_cast<unsigned long>(length));
        }();
        return kvx::OscBundle(std::move(element));
    } catch (kvx::Exception const& e) {
        // A stream content error gets a hint about objects that delay or regroup messages. Any
        // other kvx exception keeps its text, and any other exception becomes a generic corruption
        // error.
        if (std::strstr(e.what(), "OSC input stream: invalid bundle element content") != nullptr)
            KVX_THROW("Corrupted FullPacket message. Make sure you don't use [speedlim] or [zl] or [defer] or [deferlow], etc.");
        KVX_THROW(kvx::String(e.what()));
    } catch (...) {
        KVX_THROW("Corrupted FullPacket message");
    }
}

kvx::OscBundle FullPacketToBundle(t_atom* av, long ac)
{
    return FullPacketToBundle(AtomArrayRef(ac, av));
}

void* GetDumpOutlet(t_object* x)
{
    t_object* outlet = nullptr;
    // Both a failed lookup and a null outlet post an error and return null, so every Dump function
    // below then sends nothing.
    if (object_obex_lookup(x, gensym("dumpout"), &outlet) != MAX_ERR_NONE || outlet == nullptr) {
        Console::postError(x, "no dump outlet");
        return nullptr;
    }
    return outlet;
}

void DumpBang(t_object* x)
{
    if (void* outlet = GetDumpOutlet(x))
        outlet_bang(outlet);
}

void DumpOsc(t_object* x, kvx::OscMessage const& message)
{
    if (void* outlet = GetDumpOutlet(x))
        OutletOsc(outlet, message);
}

void DumpOsc(t_object* x, kvx::OscBundle const& bundle, bool flag)
{
    void* outlet = GetDumpOutlet(x);
    if (outlet == nullptr)
        return;
    // Without the flag, the bundle goes to OutletFullPacket unflagged: a single message still
    // leaves as a message, and anything else leaves as one FullPacket.
    if (!flag) {
        OutletFullPacket(outlet, bundle, false);
        return;
    }
    // With the flag, each top-level message leaves on its own and nested bundles are flattened
    // recursively. Example: a bundle {/a, {/b, /c}} leaves as /a, /b, /c.
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        if (kvx::OscMessage const* message = bundle[i].GetMessage())
            OutletOsc(outlet, *message);
        else if (kvx::OscBundle const* nested = bundle[i].GetBundle())
            OutletFullPacket(outlet, *nested, true);
    }
}

void DumpFullPacket(t_object* x, kvx::OscBundle const& bundle, bool flag)
{
    if (void* outlet = GetDumpOutlet(x))
        OutletFullPacket(outlet, bundle, flag);
}

void OutletOsc(void* outlet, kvx::OscMessage const& message)
{
    t_symbol* selector = gensym(message.GetAddressPattern().GetText().GetCString());
    // A message without arguments leaves as its bare selector.
    if (message.GetNumArguments() == 0) {
        outlet_anything(outlet, selector, 0, nullptr);
        return;
    }
    kvx::Vector<Atom> atoms = convertArguments(message, [] { post("error in maxmsp::OutletOsc (unexpected type tag)"); });
    // When every argument was skipped, nothing is sent, not even the selector.
    if (atoms.IsEmpty())
        return;
    // A message over maxOutletAtoms is posted and dropped whole rather than cut short.
    if (atoms.Size() > maxOutletAtoms) {
        Console::postError(nullptr, "the message " + message.GetAddressPattern().GetText() + " has " + kvx::String(atoms.Size()) +
                                        " arguments, more than an outlet can send (" + kvx::String(maxOutletAtoms) +
                                        "): it is not sent");
        return;
    }
    outlet_anything(outlet, selector, static_cast<short>(atoms.Size()), HostAtoms(atoms));
}

void OutletFullPacket(void* outlet, kvx::OscBundle const& bundle, bool flag)
{
    // A bundle of exactly one message is sent as that message, whatever the flag.
    if (bundle.GetNumElements() == 1)
        if (kvx::OscMessage const* message = bundle[0].GetMessage()) {
            OutletOsc(outlet, *message);
            return;
        }
    if (flag) {
        for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
            if (kvx::OscMessage const* message = bundle[i].GetMessage())
                OutletOsc(outlet, *message);
            else if (kvx::OscBundle const* nested = bundle[i].GetBundle())
                OutletFullPacket(outlet, *nested, true);
        }
        return;
    }
    // The bundle is encoded into a local stream. The FullPacket's two longs carry its byte size
    // and its address, so a receiver must read the bytes during this outlet_anything call, while
    // stream still exists.
    kvx::OscOutputStream stream;
    if (!stream.WriteBundle(bundle)) {
        Console::postError(nullptr, "a bundle could not be encoded as an OSC packet: it is not sent");
        return;
    }
    t_atom atoms[2]{};
    atom_setlong(&atoms[0], static_cast<t_atom_long>(stream.GetDataSize()));
    atom_setlong(&atoms[1], reinterpret_cast<t_atom_long>(stream.GetData()));
    outlet_anything(outlet, gensym("FullPacket"), 2, atoms);
}

} // namespace maxmsp
