#pragma once

#include "osc/MessageFlag.h"
#include "osc/OscMessage.h"

#include <array>

namespace kvx {

// One row of an object's message table: the address it answers, with the
// other names that do the same, the arguments it takes, what it does and how
// the documentation shows it. Handler and documentation sit side by side, so
// that neither can drift from the other.
template <typename Owner>
struct OscRoute {
    // True when the message was handled; a handler may still decline it.
    using Handler = bool (*)(Owner& owner, OscMessage const& message, MessageFlag const& flag);

    enum class Match {
        // The message's address matches one of the addresses.
        address,
        // The message's address begins with one of them: the handler takes a
        // whole family of messages.
        prefix,
    };

    // The first is the documented one; unused ones are null.
    std::array<char const*, 4> addresses;
    // The letters the arguments must fit, exactly (OscMessage::CheckArgumentsFormat);
    // null takes any arguments.
    char const* types;
    // Null when the host binding handles the message before the object sees
    // it: the row only documents it.
    Handler handle;
    // Null for a row that is not shown, which says why in hidden.
    char const* description = nullptr;
    // Empty: the description when it is short.
    char const* digest = "";
    // The argument words shown instead of the letters' own.
    char const* shownTypes = nullptr;
    // Appended to the description as " Possible values: ...".
    char const* possibleValues = nullptr;
    Match match = Match::address;
    // Why the documentation leaves the row out (another name of a shown
    // message, a value the state hands back): a row without description
    // says so, so that a forgotten description shows.
    char const* hidden = nullptr;
};

} // namespace kvx
