#pragma once

#include "common/StringArray.h"
#include "containers/OwnedVector.h"
#include "osc/OscAddressPattern.h"
#include "osc/OscMessage.h"

namespace kvx {

// Lets through the messages whose address begins with one of its prefixes,
// token by token: "/dsp" passes "/dsp" and "/dsp/mute", not "/dspx".
class OscRouter {
public:
    OscRouter() = default;
    OscRouter(OscRouter const&) = delete;
    OscRouter& operator=(OscRouter const&) = delete;

    // Prefixes may hold wildcards; a malformed one raises the address parser's exception.
    void SetPrefixes(StringArray const& prefixes);
    bool Route(OscMessage const& message) const;

private:
    OwnedVector<OscAddressPattern> prefixes;
};

} // namespace kvx
