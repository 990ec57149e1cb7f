#pragma once

// The methods a class of the binding registers with the host, as one table:
// each row the message's name, how the host passes its arguments, the handler
// and where the object's documentation stands on it.

#include "maxmsp/MaxWrapperTypes.h"

#include <span>

namespace maxmsp {

struct MethodRow {
    enum class Arguments {
        none,
        // The message's atoms as they came.
        gimme,
        // One integer.
        integer,
        // A call of the host's own, not a message.
        cant,
    };
    // Which of the class's choices asks for the row.
    enum class Only { always, withAssist, withMultichannelOutputs };

    char const* name;
    Arguments arguments;
    method handler;
    // For a message addressed in OSC (a name beginning with "/"): the
    // object's documentation lists it, under its name or as another name of
    // a listed message. The ladder's route table keeps the row that shows it,
    // without a handler, so that it stands in the order the help text has.
    bool documented = false;
    // Why the documentation leaves an OSC-addressed message out.
    char const* hidden = nullptr;
    Only only = Only::always;
    // A refusal of the host is not posted.
    bool quiet = false;

    bool IsOscAddressed() const noexcept { return name[0] == '/'; }
};

struct MethodChoices {
    bool withAssist = false;
    bool withMultichannelOutputs = false;
};

// A handler in the host's generic function type.
template <typename Function>
method AsMethod(Function* function) noexcept
{
    return reinterpret_cast<method>(function);
}

// Registers the rows the choices ask for, in order. Each refusal of the host
// posts "error when adding method <name>" (unless the row is quiet), and
// registration goes on with the next row.
void AddMethods(t_class* c, std::span<MethodRow const> rows, MethodChoices choices = {});

} // namespace maxmsp
