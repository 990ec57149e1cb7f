#pragma once

#include "osc/OscRoute.h"
#include "osc/OscRouteLevel.h"

#include <span>

namespace kvx {

// A level of the message ladder made of a table of rows acting on one object.
// The object keeps it as a member and hands it to its OscInterface, which
// offers every message to the levels in the order they were added.
template <typename Owner>
class OscRouteTable final : public OscRouteLevel {
public:
    // The rows must outlive the table (a static table does). Enters every
    // address of the rows in the global address map.
    OscRouteTable(Owner& owner, std::span<OscRoute<Owner> const> rows) : owner(owner), rows(rows)
    {
        enterAddresses();
    }

    bool Route(OscMessage const& message, MessageFlag const& flag, bool everyMatch) const override
    {
        bool handled = false;
        for (OscRoute<Owner> const& row : rows) {
            if (row.handle == nullptr ||
                !rowMatches(message, row.addresses, row.types, row.match == OscRoute<Owner>::Match::prefix) ||
                !row.handle(owner, message, flag))
                continue;
            handled = true;
            if (!everyMatch)
                break;
        }
        return handled;
    }

    void Document(OscDocumentation& documentation) const override
    {
        for (OscRoute<Owner> const& row : rows)
            if (row.description != nullptr)
                documentRow(documentation, row.addresses[0], row.types, row.description, row.digest, row.shownTypes,
                            row.possibleValues);
    }

    unsigned long GetNumRows() const noexcept override { return static_cast<unsigned long>(rows.size()); }

    Row GetRow(unsigned long index) const noexcept override
    {
        OscRoute<Owner> const& row = rows[index];
        return Row{&row.addresses, row.types, row.handle != nullptr, row.description != nullptr, row.hidden != nullptr,
                   row.match == OscRoute<Owner>::Match::prefix};
    }

private:
    Owner& owner;
    std::span<OscRoute<Owner> const> rows;
};

} // namespace kvx
