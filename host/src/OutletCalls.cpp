// Outlets: every message sent is recorded in the host's event log.

#include "ObjectRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"
#include "ThreadRole.h"

#include "ext_obex.h"

#include <cstring>

using namespace maxhost;

namespace {

// A "FullPacket" points at bytes that live only during the call: copy them,
// within a bound that no OSC packet of the objects comes near.
constexpr t_atom_long maxPacketBytes = 64L * 1024 * 1024;

// Records one sent message: the owner's id, the selector, a copy of the atoms, the thread role and
// the audio time. It is keyed by the outlet's creation position, not its left-to-right index.
void* send(void* o, t_symbol* selector, long ac, const t_atom* av)
{
    auto* outlet = static_cast<Outlet*>(o);
    if (outlet == nullptr || outlet->owner == nullptr || selector == nullptr)
        return nullptr;
    OutletEvent event;
    event.objectId = outlet->owner->id;
    event.selector = selector;
    if (ac > 0 && av != nullptr)
        event.atoms.assign(av, av + ac);
    // Only the two-long form is treated as a packet (size, then address). A size of zero or less,
    // or one over the bound, leaves the packet empty, though the atoms are still recorded.
    if (selector == sym("FullPacket") && ac == 2 && av[0].a_type == A_LONG && av[1].a_type == A_LONG) {
        t_atom_long size = av[0].a_w.w_long;
        auto* bytes = reinterpret_cast<const unsigned char*>(av[1].a_w.w_long);
        if (bytes != nullptr && size > 0 && size <= maxPacketBytes)
            event.packet.assign(bytes, bytes + size);
    }
    event.thread = currentThreadRole();
    Runtime& runtime = Runtime::get();
    event.time = runtime.audioTimeMs();
    runtime.events.record(std::move(event), outlet->position);
    return o;
}

} // namespace

extern "C" {

void* outlet_new(void* x, const char* type)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr)
        return nullptr;
    auto outlet = std::make_unique<Outlet>();
    outlet->owner = record;
    outlet->type = type != nullptr ? gensym(type) : nullptr;
    // Only "signal" and "multichannelsignal" mark a signal outlet; a null type accepts any
    // message.
    outlet->signal = type != nullptr && (std::strcmp(type, "signal") == 0 || std::strcmp(type, "multichannelsignal") == 0);
    Outlet* raw = outlet.get();
    {
        std::lock_guard guard(record->lock);
        // The position is the count before the push, so the first outlet is 0.
        outlet->position = static_cast<int>(record->outlets.size());
        record->outlets.push_back(std::move(outlet));
        // The count is published after the push. index() reads it atomically without taking the
        // record's lock.
        record->outletCount.store(static_cast<int>(record->outlets.size()));
    }
    Runtime::get().events.outletCreated(record->id, record->outletCount.load());
    return raw;
}

void* bangout(void* x)
{
    return outlet_new(x, "bang");
}

void* intout(void* x)
{
    return outlet_new(x, "long");
}

void* floatout(void* x)
{
    return outlet_new(x, "float");
}

void* listout(void* x)
{
    return outlet_new(x, "list");
}

void* outlet_bang(void* o)
{
    return send(o, gensym("bang"), 0, nullptr);
}

void* outlet_int(void* o, t_atom_long n)
{
    t_atom a {};
    atom_setlong(&a, n);
    return send(o, gensym("int"), 1, &a);
}

void* outlet_float(void* o, double f)
{
    t_atom a {};
    atom_setfloat(&a, f);
    return send(o, gensym("float"), 1, &a);
}

// The selector argument is ignored; the message always goes out as "list".
void* outlet_list(void* o, t_symbol*, short ac, t_atom* av)
{
    return send(o, gensym("list"), ac, av);
}

void* outlet_anything(void* o, t_symbol* s, short ac, t_atom* av)
{
    return send(o, s, ac, av);
}

} // extern "C"
