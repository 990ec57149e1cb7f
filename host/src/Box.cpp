/*
 * Box lets a session drive one hosted object. Message text is turned into a selector and atoms and
 * delivered through object_method_typed, while outlet counts and types are read from the object's
 * record, under the record's lock where needed. Connecting an inlet or outlet writes the same
 * record. Outlet events come from the runtime's event store by the id taken at construction, and
 * signals come from the `signals` map keyed by outlet and channel.
 */
#include "maxhost/Box.h"

#include "maxhost/HostError.h"
#include "maxhost/Session.h"

#include "AtomText.h"
#include "ObjectRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include "ext_obex.h"

#include <algorithm>

namespace maxhost {

// A leading word becomes the selector and the remaining atoms its arguments. A leading number
// keeps every atom, including itself, so "3 4.5" gives "list" with [3, 4.5] and "7" gives "int"
// with [7]. Parse failures and empty text become HostError.
std::pair<t_symbol*, std::vector<t_atom>> Box::parseMessage(std::string_view message)
{
    std::vector<t_atom> atoms;
    try {
        atoms = AtomText::parse(message);
    } catch (const AtomText::ParseError& e) {
        throw HostError(std::string("malformed message: ") + e.what());
    }
    if (atoms.empty())
        throw HostError("empty message");
    const t_atom& first = atoms.front();
    if (first.a_type == A_SYM)
        return {first.a_w.w_sym, std::vector<t_atom>(atoms.begin() + 1, atoms.end())};
    if (first.a_type == A_LONG || first.a_type == A_FLOAT) {
        // Two or more atoms always make a list, whatever their types; a single atom picks "int" or
        // "float" from its own type.
        const char* selector = atoms.size() > 1 ? "list" : first.a_type == A_LONG ? "int" : "float";
        return {sym(selector), atoms};
    }
    throw HostError("malformed message \"" + std::string(message) + "\": it must begin with a word or a number");
}

// The id is read once here, so later event lookups do not touch the record.
Box::Box(Session& s, t_object* object, std::string className, std::string text)
    : session(s), x(object), objectId(recordOf(object)->id), name(std::move(className)), boxText(std::move(text))
{
}

int Box::outletCount() const
{
    return recordOf(x)->outletCount.load();
}

std::string Box::outletType(int outlet) const
{
    ObjectRecord* record = recordOf(x);
    std::lock_guard guard(record->lock);
    // Linear search by outlet index. An outlet with no type gives an empty string; an index with
    // no outlet throws.
    for (const auto& o : record->outlets)
        if (o->index() == outlet)
            return o->type != nullptr ? o->type->s_name : "";
    throw HostError(name + " has no outlet " + std::to_string(outlet));
}

void Box::send(std::string_view message)
{
    auto [selector, atoms] = parseMessage(message);
    send(selector, std::move(atoms));
}

void Box::send(t_symbol* selector, std::vector<t_atom> atoms)
{
    object_method_typed(x, selector, static_cast<long>(atoms.size()), atoms.data(), nullptr);
}

void Box::sendFullPacket(const std::vector<unsigned char>& packet)
{
    t_atom atoms[2] {};
    atom_setlong(&atoms[0], static_cast<t_atom_long>(packet.size()));
    // The packet's address travels as a long atom beside its size, so `packet` must stay alive
    // until the method returns.
    atom_setlong(&atoms[1], reinterpret_cast<t_atom_long>(packet.data()));
    object_method_typed(x, sym("FullPacket"), 2, atoms, nullptr);
}

std::string Box::assist(long kind, long index)
{
    // The method writes into this fixed 512-byte buffer; forcing the last byte to a terminator
    // keeps the string bounded even if it fills the buffer.
    char text[512] = {};
    object_method(x, sym("assist"), nullptr, reinterpret_cast<void*>(kind), reinterpret_cast<void*>(index), text);
    text[sizeof text - 1] = '\0';
    return text;
}

std::vector<OutletEvent> Box::events() const
{
    return Runtime::get().events.eventsOf(objectId);
}

std::vector<OutletEvent> Box::eventsAt(int outlet) const
{
    std::vector<OutletEvent> all = events();
    std::erase_if(all, [outlet](const OutletEvent& e) { return e.outlet != outlet; });
    return all;
}

std::vector<std::string> Box::messagesAt(int outlet) const
{
    std::vector<std::string> texts;
    for (const OutletEvent& e : eventsAt(outlet))
        texts.push_back(e.text());
    return texts;
}

const std::vector<double>& Box::signal(int outlet, int channel) const
{
    // A missing outlet and channel pair yields a reference to one shared empty vector rather than
    // throwing.
    static const std::vector<double> none;
    auto it = signals.find({outlet, channel});
    return it != signals.end() ? it->second : none;
}

int Box::signalChannels(int outlet) const
{
    // The count is the highest channel index seen plus one, so if only channels 0 and 2 are
    // stored, the result is 3.
    int count = 0;
    for (const auto& [key, samples] : signals)
        if (key.first == outlet)
            count = std::max(count, key.second + 1);
    return count;
}

void Box::connectInlet(int inlet, long channels)
{
    ObjectRecord* record = recordOf(x);
    std::lock_guard guard(record->lock);
    // A count of zero or less drops the entry instead of storing it.
    if (channels > 0)
        record->inletChannels[inlet] = channels;
    else
        record->inletChannels.erase(inlet);
}

void Box::connectOutlet(int outlet, bool connected)
{
    ObjectRecord* record = recordOf(x);
    std::lock_guard guard(record->lock);
    record->outletConnected[outlet] = connected;
}

} // namespace maxhost
