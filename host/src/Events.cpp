#include "maxhost/Events.h"

#include "AtomText.h"
#include "OscPacketText.h"

namespace maxhost {

// Turns recorded outlet events and console lines into the text shown for them.
std::string OutletEvent::text() const
{
    std::string name = selector != nullptr ? selector->s_name : "";
    std::string args = AtomText::format(atoms);
    // A FullPacket with bytes attached is shown as the decoded packet, and its atoms are ignored.
    if (name == "FullPacket" && !packet.empty())
        return "FullPacket " + OscPacketText::describe(packet);
    // int and float print as the bare number.
    if (name == "int" || name == "float")
        return args;
    if (name == "list")
        return !atoms.empty() && atoms[0].a_type != A_LONG && atoms[0].a_type != A_FLOAT ? "list " + args : args;
    std::string head = AtomText::formatSymbol(name);
    return args.empty() ? head : head + " " + args;
}

std::string ConsoleLine::line() const
{
    // Lines with no class name get no prefix, and plain posts add no kind label.
    std::string prefix = className.empty() ? "" : className + ": ";
    switch (kind) {
    case Kind::Warning:
        return prefix + "warning: " + text;
    case Kind::Error:
        return prefix + "error: " + text;
    case Kind::Bug:
        return prefix + "bug: " + text;
    default:
        return prefix + text;
    }
}

} // namespace maxhost
