/*
 * Checks AtomArrayRef's format checks and its text, its refusal of non-finite floats, and the
 * slash conversion of an Atom built from text. The helpers make single long, float and symbol
 * atoms.
 */
#include "maxmsp/MaxWrapperAtomRef.h"


#include "common/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using maxmsp::AtomArrayRef;

namespace maxmsptest {

namespace {

t_atom longAtom(t_atom_long v)
{
    t_atom a{};
    atom_setlong(&a, v);
    return a;
}

t_atom floatAtom(double v)
{
    t_atom a{};
    atom_setfloat(&a, v);
    return a;
}

t_atom symbolAtom(char const* s)
{
    t_atom a{};
    atom_setsym(&a, gensym(s));
    return a;
}

TEST(AtomArrayRef, FormatChecksFollowTheLetters)
{
    struct Case {
        std::vector<t_atom> atoms;
        char const* format;
        bool exact;
        bool passes;
    };
    // Each format letter checks one atom. With exact false, extra atoms pass but too few fail. "b"
    // takes long 0 or 1, a float or a symbol, but not long 2. "f" refuses a long, and an unknown
    // letter such as "x" fails.
    std::vector<Case> const cases = {
        {{longAtom(1), longAtom(2), longAtom(3)}, "ll", true, false},
        {{longAtom(1), longAtom(2), longAtom(3)}, "ll", false, true},
        {{longAtom(1)}, "ll", false, false},
        {{longAtom(0)}, "b", true, true},
        {{longAtom(1)}, "b", true, true},
        {{floatAtom(1.0)}, "b", true, true},
        {{symbolAtom("yes")}, "b", true, true},
        {{longAtom(2)}, "b", true, false},
        {{floatAtom(0.5)}, "f", true, true},
        {{longAtom(5)}, "f", true, false},
        {{longAtom(5)}, "i", true, true},
        {{floatAtom(5)}, "n", true, true},
        {{symbolAtom("a"), symbolAtom("b")}, "ss", true, true},
        {{longAtom(5)}, "x", true, false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.format);
        AtomArrayRef const atoms(static_cast<long>(c.atoms.size()), c.atoms.data());
        EXPECT_EQ(atoms.CheckAtomsFormat(c.format, c.exact), c.passes);
    }
}

TEST(AtomArrayRef, TextSeparatesAtomsBySingleBlanks)
{
    std::vector<t_atom> atoms = {longAtom(1), floatAtom(2.5), symbolAtom("foo")};
    // Atoms are joined by single blanks, no atoms give an empty string, and the smallest
    // t_atom_long prints in full.
    EXPECT_EQ(AtomArrayRef(3, atoms.data()).ToString(), "1 2.5 foo");
    EXPECT_EQ(AtomArrayRef(0, nullptr).ToString(), "");
    std::vector<t_atom> big = {longAtom(std::numeric_limits<t_atom_long>::min())};
    EXPECT_EQ(AtomArrayRef(1, big.data()).ToString(), "-9223372036854775808");
}

TEST(AtomArrayRef, NonFiniteFloatsAreRefused)
{
    std::vector<t_atom> nan = {floatAtom(std::nan(""))};
    std::vector<t_atom> huge = {floatAtom(1e300)};
    // Returns the kvx::Exception message, or "no exception" when f returns normally, so each check
    // compares a single string.
    auto message = [](auto&& f) -> std::string {
        try {
            f();
        } catch (kvx::Exception const& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(message([&] { AtomArrayRef(1, nan.data()).ToString(); }), "Oups : NaN detected !");
    EXPECT_EQ(message([&] { AtomArrayRef(1, nan.data()).CheckAtomsFormat("b", true); }), "Oups : NaN detected !");
    // 1e300 is finite as a double but is still refused as Inf. A NaN fails in CheckAtomsFormat as
    // well as in ToString.
    EXPECT_EQ(message([&] { AtomArrayRef(1, huge.data()).ToString(); }), "Oups : Inf detected !");
}

TEST(Atom, BackslashesOfTextsBecomeSlashes)
{
    maxmsp::Atom const atom(kvx::String("C:\\dir\\a.wav"));
    EXPECT_STREQ(atom_getsym(&atom.Get())->s_name, "C:/dir/a.wav");
}

} // namespace

} // namespace maxmsptest
