#pragma once

#include "osc/MessageFlag.h"
#include "osc/OscAddress.h"
#include "osc/OscDocumentation.h"
#include "osc/OscMessage.h"
#include "osc/OscRoute.h"
#include "osc/PreparedFileLoad.h"

#include <array>
#include <memory>

namespace kvx {

// One level of an object's message ladder (the interface's common messages,
// the processor's, the object's own), as the ladder sees it: a table of rows
// and the object they act on. OscRouteTable makes one from a table.
class OscRouteLevel {
public:
    // What the documentation check and the start-up read of a row.
    struct Row {
        std::array<char const*, 4> const* addresses;
        char const* types;
        // False when the host binding handles it.
        bool handledHere;
        bool documented;
        // The row says why it is not documented.
        bool hidden;
        bool prefix;
    };

    virtual ~OscRouteLevel() = default;

    // Offers the message to the rows in order. Unless everyMatch (an address
    // with wildcards, which OSC runs at every address it matches), the first
    // row that handles the message is the last one tested. True when one did.
    virtual bool Route(OscMessage const& message, MessageFlag const& flag, bool everyMatch) const = 0;
    // What the first row that reads ahead for the message reads, read now;
    // null when none does. Only for a plain address: one with wildcards
    // could also match a message that loads nothing.
    virtual std::unique_ptr<PreparedFileLoad> ReadAhead(OscMessage const& message) const = 0;
    // Where the rows the message matches do their work.
    virtual RowThreads ThreadsOf(OscMessage const& message) const = 0;
    // Adds the documented rows, in order.
    virtual void Document(OscDocumentation& documentation) const = 0;
    virtual unsigned long GetNumRows() const noexcept = 0;
    virtual Row GetRow(unsigned long index) const noexcept = 0;

    // The rows tested on the calling thread so far: what a test counts to see
    // that a message is matched in one pass.
    static unsigned long GetNumRowsTested() noexcept;

    // A row's addresses as the global address map parsed them; null past
    // the last. Entries of that map stay as long as the process.
    using ParsedAddresses = std::array<OscAddress const*, 4>;

protected:
    // Counts the test, then compares the message with the row.
    static bool rowMatches(OscMessage const& message, ParsedAddresses const& addresses, char const* types,
                           bool prefix) noexcept;
    // Compares without counting.
    static bool addressMatches(OscMessage const& message, ParsedAddresses const& addresses, char const* types,
                               bool prefix) noexcept;
    static void documentRow(OscDocumentation& documentation, char const* address, char const* types,
                            char const* description, char const* digest, char const* shownTypes,
                            char const* possibleValues);
    // Parses the addresses through the global address map: on the thread
    // that makes a table, so that matching takes neither its lock nor memory.
    static ParsedAddresses parseAddresses(std::array<char const*, 4> const& addresses);
};

} // namespace kvx
