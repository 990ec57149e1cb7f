/*
 * Holds parsed prefix patterns and passes a message when some prefix matches, token for token, the
 * start of the message's address.
 */
#include "osc/OscRouter.h"

namespace kvx {

void OscRouter::SetPrefixes(StringArray const& texts)
{
    OwnedVector<OscAddressPattern> parsed;
    for (String const& text : texts)
        parsed.PushBack(new OscAddressPattern(text));
    // Every prefix is parsed before the swap, so a malformed one throws and leaves the old
    // prefixes in place.
    prefixes.SwapWith(parsed);
}

bool OscRouter::Route(OscMessage const& message) const
{
    OscAddressPattern const& address = message.GetAddressPattern();
    for (unsigned long i = prefixes.Size(); i-- > 0;) {
        OscAddressPattern const& prefix = *prefixes[i];
        if (prefix.NumPatternRoute(address) == prefix.GetNumTokens())
            return true;
    }
    return false;
}

} // namespace kvx
