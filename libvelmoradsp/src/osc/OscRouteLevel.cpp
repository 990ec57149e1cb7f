/*
 * Shared helpers for a message-ladder level: a per-thread count of row tests, the comparison of a
 * message with a row's parsed addresses, a row's documentation, and address parsing. rowMatches
 * counts and then defers to addressMatches. parseAddresses runs when a table is built, so that
 * later matching only follows stored pointers.
 */
#include "osc/OscRouteLevel.h"

#include "osc/OscAddressMap.h"

namespace kvx {

namespace {

// Being thread_local, each thread counts only its own tests, and a test reads its own count
// without a lock.
thread_local unsigned long rowsTested = 0;

} // namespace

unsigned long OscRouteLevel::GetNumRowsTested() noexcept
{
    return rowsTested;
}

bool OscRouteLevel::rowMatches(OscMessage const& message, ParsedAddresses const& addresses, char const* types,
                               bool prefix) noexcept
{
    ++rowsTested;
    return addressMatches(message, addresses, types, prefix);
}

bool OscRouteLevel::addressMatches(OscMessage const& message, ParsedAddresses const& addresses, char const* types,
                                   bool prefix) noexcept
{
    // The argument format is checked first, so a row whose types do not fit is refused before any
    // address is compared.
    if (types != nullptr && !message.CheckArgumentsFormat(types, true))
        return false;
    for (OscAddress const* address : addresses) {
        // A null entry ends the row's addresses; parseAddresses leaves every entry past the last
        // one null.
        if (address == nullptr)
            break;
        try {
            if (prefix ? message.GetAddressPattern().StartsWith(*address) : message.PatternMatches(*address))
                return true;
        } catch (...) {
            // An exception thrown while comparing counts as no match, which keeps the function
            // noexcept.
            return false;
        }
    }
    return false;
}

void OscRouteLevel::documentRow(OscDocumentation& documentation, char const* address, char const* types,
                                char const* description, char const* digest, char const* shownTypes,
                                char const* possibleValues)
{
    String const shown(shownTypes != nullptr ? shownTypes : types != nullptr ? types : "");
    // Possible values go with a single type only: shown "f" passes 'f' with them, while "ff" drops
    // them.
    if (possibleValues != nullptr && shown.Length() == 1)
        documentation.Add(OscAddressPattern(address), shown[0], String(description), String(digest),
                          String(possibleValues));
    else
        documentation.Add(OscAddressPattern(address), shown, String(description), String(digest));
}

OscRouteLevel::ParsedAddresses OscRouteLevel::parseAddresses(std::array<char const*, 4> const& addresses)
{
    OscAddressMap& map = OscAddressMap::GetGlobalSymbols();
    ParsedAddresses parsed{};
    // The first null address ends the parse, so any address after it is ignored.
    for (std::size_t i = 0; i < addresses.size() && addresses[i] != nullptr; ++i)
        parsed[i] = &map[addresses[i]];
    return parsed;
}

} // namespace kvx
