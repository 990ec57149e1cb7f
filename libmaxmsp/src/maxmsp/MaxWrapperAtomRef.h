#pragma once

#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"
#include "containers/Vector.h"

namespace maxmsp {

// One host atom, not owned.
class AtomRef {
public:
    explicit AtomRef(t_atom* atom) noexcept : atom(atom) {}

    t_atom* Get() const noexcept { return atom; }
    short GetType() const noexcept { return atom->a_type; }
    t_atom_long GetLong() const noexcept { return atom_getlong(atom); }
    t_symbol* GetSymbol() const noexcept { return atom_getsym(atom); }
    // Narrowed to 32 bits; throws for a NaN, and for an infinity or a value
    // beyond the 32-bit range.
    float GetFloat() const;
    // Integers in decimal, floats as the library writes them, symbols by name;
    // anything else is empty.
    kvx::String ToString() const;

private:
    t_atom* atom;
};

// The atoms of a host call, in order, valid while the call lasts.
class AtomArrayRef : public kvx::Vector<AtomRef> {
public:
    AtomArrayRef(long ac, t_atom* av);

    // One letter per atom: "b" 0 or 1 (non-numbers pass), "f" float, "i"/"l"
    // integer, "n" number, "s" symbol. Exact asks for no further atoms.
    bool CheckAtomsFormat(char const* format, bool exact) const;
    // The atoms' texts separated by single blanks.
    kvx::String ToString() const;
};

// An atom by value, laid out exactly as a host atom, so that the storage of a
// kvx::Vector<Atom> is a host atom array.
class Atom {
public:
    Atom() noexcept : atom{} {}
    explicit Atom(t_atom const& hostAtom) noexcept : atom(hostAtom) {}
    explicit Atom(t_atom_long value) noexcept;
    explicit Atom(double value) noexcept;
    // The symbol of the text with every backslash turned into a slash.
    explicit Atom(kvx::String const& text);

    t_atom const& Get() const noexcept { return atom; }

private:
    t_atom atom;
};

static_assert(sizeof(Atom) == sizeof(t_atom), "an array of Atom is handed to the host as its atoms");

inline t_atom* HostAtoms(kvx::Vector<Atom>& atoms) noexcept
{
    return reinterpret_cast<t_atom*>(atoms.Data());
}

} // namespace maxmsp
