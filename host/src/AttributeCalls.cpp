// The calls of the host API that read and write objects' attributes.

#include "Attribute.h"
#include "ClassRecord.h"
#include "HostObjects.h"
#include "ObjectRecord.h"
#include "SymbolTable.h"

#include <algorithm>
#include <cstring>

using namespace maxhost;

namespace {

// An attribute is found through the object's class, by a map from name to attribute object. An
// unknown object, a null name or a name the class never registered gives null.
Attribute* attributeOf(void* x, t_symbol* name)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || name == nullptr)
        return nullptr;
    auto& byName = record->cls->c_host->attributeByName;
    auto it = byName.find(name);
    return it != byName.end() ? HostObjects<Attribute>::get(it->second) : nullptr;
}

// Reads an attribute into a local vector of atoms.
std::vector<t_atom> valuesOf(void* x, t_symbol* s)
{
    // The atoms are copied into a vector so that the block the getter allocated is freed here.
    // When the read fails the vector is empty.
    long ac = 0;
    t_atom* av = nullptr;
    std::vector<t_atom> values;
    if (object_attr_getvalueof(x, s, &ac, &av) == MAX_ERR_NONE && av != nullptr)
        values.assign(av, av + ac);
    sysmem_freeptr(av);
    return values;
}

bool isAttributeName(const t_atom& a)
{
    // A word such as "@size" starts an attribute's arguments; "@" on its own does not.
    return a.a_type == A_SYM && a.a_w.w_sym != nullptr && a.a_w.w_sym->s_name[0] == '@' && a.a_w.w_sym->s_name[1] != '\0';
}

// The block holds at least one atom, so its size is never zero even for an empty list. The caller
// frees it with the sysmem calls.
t_max_err copyOut(const std::vector<t_atom>& atoms, long* argc, t_atom** argv)
{
    if (argc == nullptr || argv == nullptr)
        return MAX_ERR_INVALID_PTR;
    *argc = static_cast<long>(atoms.size());
    *argv = reinterpret_cast<t_atom*>(sysmem_newptr(static_cast<long>(std::max<size_t>(atoms.size(), 1) * sizeof(t_atom))));
    if (*argv == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    std::copy(atoms.begin(), atoms.end(), *argv);
    return MAX_ERR_NONE;
}

} // namespace

extern "C" {

t_object* object_attr_get(void* x, t_symbol* attrname)
{
    Attribute* a = attributeOf(x, attrname);
    // This returns the attribute object itself, the same one a getter or setter receives, not the
    // value.
    return a != nullptr ? a->self : nullptr;
}

t_max_err object_attr_setvalueof(void* x, t_symbol* s, long argc, t_atom* argv)
{
    Attribute* a = attributeOf(x, s);
    if (a == nullptr)
        return MAX_ERR_GENERIC;
    // A negative count, or atoms promised but missing, is rejected before any clip or setter runs.
    if (argc < 0 || (argc > 0 && argv == nullptr))
        return MAX_ERR_INVALID_PTR;
    return a->set(x, argc, argv);
}

t_max_err object_attr_getvalueof(void* x, t_symbol* s, long* argc, t_atom** argv)
{
    Attribute* a = attributeOf(x, s);
    if (a == nullptr)
        return MAX_ERR_GENERIC;
    return a->get(x, argc, argv);
}

t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long c)
{
    t_atom a {};
    atom_setlong(&a, c);
    return object_attr_setvalueof(x, s, 1, &a);
}

t_atom_long object_attr_getlong(void* x, t_symbol* s)
{
    std::vector<t_atom> values = valuesOf(x, s);
    // When the read fails or gives no atoms the result is 0, which is also what a stored 0
    // returns.
    return values.empty() ? 0 : atom_getlong(&values[0]);
}

t_max_err object_attr_setfloat(void* x, t_symbol* s, t_atom_float c)
{
    t_atom a {};
    atom_setfloat(&a, c);
    return object_attr_setvalueof(x, s, 1, &a);
}

t_atom_float object_attr_getfloat(void* x, t_symbol* s)
{
    std::vector<t_atom> values = valuesOf(x, s);
    return values.empty() ? 0 : atom_getfloat(&values[0]);
}

t_max_err object_attr_setsym(void* x, t_symbol* s, t_symbol* c)
{
    t_atom a {};
    atom_setsym(&a, c);
    return object_attr_setvalueof(x, s, 1, &a);
}

t_symbol* object_attr_getsym(void* x, t_symbol* s)
{
    std::vector<t_atom> values = valuesOf(x, s);
    // When the read fails or gives no atoms the result is the empty symbol.
    return values.empty() ? gensym("") : atom_getsym(&values[0]);
}

t_max_err object_attr_getnames(void* x, long* argc, t_symbol*** argv)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || argc == nullptr || argv == nullptr)
        return MAX_ERR_INVALID_PTR;
    // The names come in the class's list order. The caller frees only the pointer array; the
    // symbols are not copied.
    const auto& attributes = record->cls->c_host->attributes;
    *argc = static_cast<long>(attributes.size());
    *argv = reinterpret_cast<t_symbol**>(sysmem_newptr(static_cast<long>(std::max<size_t>(attributes.size(), 1) * sizeof(t_symbol*))));
    if (*argv == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    for (size_t i = 0; i < attributes.size(); ++i)
        (*argv)[i] = HostObjects<Attribute>::get(attributes[i])->name;
    return MAX_ERR_NONE;
}

t_max_err object_attr_attr_setvalueof(void* x, t_symbol* attrname, t_symbol* attrname2, long argc, t_atom* argv)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr || attributeOf(x, attrname) == nullptr || attrname2 == nullptr || argc < 0 || (argc > 0 && argv == nullptr))
        return MAX_ERR_INVALID_PTR;
    // Values set on one object are kept under the pair of attribute and attribute-attribute, and a
    // new value replaces any earlier one. The record's lock guards the map against other threads
    // using the same record.
    std::lock_guard guard(record->lock);
    record->attributeAttributes[{attrname, attrname2}] = std::vector<t_atom>(argv, argv + argc);
    return MAX_ERR_NONE;
}

t_max_err object_attr_attr_getvalueof(void* x, t_symbol* attrname, t_symbol* attrname2, long* argc, t_atom** argv)
{
    ObjectRecord* record = recordOf(x);
    Attribute* a = attributeOf(x, attrname);
    if (record == nullptr || a == nullptr)
        return MAX_ERR_INVALID_PTR;
    {
        // A value set on this object takes precedence over the one the class declared. It is
        // copied out while the lock is still held.
        std::lock_guard guard(record->lock);
        auto it = record->attributeAttributes.find({attrname, attrname2});
        if (it != record->attributeAttributes.end())
            return copyOut(it->second, argc, argv);
    }
    // When neither this object nor the class holds a value for the name, the call fails with
    // MAX_ERR_GENERIC.
    const Attribute::AttributeAttribute* found = a->find(attrname2);
    if (found == nullptr)
        return MAX_ERR_GENERIC;
    return copyOut(found->atoms, argc, argv);
}

// This returns the index of the first "@name" word: for "3 4 @size 2" it is 2. It returns ac when
// there is none and 0 for an empty list.
long attr_args_offset(short ac, t_atom* av)
{
    if (ac <= 0 || av == nullptr)
        return 0;
    for (short i = 0; i < ac; ++i)
        if (isAttributeName(av[i]))
            return i;
    return ac;
}

void attr_args_process(void* x, short ac, t_atom* av)
{
    if (recordOf(x) == nullptr || ac <= 0 || av == nullptr)
        return;
    // Each "@name" takes the atoms up to the next "@name". For "1 @size 3 4 @color red", size gets
    // 3 4 and color gets red. An unknown name is reported and its atoms skipped, and processing
    // goes on.
    long i = attr_args_offset(ac, av);
    while (i < ac) {
        // The leading '@' is dropped to get the attribute's name.
        t_symbol* name = gensym(av[i].a_w.w_sym->s_name + 1);
        long end = i + 1;
        while (end < ac && !isAttributeName(av[end]))
            ++end;
        if (attributeOf(x, name) == nullptr)
            object_error(static_cast<t_object*>(x), "no attribute named \"%s\"", name->s_name);
        else
            object_attr_setvalueof(x, name, end - i - 1, av + i + 1);
        i = end;
    }
}

t_max_err attr_dictionary_process(void* x, t_dictionary* d)
{
    if (recordOf(x) == nullptr || d == nullptr)
        return MAX_ERR_INVALID_PTR;
    long count = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != MAX_ERR_NONE)
        return MAX_ERR_GENERIC;
    for (long i = 0; i < count; ++i) {
        // Keys that name no attribute are skipped without an error. Each key's atoms are copied,
        // applied and then freed before the next key.
        if (attributeOf(x, keys[i]) == nullptr)
            continue;
        long ac = 0;
        t_atom* av = nullptr;
        if (dictionary_copyatoms(d, keys[i], &ac, &av) == MAX_ERR_NONE)
            object_attr_setvalueof(x, keys[i], ac, av);
        sysmem_freeptr(av);
    }
    dictionary_freekeys(d, count, keys);
    return MAX_ERR_NONE;
}

t_max_err attr_dictionary_check(void* x, t_dictionary* d)
{
    // This checks only that the object is known and the dictionary is present; nothing is read.
    return recordOf(x) != nullptr && d != nullptr ? MAX_ERR_NONE : MAX_ERR_INVALID_PTR;
}

} // extern "C"
