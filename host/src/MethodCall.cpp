/*
 * Calls handlers through the C signature they were registered with. typed() builds the call by
 * recursing on each runtime Argument's kind, so each of up to four arguments is passed with its
 * real C type. The other entry points cast straight to a fixed signature.
 */
#include "MethodCall.h"

namespace maxhost {

namespace {

// Builds the call one argument at a time, so that every argument reaches the
// handler in the register its C type asks for.
template <typename... Done>
void* invoke(method fn, bool withSelf, void* self, const MethodCall::Argument* next, size_t left, Done... done)
{
    if (left == 0) {
        if (withSelf)
            return asFunction<void* (*)(void*, Done...)>(fn)(self, done...);
        return asFunction<void* (*)(Done...)>(fn)(done...);
    }
    // This bound stops the recursion from instantiating without end; typed() refuses longer lists
    // before calling.
    if constexpr (sizeof...(Done) < MethodCall::maxTypedArguments) {
        switch (next->kind) {
        case A_LONG:
            return invoke(fn, withSelf, self, next + 1, left - 1, done..., next->l);
        case A_FLOAT:
            return invoke(fn, withSelf, self, next + 1, left - 1, done..., next->f);
        // Any kind other than long or float is passed as a symbol.
        default:
            return invoke(fn, withSelf, self, next + 1, left - 1, done..., next->s);
        }
    }
    return nullptr;
}

} // namespace

bool MethodCall::typedListSupported(const std::vector<short>& types)
{
    if (types.size() > maxTypedArguments)
        return false;
    for (short t : types)
        if (t != A_LONG && t != A_FLOAT && t != A_SYM && t != A_DEFLONG && t != A_DEFFLOAT && t != A_DEFSYM)
            return false;
    return true;
}

void* MethodCall::typed(method fn, bool withSelf, void* self, const std::vector<Argument>& args)
{
    // With a null handler or more than four arguments, nothing is called and the result is null.
    if (fn == nullptr || args.size() > maxTypedArguments)
        return nullptr;
    return invoke(fn, withSelf, self, args.data(), args.size());
}

void* MethodCall::gimme(method fn, void* self, t_symbol* s, long ac, t_atom* av)
{
    return asFunction<void* (*)(void*, t_symbol*, long, t_atom*)>(fn)(self, s, ac, av);
}

void* MethodCall::gimmeConstructor(method fn, t_symbol* s, long ac, t_atom* av)
{
    return asFunction<void* (*)(t_symbol*, long, t_atom*)>(fn)(s, ac, av);
}

void* MethodCall::raw(method fn, void* self, void* const (&a)[8])
{
    using Raw = void* (*)(void*, void*, void*, void*, void*, void*, void*, void*, void*);
    // All eight slots are passed, whatever number of arguments the handler reads.
    return asFunction<Raw>(fn)(self, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

} // namespace maxhost
