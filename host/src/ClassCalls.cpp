// The class calls of the host API.

#include "Attribute.h"
#include "ClassRecord.h"
#include "HostObjects.h"
#include "MethodCall.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include <cstdarg>

using namespace maxhost;

namespace {

// Reading stops after 16 types even if no A_NOTHING has appeared.
constexpr int maxDeclaredTypes = 16;

// Each type after `first` is read as an int because varargs promote shorts. For example, A_LONG,
// A_FLOAT, A_NOTHING yields {A_LONG, A_FLOAT}, and a leading A_NOTHING yields an empty list.
std::vector<short> readTypes(short first, va_list args)
{
    std::vector<short> types;
    short t = first;
    while (t != A_NOTHING && types.size() < maxDeclaredTypes) {
        types.push_back(t);
        t = static_cast<short>(va_arg(args, int));
    }
    return types;
}

// A_GIMME and A_CANT stand alone; other lists must be callable with typed arguments.
bool declarable(const std::vector<short>& types)
{
    if (types.size() == 1 && (types[0] == A_GIMME || types[0] == A_CANT))
        return true;
    return MethodCall::typedListSupported(types);
}

Attribute* attributeOf(t_class* c, t_symbol* name)
{
    // Null when the class or its record is missing, or when no attribute has that name.
    if (c == nullptr || c->c_host == nullptr)
        return nullptr;
    auto it = c->c_host->attributeByName.find(name);
    return it != c->c_host->attributeByName.end() ? HostObjects<Attribute>::get(it->second) : nullptr;
}

} // namespace

extern "C" {

t_class* class_new(const char* name, const method mnew, const method mfree, long size, const method, short type, ...)
{
    if (name == nullptr)
        return nullptr;
    va_list args;
    // The host API names `type` short; on this platform's calling convention
    // va_start does not depend on the last named argument's width.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start(args, type);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    // An empty constructor list, meaning the first type was A_NOTHING, skips the check below.
    std::vector<short> types = readTypes(type, args);
    va_end(args);
    if (!types.empty() && !declarable(types))
        return nullptr;
    auto* c = new t_class {};
    c->c_sym = gensym(name);
    // A size smaller than a t_object is raised to sizeof(t_object).
    c->c_size = std::max<long>(size, sizeof(t_object));
    c->c_new = mnew;
    c->c_free = mfree;
    // The record points back to its class; it is deleted only together with the class in
    // class_free.
    c->c_host = new ClassRecord;
    c->c_host->cls = c;
    c->c_host->constructorTypes = std::move(types);
    return c;
}

t_max_err class_addmethod(t_class* c, const method m, const char* name, ...)
{
    if (c == nullptr || c->c_host == nullptr || m == nullptr || name == nullptr)
        return MAX_ERR_INVALID_PTR;
    va_list args;
    va_start(args, name);
    // The first type comes from the variadic arguments, since `name` is the last named parameter.
    std::vector<short> types = readTypes(static_cast<short>(va_arg(args, int)), args);
    va_end(args);
    if (!declarable(types))
        return MAX_ERR_GENERIC;
    // Adding a method under a name already present replaces the earlier entry.
    c->c_host->methods[gensym(name)] = ClassRecord::Method {m, std::move(types)};
    return MAX_ERR_NONE;
}

t_max_err class_register(t_symbol* nameSpace, t_class* c)
{
    if (c == nullptr || c->c_host == nullptr || nameSpace == nullptr)
        return MAX_ERR_INVALID_PTR;
    // On failure the class stays without a namespace, so class_free may still delete it.
    t_max_err err = Runtime::get().classes.add(nameSpace, c);
    if (err == MAX_ERR_NONE) {
        c->c_host->nameSpace = nameSpace;
        c->c_flags |= CLASS_FLAG_REGISTERED;
        // The "box" namespace also sets CLASS_FLAG_BOX on top of the registered flag.
        if (nameSpace == gensym("box"))
            c->c_flags |= CLASS_FLAG_BOX;
    }
    return err;
}

t_class* class_findbyname(t_symbol* nameSpace, const t_symbol* classname)
{
    return Runtime::get().classes.find(nameSpace, classname);
}

// A registered class lives as long as the process: its objects and the
// registry refer to it. Only a class that was never registered can go.
t_max_err class_free(t_class* c)
{
    if (c == nullptr || c->c_host == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (c->c_host->nameSpace != nullptr)
        return MAX_ERR_GENERIC;
    // Attribute objects are freed before the record that lists them.
    for (t_object* attr : c->c_host->attributes)
        object_free(attr);
    delete c->c_host;
    delete c;
    return MAX_ERR_NONE;
}

t_max_err class_addattr(t_class* c, t_object* attr)
{
    Attribute* a = HostObjects<Attribute>::get(attr);
    if (c == nullptr || c->c_host == nullptr || a == nullptr)
        return MAX_ERR_INVALID_PTR;
    auto& byName = c->c_host->attributeByName;
    auto it = byName.find(a->name);
    // A same-named attribute is taken out of the ordered list and freed, so each name holds
    // exactly one attribute object.
    if (it != byName.end()) {
        std::erase(c->c_host->attributes, it->second);
        object_free(it->second);
    }
    byName[a->name] = attr;
    c->c_host->attributes.push_back(attr);
    return MAX_ERR_NONE;
}

t_object* class_attr_get(t_class* c, t_symbol* attrname)
{
    if (c == nullptr || c->c_host == nullptr)
        return nullptr;
    auto it = c->c_host->attributeByName.find(attrname);
    return it != c->c_host->attributeByName.end() ? it->second : nullptr;
}

t_max_err class_attr_addattr_atoms(t_class* c, const char* attrname, const char* attrname2, const t_symbol* type, long flags, long ac, t_atom* av)
{
    // The attribute-of-attribute is stored on the class attribute named `attrname`; if that
    // attribute does not exist, the call fails with MAX_ERR_GENERIC.
    Attribute* a = attributeOf(c, gensym(attrname));
    if (a == nullptr || attrname2 == nullptr)
        return MAX_ERR_GENERIC;
    Attribute::AttributeAttribute attribute;
    attribute.name = gensym(attrname2);
    attribute.type = const_cast<t_symbol*>(type);
    attribute.flags = flags;
    // Atoms are copied only when a positive count and an array are both given; otherwise the
    // stored list is empty.
    if (ac > 0 && av != nullptr)
        attribute.atoms.assign(av, av + ac);
    a->store(std::move(attribute));
    return MAX_ERR_NONE;
}

t_max_err class_attr_addattr_format(t_class* c, const char* attrname, const char* attrname2, const t_symbol* type, long flags, const char* fmt, ...)
{
    std::vector<t_atom> atoms;
    va_list args;
    va_start(args, fmt);
    // 's' reads a symbol, 'l' a long, 'i' an int, and 'f' or 'd' a double; any other character is
    // skipped without consuming an argument. For example, "l,f" with 3 and 0.5 gives [3, 0.5]. A
    // null format gives no atoms.
    for (const char* f = fmt != nullptr ? fmt : ""; *f != '\0'; ++f) {
        t_atom a {};
        if (*f == 's')
            atom_setsym(&a, va_arg(args, t_symbol*));
        else if (*f == 'l')
            atom_setlong(&a, va_arg(args, long));
        else if (*f == 'i')
            atom_setlong(&a, va_arg(args, int));
        else if (*f == 'f' || *f == 'd')
            atom_setfloat(&a, va_arg(args, double));
        else
            continue;
        atoms.push_back(a);
    }
    va_end(args);
    return class_attr_addattr_atoms(c, attrname, attrname2, type, flags, static_cast<long>(atoms.size()), atoms.data());
}

t_max_err class_attr_addattr_parse(t_class* c, const char* attrname, const char* attrname2, const t_symbol* type, long flags, const char* parsestr)
{
    // The text is parsed into atoms according to `type`, and the result is stored exactly as atoms
    // passed directly would be.
    std::vector<t_atom> atoms = Attribute::parseForType(type, parsestr);
    return class_attr_addattr_atoms(c, attrname, attrname2, type, flags, static_cast<long>(atoms.size()), atoms.data());
}

// Parameters are the host's inspector business; nothing to set up here.
t_max_err class_parameter_init(t_class* c)
{
    return c != nullptr ? MAX_ERR_NONE : MAX_ERR_INVALID_PTR;
}

t_object* attr_offset_array_new(const char* name, t_symbol* type, long size, long flags, method mget, method mset, long offsetcount, long offset)
{
    // A missing name or type, or any negative size, count offset or offset, yields null.
    if (name == nullptr || type == nullptr || offset < 0 || size < 0 || offsetcount < 0)
        return nullptr;
    auto attribute = std::make_unique<Attribute>();
    attribute->name = gensym(name);
    attribute->type = type;
    attribute->flags = flags;
    attribute->getter = mget;
    attribute->setter = mset;
    attribute->offset = offset;
    // attr_offset_new passes 0 for both `size` and `offsetcount`.
    attribute->arraySize = size;
    attribute->countOffset = offsetcount;
    t_object* self = HostObjects<Attribute>::create(std::move(attribute));
    // The attribute keeps its own object handle, so it can be identified later by that handle.
    if (self != nullptr)
        HostObjects<Attribute>::get(self)->self = self;
    return self;
}

t_object* attr_offset_new(const char* name, const t_symbol* type, long flags, const method mget, const method mset, long offset)
{
    return attr_offset_array_new(name, const_cast<t_symbol*>(type), 0, flags, mget, mset, 0, offset);
}

t_max_err attr_addfilter_clip(void* attr, double min, double max, long usemin, long usemax)
{
    Attribute* a = HostObjects<Attribute>::get(attr);
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    // The bounds are stored whether or not their flags are set; only non-zero `usemin` and
    // `usemax` turn clipping on.
    a->clipMin = usemin != 0;
    a->clipMax = usemax != 0;
    a->minimum = min;
    a->maximum = max;
    return MAX_ERR_NONE;
}

} // extern "C"
