/*
 * Routes a message to an object. It tries a declared method of that name, then the int, float and
 * list fallbacks, then an attribute set or get, then anything; otherwise it posts an error. A
 * method declared with A_GIMME gets the raw atoms; other methods get typed arguments that convert
 * builds for MethodCall. Setting or reading an attribute by message obeys the attribute's opaque
 * and defer flags.
 */
#include "MessageDelivery.h"

#include "Attribute.h"
#include "ClassRecord.h"
#include "HostObjects.h"
#include "ObjectRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include <cstring>

namespace maxhost {

namespace {

bool isNumber(const t_atom& a)
{
    return a.a_type == A_LONG || a.a_type == A_FLOAT;
}

t_max_err callDeclared(void* x, t_symbol* s, const ClassRecord::Method& m, long ac, t_atom* av)
{
    // A method declared with A_GIMME alone receives the selector and atoms unchanged.
    if (m.types.size() == 1 && m.types[0] == A_GIMME) {
        MethodCall::gimme(m.fn, x, s, ac, av);
        return MAX_ERR_NONE;
    }
    std::vector<MethodCall::Argument> args;
    if (!MessageDelivery::convert(x, s, m.types, ac, av, args))
        return MAX_ERR_GENERIC;
    MethodCall::typed(m.fn, true, x, args);
    return MAX_ERR_NONE;
}

const ClassRecord::Method* callable(const ClassRecord* c, t_symbol* name)
{
    const ClassRecord::Method* m = c->find(name);
    // A method declared A_CANT cannot be reached by a message and counts as absent.
    if (m == nullptr || (m->types.size() == 1 && m->types[0] == A_CANT))
        return nullptr;
    return m;
}

Attribute* attributeOf(const ClassRecord* c, t_symbol* name)
{
    auto it = c->attributeByName.find(name);
    // The table entry is used only if it is a host Attribute object.
    return it != c->attributeByName.end() ? HostObjects<Attribute>::get(it->second) : nullptr;
}

void* deferredSet(void* x, t_symbol* s, long ac, t_atom* av)
{
    object_attr_setvalueof(x, s, ac, av);
    return nullptr;
}

t_max_err setByMessage(void* x, Attribute& a, long ac, t_atom* av)
{
    if (a.flags & ATTR_SET_OPAQUE_USER) {
        object_error(static_cast<t_object*>(x), "attribute \"%s\" cannot be set by a message", a.name->s_name);
        return MAX_ERR_GENERIC;
    }
    // The count is capped at 32767 because defer takes a short.
    auto count = static_cast<short>(std::min(ac, 32767L));
    // The low-priority flags are checked first, so an attribute carrying both kinds of flag is set
    // through defer_low.
    if (a.flags & (ATTR_SET_DEFER_LOW | ATTR_SET_USURP_LOW)) {
        defer_low(x, reinterpret_cast<method>(&deferredSet), a.name, count, av);
        return MAX_ERR_NONE;
    }
    if (a.flags & (ATTR_SET_DEFER | ATTR_SET_USURP)) {
        defer(x, reinterpret_cast<method>(&deferredSet), a.name, count, av);
        return MAX_ERR_NONE;
    }
    return a.set(x, ac, av);
}

t_max_err getByMessage(void* x, Attribute& a)
{
    if (a.flags & ATTR_GET_OPAQUE_USER) {
        object_error(static_cast<t_object*>(x), "attribute \"%s\" cannot be read by a message", a.name->s_name);
        return MAX_ERR_GENERIC;
    }
    long ac = 0;
    t_atom* av = nullptr;
    t_max_err err = a.get(x, &ac, &av);
    t_object* dumpout = nullptr;
    // The value is sent only when the object registered a dumpout outlet and the get succeeded.
    if (err == MAX_ERR_NONE && object_obex_lookup(x, sym("dumpout"), &dumpout) == MAX_ERR_NONE && dumpout != nullptr)
        outlet_anything(dumpout, a.name, static_cast<short>(std::min(ac, 32767L)), av);
    // av is freed whatever get returned.
    sysmem_freeptr(av);
    return err;
}

} // namespace

bool MessageDelivery::convert(void* x, t_symbol* s, const std::vector<short>& types, long ac, const t_atom* av,
                              std::vector<MethodCall::Argument>& out)
{
    out.clear();
    for (size_t i = 0; i < types.size(); ++i) {
        // Declared types beyond the atoms given get a null atom, which yields the default 0, 0.0
        // or empty symbol.
        const t_atom* a = static_cast<long>(i) < ac ? av + i : nullptr;
        MethodCall::Argument arg {};
        switch (types[i]) {
        case A_LONG:
        case A_DEFLONG:
            arg.kind = A_LONG;
            // Either kind of number is accepted and converted by atom_getlong; a symbol is
            // refused.
            if (a != nullptr && !isNumber(*a))
                break;
            arg.l = a != nullptr ? atom_getlong(a) : 0;
            out.push_back(arg);
            continue;
        case A_FLOAT:
        case A_DEFFLOAT:
            arg.kind = A_FLOAT;
            if (a != nullptr && !isNumber(*a))
                break;
            arg.f = a != nullptr ? atom_getfloat(a) : 0.0;
            out.push_back(arg);
            continue;
        // Every other declared type, A_SYM and A_DEFSYM included, takes a symbol.
        default:
            arg.kind = A_SYM;
            if (a != nullptr && a->a_type != A_SYM)
                break;
            arg.s = a != nullptr ? a->a_w.w_sym : sym("");
            out.push_back(arg);
            continue;
        }
        // This line is reached only through a break, when an atom's kind did not fit its slot.
        object_error(static_cast<t_object*>(x), "bad arguments for message \"%s\"", s != nullptr ? s->s_name : "");
        return false;
    }
    return true;
}

t_max_err MessageDelivery::deliver(void* x, t_symbol* s, long ac, t_atom* av)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || s == nullptr)
        return MAX_ERR_INVALID_PTR;
    // A negative count, or a positive count with no atoms, is refused before av is read.
    if (ac < 0 || (ac > 0 && av == nullptr))
        return MAX_ERR_INVALID_PTR;
    const ClassRecord* c = record->cls->c_host;

    if (const ClassRecord::Method* m = callable(c, s))
        return callDeclared(x, s, *m, ac, av);

    t_symbol* intSym = sym("int");
    t_symbol* floatSym = sym("float");
    t_symbol* listSym = sym("list");
    // A list of one number is handled like int or float.
    bool single = ac == 1 && isNumber(av[0]);
    if (s == intSym || s == floatSym || (s == listSym && single)) {
        // Example: list 3 tries int and then float; float 2.5 with no float method goes to int as
        // the other type.
        t_symbol* own = s != listSym ? s : (av[0].a_type == A_LONG ? intSym : floatSym);
        t_symbol* other = own == intSym ? floatSym : intSym;
        if (own != s)
            if (const ClassRecord::Method* m = callable(c, own))
                return callDeclared(x, own, *m, ac, av);
        if (const ClassRecord::Method* m = callable(c, other))
            return callDeclared(x, other, *m, ac, av);
    }
    // An int or float that no number method took goes to a list method as a one-item list.
    if (s == intSym || s == floatSym)
        if (const ClassRecord::Method* m = callable(c, listSym))
            return callDeclared(x, listSym, *m, ac, av);

    if (Attribute* a = attributeOf(c, s))
        return setByMessage(x, *a, ac, av);
    // A name like getcolor reads the attribute color; a bare "get" is never taken as a getter.
    if (std::strncmp(s->s_name, "get", 3) == 0 && s->s_name[3] != '\0')
        if (Attribute* a = attributeOf(c, sym(s->s_name + 3)))
            return getByMessage(x, *a);

    // The anything handler receives the original selector.
    if (const ClassRecord::Method* m = callable(c, sym("anything")))
        return callDeclared(x, s, *m, ac, av);

    object_error(static_cast<t_object*>(x), "doesn't understand \"%s\"", s->s_name);
    return MAX_ERR_GENERIC;
}

} // namespace maxhost
