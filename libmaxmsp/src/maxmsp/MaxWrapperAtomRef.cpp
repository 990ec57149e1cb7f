/*
 * Reads host atoms by reference, checks their types against a letter pattern, turns them into
 * text, and builds host atoms by value.
 */
#include "maxmsp/MaxWrapperAtomRef.h"

#include "common/Exception.h"

#include <cmath>

namespace maxmsp {

float AtomRef::GetFloat() const
{
    double const value = atom_getfloat(atom);
    // NaN is caught on the double, before narrowing, and infinity is checked after it. So a finite
    // double too large for a float, such as 1e39, becomes infinite and also throws.
    if (std::isnan(value))
        KVX_THROW("Oups : NaN detected !");
    auto const narrowed = static_cast<float>(value);
    if (std::isinf(narrowed))
        KVX_THROW("Oups : Inf detected !");
    return narrowed;
}

kvx::String AtomRef::ToString() const
{
    switch (atom->a_type) {
    case A_LONG:
        return kvx::String(static_cast<long long>(atom->a_w.w_long));
    case A_FLOAT:
        // Floats go through GetFloat, so a NaN or out-of-range float atom makes ToString throw.
        return kvx::String(GetFloat());
    case A_SYM:
        return atom->a_w.w_sym != nullptr ? kvx::String(atom->a_w.w_sym->s_name) : kvx::String();
    default:
        return {};
    }
}

AtomArrayRef::AtomArrayRef(long ac, t_atom* av)
{
    // A zero or negative count, or a null array, leaves the array empty. Each element refers into
    // the host's array, which is not copied.
    if (ac <= 0 || av == nullptr)
        return;
    Reserve(static_cast<unsigned long>(ac));
    for (long i = 0; i < ac; ++i)
        PushBack(AtomRef(av + i));
}

bool AtomArrayRef::CheckAtomsFormat(char const* format, bool exact) const
{
    unsigned long const letters = std::char_traits<char>::length(format);
    // Exact requires the count to equal the number of letters; otherwise extra atoms are allowed,
    // so "fs" accepts three atoms unless exact is set.
    if (exact ? Size() != letters : Size() < letters)
        return false;
    for (unsigned long i = 0; i < letters; ++i) {
        AtomRef const& a = (*this)[i];
        short const type = a.GetType();
        bool passes = false;
        switch (format[i]) {
        case 'b':
            if (type == A_LONG)
                passes = static_cast<float>(a.GetLong()) == 0.f || static_cast<float>(a.GetLong()) == 1.f;
            else if (type == A_FLOAT)
                passes = a.GetFloat() == 0.f || a.GetFloat() == 1.f;
            else
                passes = true;
            break;
        case 'f':
            passes = type == A_FLOAT;
            break;
        case 'i':
        case 'l':
            passes = type == A_LONG;
            break;
        case 'n':
            passes = type == A_LONG || type == A_FLOAT;
            break;
        case 's':
            passes = type == A_SYM;
            break;
        // An unknown letter fails the whole check.
        default:
            passes = false;
        }
        if (!passes)
            return false;
    }
    return true;
}

kvx::String AtomArrayRef::ToString() const
{
    kvx::String text;
    for (AtomRef const& a : *this) {
        text.Append(a.ToString());
        text.Append(' ');
    }
    // Drops the blank appended after the last atom.
    text.RemoveTrailingSpaces();
    return text;
}

Atom::Atom(t_atom_long value) noexcept : atom{}
{
    atom_setlong(&atom, value);
}

Atom::Atom(double value) noexcept : atom{}
{
    atom_setfloat(&atom, value);
}

Atom::Atom(kvx::String const& text) : atom{}
{
    atom_setsym(&atom, gensym(text.Replacing('\\', '/').GetCString()));
}

} // namespace maxmsp
