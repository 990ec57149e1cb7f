#pragma once

#include "ext_mess.h"

#include <vector>

namespace maxhost {

// Calls a handler with the C signature its registration declared. The
// typed forms take up to four arguments of the kinds long, double and symbol.
// A handler registered as `method`, called through the signature it really
// has; the detour through void(*)() says the cast is meant.
template <typename F>
F asFunction(method fn)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(fn));
}

class MethodCall {
public:
    static constexpr size_t maxTypedArguments = 4;

    struct Argument {
        short kind; // A_LONG, A_FLOAT or A_SYM
        t_atom_long l = 0;
        double f = 0;
        t_symbol* s = nullptr;
    };

    // True when a declared type list can be called by typed().
    static bool typedListSupported(const std::vector<short>& types);

    // fn(self, args...) or, with self null and withSelf false, fn(args...).
    static void* typed(method fn, bool withSelf, void* self, const std::vector<Argument>& args);
    static void* gimme(method fn, void* self, t_symbol* s, long ac, t_atom* av);
    static void* gimmeConstructor(method fn, t_symbol* s, long ac, t_atom* av);
    static void* raw(method fn, void* self, void* const (&args)[8]);
};

} // namespace maxhost
