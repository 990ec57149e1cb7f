// The object calls of the host API.

#include "ClassRecord.h"
#include "MessageDelivery.h"
#include "MethodCall.h"
#include "ObjectFactory.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include <cstdarg>
#include <cstdlib>

using namespace maxhost;

extern "C" {

// calloc zeroes all c_size bytes, so every field of the object starts at zero. The class must
// already carry its host record (c_host).
void* object_alloc(t_class* c)
{
    if (c == nullptr || c->c_host == nullptr)
        return nullptr;
    auto* x = static_cast<t_object*>(std::calloc(1, static_cast<size_t>(c->c_size)));
    if (x == nullptr)
        return nullptr;
    x->o_host = Runtime::get().objects.add(c, x);
    // recordOf trusts an object only once this value is in place, so the record is attached first.
    x->o_magic = ObjectRecord::magic;
    return x;
}

void* object_new_typed(t_symbol* nameSpace, t_symbol* classname, long ac, t_atom* av)
{
    // Refuses a negative count, and a positive count that comes with no atoms.
    if (classname == nullptr || ac < 0 || (ac > 0 && av == nullptr))
        return nullptr;
    t_class* c = nullptr;
    // Only the "box" space may load a module to find its class, and it posts the reason through
    // error() when that fails. Other spaces only look up classes already registered.
    if (nameSpace == gensym("box")) {
        std::string why;
        c = ObjectFactory::findBoxClass(classname, &why);
        if (c == nullptr)
            error("%s", why.c_str());
    } else {
        c = Runtime::get().classes.find(nameSpace, classname);
    }
    return c != nullptr ? ObjectFactory::construct(c, std::vector<t_atom>(av, av + ac)) : nullptr;
}

t_max_err object_free(void* x)
{
    Runtime& runtime = Runtime::get();
    // The record leaves the registry before anything else, which makes a second free of the same
    // pointer fail. The header keeps its magic and o_host until the free routine has run, so
    // recordOf still answers inside that routine.
    ObjectRecord* record = runtime.objects.take(x);
    if (record == nullptr)
        return MAX_ERR_INVALID_PTR; // not a live object: never free twice
    auto* o = static_cast<t_object*>(x);
    runtime.forget(o);
    if (method freeRoutine = record->cls->c_free)
        Runtime::guarded("free routine", [&] { asFunction<void (*)(void*)>(freeRoutine)(x); });
    runtime.events.objectGone(record->id);
    // Once these are cleared, recordOf no longer recognizes the pointer.
    o->o_magic = 0;
    o->o_host = nullptr;
    delete record;
    std::free(x);
    return MAX_ERR_NONE;
}

// The callee cannot know how many arguments came: like the real host it
// takes eight, and those the caller did not pass are read from beyond its
// frame and ignored by the method. AddressSanitizer would stop at that read.
__attribute__((no_sanitize_address)) void* object_method(void* x, t_symbol* s, ...)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || s == nullptr)
        return nullptr;
    const ClassRecord::Method* m = record->cls->c_host->find(s);
    if (m == nullptr)
        return nullptr;
    void* args[8];
    va_list list;
    va_start(list, s);
    for (void*& a : args)
        a = va_arg(list, void*);
    va_end(list);
    return MethodCall::raw(m->fn, x, args);
}

t_max_err object_method_typed(void* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    // No return value is produced, so rv only ever reports A_NOTHING. The result is the error code
    // that MessageDelivery::deliver returns.
    if (rv != nullptr)
        rv->a_type = A_NOTHING;
    return MessageDelivery::deliver(x, s, ac, av);
}

method object_getmethod(void* x, t_symbol* s)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || s == nullptr)
        return nullptr;
    const ClassRecord::Method* m = record->cls->c_host->find(s);
    return m != nullptr ? m->fn : nullptr;
}

t_symbol* object_classname(void* x)
{
    ObjectRecord* record = recordOf(x);
    return record != nullptr ? record->cls->c_sym : nullptr;
}

t_max_err object_obex_store(void* x, t_symbol* key, t_object* val)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || key == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(record->lock);
    // The search is linear on the interned symbol pointer. A key already stored has its value
    // replaced, so keys are never duplicated.
    for (auto& [k, v] : record->obex)
        if (k == key) {
            v = val;
            return MAX_ERR_NONE;
        }
    record->obex.emplace_back(key, val);
    return MAX_ERR_NONE;
}

t_max_err object_obex_lookup(void* x, t_symbol* key, t_object** val)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || key == nullptr || val == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(record->lock);
    for (auto& [k, v] : record->obex)
        if (k == key) {
            *val = v;
            return MAX_ERR_NONE;
        }
    *val = nullptr;
    return MAX_ERR_GENERIC;
}

// The parameter system is not part of this host; the call is accepted.
t_max_err object_parameter_setinfo(t_object* x, long, long, t_atom*)
{
    // Only checks that x is a live host object.
    return recordOf(x) != nullptr ? MAX_ERR_NONE : MAX_ERR_INVALID_PTR;
}

} // extern "C"
