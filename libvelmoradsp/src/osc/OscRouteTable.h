#pragma once

#include "osc/OscRoute.h"
#include "osc/OscRouteLevel.h"

#include <memory>
#include <span>
#include <vector>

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

    // Rows with their addresses parsed where the rows are made into a table
    // (at start-up), so that no later match (on the audio thread, say)
    // parses, allocates or looks an address up under a lock. The rows must
    // outlive it (a static table does).
    class ParsedRows {
    public:
        explicit ParsedRows(std::span<RouteRow const> rows) : rows(rows)
        {
            addresses.reserve(rows.size());
            for (RouteRow const& row : rows)
                addresses.push_back(parseAddresses(row.addresses));
        }
        std::span<RouteRow const> Rows() const noexcept { return rows; }
        std::size_t size() const noexcept { return rows.size(); }
        RouteRow const& operator[](std::size_t i) const noexcept { return rows[i]; }
        auto begin() const noexcept { return rows.begin(); }
        auto end() const noexcept { return rows.end(); }
        // Whether the message may run the row: its arguments fit and its
        // address matches one of the row's.
        bool Matches(std::size_t i, OscMessage const& message, bool counted) const noexcept
        {
            RouteRow const& row = rows[i];
            bool const prefix = row.match == RouteRow::Match::prefix;
            return counted ? rowMatches(message, addresses[i], row.types, prefix)
                           : addressMatches(message, addresses[i], row.types, prefix);
        }

    private:
        std::span<RouteRow const> rows;
        std::vector<ParsedAddresses> addresses;
    };

    // The rows must outlive the table (a static table does).
    OscRouteTable(Owner& owner, std::span<RouteRow const> rows) : owner(owner), rows(rows) {}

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
    static OscRouteResult Walk(ParsedRows const& rows, Owner& owner, OscMessage const& message,
                               MessageFlag const& flag, bool everyMatch)
    {
        OscRouteResult outcome = OscRouteResult::declined;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            RouteRow const& row = rows[i];
            if (row.handle == nullptr || !rows.Matches(i, message, true))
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
    static std::unique_ptr<PreparedFileLoad> ReadAhead(ParsedRows const& rows, OscMessage const& message)
    {
        if (message.GetAddressPattern().HasWildcards())
            return nullptr;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].readAhead != nullptr && rows.Matches(i, message, false))
                return std::make_unique<PreparedFileLoad>(rows[i].readAhead(message[0].GetString()));
        return nullptr;
    }

    // The same over any rows. Without an owner, a row that hands its
    // messages on counts as the audio thread's.
    static RowThreads ThreadsOf(ParsedRows const& rows, Owner const* owner, OscMessage const& message)
    {
        RowThreads threads;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            RouteRow const& row = rows[i];
            if (row.handle == nullptr || !rows.Matches(i, message, false))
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

private:
    static OscRouteResult resultOf(bool handled) noexcept
    {
        return handled ? OscRouteResult::handled : OscRouteResult::declined;
    }
    static OscRouteResult resultOf(OscRouteResult result) noexcept { return result; }

    Owner& owner;
    ParsedRows const rows;
};

} // namespace kvx
