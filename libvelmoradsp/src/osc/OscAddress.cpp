/*
 * Builds an address by parsing its text under the literal-address rules and keeping the resulting
 * tokens and hashed text.
 */
#include "osc/OscAddress.h"

#include "osc/OscAddressParsing.h"

namespace kvx {

OscAddress::OscAddress(String const& address)
{
    tokeniseAddress(address);
}

OscAddress::OscAddress(char const* address) : OscAddress(String(address)) {}

void OscAddress::tokeniseAddress(String const& address)
{
    // A malformed text throws inside Parse, before either member is assigned.
    auto parsed = oscAddressParsing::Parse(address, oscAddressParsing::Rules::address);
    tokens = std::move(parsed.tokens);
    text = std::move(parsed.text);
}

} // namespace kvx
