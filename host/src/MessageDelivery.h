#pragma once

#include "MethodCall.h"

#include <vector>

namespace maxhost {

// Delivers a typed message to an object the way a patch cord does: its own
// method of that name, then the usual stand-ins for "int", "float", "list"
// and "bang", then an attribute of that name (or "get" and the name), then
// "anything"; otherwise the console says the object does not understand.
class MessageDelivery {
public:
    static t_max_err deliver(void* x, t_symbol* s, long ac, t_atom* av);

    // Atoms to arguments of a declared typed list: missing ones take 0, 0.0
    // or the empty symbol, extra ones are ignored. False (posted on x, which
    // may be null) when an atom has the wrong kind.
    static bool convert(void* x, t_symbol* s, const std::vector<short>& types, long ac, const t_atom* av,
                        std::vector<MethodCall::Argument>& out);
};

} // namespace maxhost
