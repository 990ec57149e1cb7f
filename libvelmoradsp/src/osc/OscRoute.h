#pragma once

#include "osc/MessageFlag.h"
#include "osc/OscMessage.h"
#include "osc/PreparedFileLoad.h"

#include <array>

namespace kvx {

// What a handler answers when its table's walk may have to end early: the
// row's object may be gone once the handler has run.
enum class OscRouteResult {
    declined,
    handled,
    // Handled, and no later row of the walk may run on the object.
    stop,
};

// Where the rows that a message matches do their work while the audio
// thread runs the queue: on the audio thread, in step with the samples, or
// on the main thread, for work that only reports or stores the state.
struct RowThreads {
    bool audio = false;
    bool main = false;

    RowThreads& operator|=(RowThreads const& other) noexcept
    {
        audio = audio || other.audio;
        main = main || other.main;
        return *this;
    }
    // A message one of whose rows must keep step with the samples stays on
    // the audio thread.
    bool OnlyMain() const noexcept { return main && !audio; }
};

// One row of an object's message table: the address it answers, with the
// other names that do the same, the arguments it takes, what it does and how
// the documentation shows it. Handler and documentation sit side by side, so
// that neither can drift from the other.
// Result is bool (true when handled) or OscRouteResult.
template <typename Owner, typename Result = bool>
struct OscRoute {
    // A handler may still decline a message that its row matched.
    using Handler = Result (*)(Owner& owner, OscMessage const& message, MessageFlag const& flag);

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
    // Shown instead of the first address, when the row matches a part of
    // the address that is not the whole of it.
    char const* shownAddress = nullptr;
    // Where a documentation made of several tables lists the row, from 1;
    // 0 leaves it where its own table has it.
    unsigned place = 0;
    // Reads the file that the message's first argument (a string: the
    // types say so) names on the thread that queues the message, so that
    // the handler runs what was read there instead of opening the file.
    PreparedFileLoad (*readAhead)(String const& name) = nullptr;
    // The handler only reports or stores the state (a post, a file written,
    // the snapshots' own storage): while DSP runs, the audio thread hands
    // the message to the main thread instead of running it.
    bool mainThread = false;
    // For a row that hands its messages on to other rows: where those work
    // (mainThread is then unused).
    RowThreads (*threadsOf)(Owner const& owner, OscMessage const& message) = nullptr;
};

} // namespace kvx
