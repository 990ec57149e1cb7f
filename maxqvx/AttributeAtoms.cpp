/*
 * Small helpers for the wrapper's attribute setters and getters. They read the first atom of a
 * message as a number or a switch and post an error through the object when it cannot be used.
 * They also build atom vectors of floats or symbols and copy them into a block allocated for the
 * host's getter.
 */
#include "AttributeAtoms.h"

#include <algorithm>
#include <cmath>

namespace maxqvx {

t_object* self(t_maxqvx* x)
{
    // The object header's embedded t_object, which the host's error messages need.
    return &x->header.z_ob;
}

bool isNumber(const t_atom* a)
{
    return atom_gettype(a) == A_LONG || (atom_gettype(a) == A_FLOAT && !std::isnan(atom_getfloat(a)));
}

bool isSymbol(long argc, const t_atom* argv)
{
    return argc > 0 && atom_gettype(argv) == A_SYM;
}

void missingOrInvalid(t_maxqvx* x, const char* name)
{
    object_error(self(x), "missing or invalid argument for %s", name);
}

long switchValue(t_maxqvx* x, long argc, t_atom* argv, const char* name)
{
    // A missing atom gives -1, like a negative result from maxqvx_get_boolean, so both get the
    // message.
    long on = argc > 0 ? maxqvx_get_boolean(argv) : -1;
    if (on < 0)
        missingOrInvalid(x, name);
    return on;
}

void applySwitch(t_maxqvx* x, long argc, t_atom* argv, const char* name, void (*apply)(t_maxqvx*, long))
{
    long const on = switchValue(x, argc, argv, name);
    if (on >= 0)
        apply(x, on);
}

bool numberValue(t_maxqvx* x, long argc, t_atom* argv, const char* name, double& value)
{
    if (argc < 1 || !isNumber(argv)) {
        missingOrInvalid(x, name);
        return false;
    }
    value = atom_getfloat(argv);
    return true;
}

std::vector<double> leadingNumbers(long argc, const t_atom* argv, long max)
{
    std::vector<double> v;
    // Stops at the first non-number or after max atoms: 1 2 foo 3 gives 1 and 2.
    for (long i = 0; i < std::min(argc, max) && isNumber(argv + i); ++i)
        v.push_back(atom_getfloat(argv + i));
    return v;
}

bool switchWord(t_maxqvx* x, long argc, t_atom* argv, void (*apply)(t_maxqvx*, long))
{
    // A number or a non-switch symbol returns false with no message, so the caller can still read
    // the atom as a value.
    if (!isSymbol(argc, argv))
        return false;
    long on = maxqvx_get_boolean(argv);
    if (on < 0)
        return false;
    apply(x, on);
    return true;
}

void mark(std::atomic<int32_t>& changed)
{
    // The release store makes writes made before the mark visible to a thread that reads it with
    // acquire ordering.
    changed.store(1, std::memory_order_release);
}

t_max_err getAtoms(long* argc, t_atom** argv, const std::vector<t_atom>& atoms)
{
    char alloc = 0;
    // At least one atom is allocated, so an empty vector still gets a block, while the count
    // reports the true size, possibly 0.
    if (atom_alloc_array(std::max<long>(static_cast<long>(atoms.size()), 1), argc, argv, &alloc) != MAX_ERR_NONE)
        return MAX_ERR_OUT_OF_MEM;
    std::copy(atoms.begin(), atoms.end(), *argv);
    *argc = static_cast<long>(atoms.size());
    return MAX_ERR_NONE;
}

std::vector<t_atom> floats(std::initializer_list<double> values)
{
    std::vector<t_atom> atoms(values.size());
    size_t i = 0;
    for (double v : values)
        atom_setfloat(&atoms[i++], v);
    return atoms;
}

std::vector<t_atom> symbols(std::initializer_list<const char*> names)
{
    std::vector<t_atom> atoms(names.size());
    size_t i = 0;
    for (const char* s : names)
        atom_setsym(&atoms[i++], gensym(s));
    return atoms;
}

} // namespace maxqvx
