#pragma once

#include "osc/OscRoute.h"
#include "osc/OscRouteLevel.h"

#include <memory>
#include <span>

namespace kvx {

// A level of the message ladder made of a table of rows acting on one object.
// The object keeps it as a member and hands it to its OscInterface, which
// offers every message to the levels in the order they were added. Its
// static members serve a table whose object changes from message to message
// (each snapshot of the snapshot manager).
template <typename Owner, typename Result = bool>
class OscRouteTable final : public OscRouteLevel {
public:
    using RouteRow = OscRoute<Owner, Result>;

    // The rows must outlive the table (a static table does).
    OscRouteTable(Owner& owner, std::span<RouteRow const> rows) : owner(owner), rows(rows) { EnterAddresses(rows); }

    bool Route(OscMessage const& message, MessageFlag const& flag, bool everyMatch) const override
    {
        return Walk(rows, owner, message, flag, everyMatch) != OscRouteResult::declined;
    }

    std::unique_ptr<PreparedFileLoad> ReadAhead(OscMessage const& message) const override
    {
        return ReadAhead(rows, message);
    }

    RowThreads ThreadsOf(OscMessage const& message) const override { return ThreadsOf(rows, &owner, message); }

    void Document(OscDocumentation& documentation) const override
    {
        for (RouteRow const& row : rows)
            DocumentRow(documentation, row);
    }

    unsigned long GetNumRows() const noexcept override { return static_cast<unsigned long>(rows.size()); }

    Row GetRow(unsigned long index) const noexcept override
    {
        RouteRow const& row = rows[index];
        return Row{&row.addresses, row.types, row.handle != nullptr, row.description != nullptr, row.hidden != nullptr,
                   row.match == RouteRow::Match::prefix};
    }

    // Offers the message to the rows in order, on the object. Unless
    // everyMatch, the first row that handles the message is the last one
    // tested; a row that answers stop is the last one in any case.
    static OscRouteResult Walk(std::span<RouteRow const> rows, Owner& owner, OscMessage const& message,
                               MessageFlag const& flag, bool everyMatch)
    {
        OscRouteResult outcome = OscRouteResult::declined;
        for (RouteRow const& row : rows) {
            if (row.handle == nullptr ||
                !rowMatches(message, row.addresses, row.types, row.match == RouteRow::Match::prefix))
                continue;
            OscRouteResult const result = resultOf(row.handle(owner, message, flag));
            if (result == OscRouteResult::declined)
                continue;
            if (result == OscRouteResult::stop || !everyMatch)
                return result;
            outcome = result;
        }
        return outcome;
    }

    // Nothing for a row that is not shown.
    static void DocumentRow(OscDocumentation& documentation, RouteRow const& row)
    {
        if (row.description != nullptr)
            documentRow(documentation, row.shownAddress != nullptr ? row.shownAddress : row.addresses[0], row.types,
                        row.description, row.digest, row.shownTypes, row.possibleValues);
    }

    // The same over any rows.
    static std::unique_ptr<PreparedFileLoad> ReadAhead(std::span<RouteRow const> rows, OscMessage const& message)
    {
        if (message.GetAddressPattern().HasWildcards())
            return nullptr;
        for (RouteRow const& row : rows)
            if (row.readAhead != nullptr &&
                addressMatches(message, row.addresses, row.types, row.match == RouteRow::Match::prefix))
                return std::make_unique<PreparedFileLoad>(row.readAhead(message[0].GetString()));
        return nullptr;
    }

    // The same over any rows. Without an owner, a row that hands its
    // messages on counts as the audio thread's.
    static RowThreads ThreadsOf(std::span<RouteRow const> rows, Owner const* owner, OscMessage const& message)
    {
        RowThreads threads;
        for (RouteRow const& row : rows) {
            if (row.handle == nullptr ||
                !addressMatches(message, row.addresses, row.types, row.match == RouteRow::Match::prefix))
                continue;
            if (row.threadsOf != nullptr)
                threads |= owner != nullptr ? row.threadsOf(*owner, message) : RowThreads{.audio = true};
            else if (row.mainThread)
                threads.main = true;
            else
                threads.audio = true;
        }
        return threads;
    }

    // Parses and keeps every address of the rows in the global address map,
    // so that no later match (on the audio thread, say) parses or allocates.
    static void EnterAddresses(std::span<RouteRow const> rows)
    {
        for (RouteRow const& row : rows)
            enterAddresses(row.addresses);
    }

private:
    static OscRouteResult resultOf(bool handled) noexcept
    {
        return handled ? OscRouteResult::handled : OscRouteResult::declined;
    }
    static OscRouteResult resultOf(OscRouteResult result) noexcept { return result; }

    Owner& owner;
    std::span<RouteRow const> rows;
};

} // namespace kvx
