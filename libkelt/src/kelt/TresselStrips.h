#pragma once

#include "common/String.h"

#include <functional>

namespace Tressel {

// The OSC vocabulary of the mixing console, which a player inside a host that
// runs several consoles' sessions interns at start-up.
class Strips {
public:
    // Enters every address of the vocabulary into the global address map.
    static void InitializeSymbolList();

    // Calls back with each address in order (6742 calls, some addresses twice)
    // and whether its message carries a boolean rather than a float.
    static void forEachSymbol(std::function<void(kvx::String const& address, bool isBoolean)> const& visit);
};

} // namespace Tressel
