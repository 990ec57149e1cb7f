// Dictionaries, atom arrays, hash tables and memory blocks through the host API.

#include "ext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value. The names are copied into strings before dictionary_freekeys releases the key
// array.
std::vector<std::string> keysOf(t_dictionary* d)
{
    long count = 0;
    t_symbol** keys = nullptr;
    EXPECT_EQ(dictionary_getkeys_ordered(d, &count, &keys), MAX_ERR_NONE);
    std::vector<std::string> names;
    for (long i = 0; i < count; ++i)
        names.push_back(keys[i]->s_name);
    dictionary_freekeys(d, count, keys);
    return names;
}

TEST(Dictionary, KeepsInsertionOrderAndReplacesInPlace)
{
    t_dictionary* d = dictionary_new();
    // "/z" is appended first as a long and later as a symbol; the expected key order shows the
    // second append keeps the first one's place while changing its type.
    dictionary_appendlong(d, gensym("/z"), 1);
    dictionary_appendfloat(d, gensym("/a"), 0.5);
    t_atom names[2];
    atom_setsym(names, gensym("left"));
    atom_setsym(names + 1, gensym("right"));
    dictionary_appendatoms(d, gensym("/m"), 2, names);
    dictionary_appendatomarray(d, gensym("/empty"), reinterpret_cast<t_object*>(atomarray_new(0, nullptr)));
    dictionary_appendsym(d, gensym("/z"), gensym("again"));
    EXPECT_EQ(keysOf(d), (std::vector<std::string> {"/z", "/a", "/m", "/empty"}));

    t_symbol* z = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("/z"), &z), MAX_ERR_NONE);
    EXPECT_STREQ(z->s_name, "again");
    // A single float is not an atom-array entry, yet dictionary_copyatoms still gives it back as
    // one atom below.
    EXPECT_FALSE(dictionary_entryisatomarray(d, gensym("/a")));
    EXPECT_TRUE(dictionary_entryisatomarray(d, gensym("/m")));
    EXPECT_TRUE(dictionary_entryisatomarray(d, gensym("/empty")));

    long ac = 0;
    t_atom* av = nullptr;
    // Each copy is handed to the caller, which frees it with sysmem_freeptr before ac and av are
    // reused for the next key.
    ASSERT_EQ(dictionary_copyatoms(d, gensym("/m"), &ac, &av), MAX_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_STREQ(atom_getsym(av + 1)->s_name, "right");
    sysmem_freeptr(av);
    ASSERT_EQ(dictionary_copyatoms(d, gensym("/empty"), &ac, &av), MAX_ERR_NONE);
    EXPECT_EQ(ac, 0);
    sysmem_freeptr(av);
    ASSERT_EQ(dictionary_copyatoms(d, gensym("/a"), &ac, &av), MAX_ERR_NONE);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atom_getfloat(av), 0.5);
    sysmem_freeptr(av);

    t_atom single;
    EXPECT_EQ(dictionary_getatom(d, gensym("/missing"), &single), MAX_ERR_GENERIC);
    EXPECT_EQ(dictionary_deleteentry(d, gensym("/a")), MAX_ERR_NONE);
    // Four distinct keys less the deleted "/a"; the replaced "/z" counts once.
    EXPECT_EQ(dictionary_getentrycount(d), 3);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("/a")));
    EXPECT_EQ(object_free(d), MAX_ERR_NONE);
    EXPECT_EQ(object_free(d), MAX_ERR_INVALID_PTR) << "a freed object is not freed twice";
}

TEST(Dictionary, IsFoundAmongConstructorArguments)
{
    t_dictionary* d = dictionary_new();
    t_atom args[3];
    atom_setlong(args, 1);
    atom_setobj(args + 1, d);
    atom_setsym(args + 2, gensym("x"));
    // The dictionary is found at index 1 of three atoms, but with argc 1 only the leading long is
    // examined, so nothing is found.
    EXPECT_EQ(object_dictionaryarg(3, args), d);
    EXPECT_EQ(object_dictionaryarg(1, args), nullptr);
    EXPECT_STREQ(object_classname(d)->s_name, "dictionary");
    object_free(d);
}

TEST(AtomArray, GrowsAndCopies)
{
    t_atom a;
    atom_setlong(&a, 4);
    t_atomarray* array = atomarray_new(1, &a);
    atom_setsym(&a, gensym("x"));
    atomarray_appendatom(array, &a);
    EXPECT_EQ(atomarray_getsize(array), 2);
    t_atomarray* copy = atomarray_duplicate(array);
    // Clearing the original leaves the duplicate's two atoms intact.
    atomarray_clear(array);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(copy, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), 4);
    // Index 2 is past the last of two atoms, whose indices are 0 and 1.
    EXPECT_EQ(atomarray_getindex(copy, 2, &a), MAX_ERR_GENERIC);
    object_free(array);
    object_free(copy);
}

TEST(HashTable, StoresNumbersAndObjectsBySymbol)
{
    t_hashtab* table = hashtab_new(0);
    hashtab_storelong(table, gensym("1"), 44100);
    t_dictionary* inside = dictionary_new();
    hashtab_store(table, gensym("d"), reinterpret_cast<t_object*>(inside));
    t_atom_long value = 0;
    EXPECT_EQ(hashtab_lookuplong(table, gensym("1"), &value), MAX_ERR_NONE);
    EXPECT_EQ(value, 44100);
    EXPECT_EQ(hashtab_lookuplong(table, gensym("2"), &value), MAX_ERR_GENERIC);
    // "d" exists but holds an object, so reading it as a long fails as a missing key does; getsize
    // still counts both entries.
    EXPECT_EQ(hashtab_lookuplong(table, gensym("d"), &value), MAX_ERR_GENERIC);
    EXPECT_EQ(hashtab_getsize(table), 2);
    // chuck frees the table but not what it holds
    EXPECT_EQ(hashtab_chuck(table), MAX_ERR_NONE);
    EXPECT_EQ(object_free(inside), MAX_ERR_NONE);
}

TEST(SysMem, BlocksKnowTheirSizeAndRefuseAbsurdOnes)
{
    char* p = sysmem_newptrclear(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 10);
    EXPECT_EQ(p[9], 0);
    // The block may move, so p is taken from the return value.
    p = sysmem_resizeptr(p, 100);
    EXPECT_EQ(sysmem_ptrsize(p), 100);
    sysmem_freeptr(p);
    sysmem_freeptr(nullptr);
    // Negative and very large requests give back null instead of a block.
    EXPECT_EQ(sysmem_newptr(-1), nullptr);
    EXPECT_EQ(sysmem_newptr(7L * 1024 * 1024 * 1024), nullptr);
}

TEST(Atoms, ConvertBetweenKindsWithoutUndefinedCasts)
{
    t_atom a;
    atom_setfloat(&a, 1e300);
    // An out-of-range float saturates to INT64_MAX, and -2.9 truncates toward zero to -2.
    EXPECT_EQ(atom_getlong(&a), INT64_MAX);
    atom_setfloat(&a, -2.9);
    EXPECT_EQ(atom_getlong(&a), -2);
    atom_setlong(&a, 3);
    EXPECT_EQ(atom_getfloat(&a), 3.0);
    EXPECT_STREQ(atom_getsym(&a)->s_name, "");
    long ac = 0;
    t_atom* av = nullptr;
    // The text parses into four atoms, and atom_gettext turns them back into the same text.
    ASSERT_EQ(atom_setparse(&ac, &av, "/gain 3 0.5 left"), MAX_ERR_NONE);
    long size = 0;
    char* text = nullptr;
    atom_gettext(ac, av, &size, &text, 0);
    EXPECT_STREQ(text, "/gain 3 0.5 left");
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    // An unmatched quote makes the parse fail.
    EXPECT_EQ(atom_setparse(&ac, &av, "\"open"), MAX_ERR_GENERIC);
}

} // namespace
