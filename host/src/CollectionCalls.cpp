// Atom arrays, dictionaries and hash tables.

#include "Collections.h"
#include "HostObjects.h"

#include <algorithm>

using namespace maxhost;

namespace {

// Resolves an opaque handle to its atom array implementation through HostObjects; every caller
// below treats a null result as an invalid pointer.
AtomArray* arrayOf(const void* x)
{
    return HostObjects<AtomArray>::get(x);
}

Dictionary* dictOf(const void* x)
{
    return HostObjects<Dictionary>::get(x);
}

HashTable* tableOf(const void* x)
{
    return HostObjects<HashTable>::get(x);
}

// Gives the caller a fresh sysmem buffer it must free. At least one atom's worth is requested, so
// an empty source (count 0) still asks for sizeof(t_atom) bytes and reports *ac as 0. Both out
// pointers are checked before anything is allocated.
t_max_err copyAtoms(const t_atom* begin, long count, long* ac, t_atom** av)
{
    if (ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    *av = reinterpret_cast<t_atom*>(sysmem_newptr(std::max(count, 1L) * static_cast<long>(sizeof(t_atom))));
    if (*av == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    std::copy(begin, begin + count, *av);
    *ac = count;
    return MAX_ERR_NONE;
}

// Stores under the dictionary's lock. A null key is refused here, which keeps null keys out of the
// entry list, so later lookups with a null key find nothing.
t_max_err put(t_dictionary* d, t_symbol* key, Dictionary::Kind kind, const t_atom& atom)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr || key == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(dict->lock);
    dict->put(key, kind, atom);
    return MAX_ERR_NONE;
}

// Runs f on the entry under the dictionary's lock; `missing` without the
// dictionary or the entry.
template <typename R, typename F>
R onEntry(t_dictionary* d, t_symbol* key, R missing, F f)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr)
        return missing;
    std::lock_guard guard(dict->lock);
    // A null or unknown key simply matches no entry, so the caller gets `missing`.
    Dictionary::Entry* e = dict->find(key);
    return e != nullptr ? f(*e) : missing;
}

// The entry's single atom, for the typed getters.
t_max_err singleAtom(t_dictionary* d, t_symbol* key, t_atom* out)
{
    // The dictionary is checked first so that a bad handle reports MAX_ERR_INVALID_PTR while a
    // missing key reports MAX_ERR_GENERIC. For array and dictionary entries the atom copied out is
    // the A_OBJ holding the owned object.
    if (dictOf(d) == nullptr || out == nullptr)
        return MAX_ERR_INVALID_PTR;
    return onEntry(d, key, t_max_err(MAX_ERR_GENERIC), [out](Dictionary::Entry& e) {
        *out = e.atom;
        return t_max_err(MAX_ERR_NONE);
    });
}

// Overwrites any value already under the key; an object held by the old value is not freed here.
t_max_err storeValue(t_hashtab* x, t_symbol* key, const t_atom& value)
{
    HashTable* table = tableOf(x);
    if (table == nullptr || key == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(table->lock);
    table->values[key] = value;
    return MAX_ERR_NONE;
}

// Copies the value out under the lock, so the caller's atom stays usable after the lock is
// released.
t_max_err lookupValue(t_hashtab* x, t_symbol* key, t_atom* value)
{
    HashTable* table = tableOf(x);
    if (table == nullptr || key == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(table->lock);
    auto it = table->values.find(key);
    if (it == table->values.end())
        return MAX_ERR_GENERIC;
    *value = it->second;
    return MAX_ERR_NONE;
}

} // namespace

extern "C" {

// Atom arrays.

t_atomarray* atomarray_new(long ac, t_atom* av)
{
    // The atoms are copied in, so av may be released after the call; a non-positive count or null
    // av gives an empty array.
    auto impl = std::make_unique<AtomArray>();
    if (ac > 0 && av != nullptr)
        impl->atoms.assign(av, av + ac);
    return reinterpret_cast<t_atomarray*>(HostObjects<AtomArray>::create(std::move(impl)));
}

t_max_err atomarray_setatoms(t_atomarray* x, long ac, t_atom* av)
{
    AtomArray* a = arrayOf(x);
    // A count of zero with a null av is accepted and clears the array, since assigning an empty
    // range leaves no atoms.
    if (a == nullptr || ac < 0 || (ac > 0 && av == nullptr))
        return MAX_ERR_INVALID_PTR;
    a->atoms.assign(av, av + ac);
    return MAX_ERR_NONE;
}

// Hands out the array's own storage, not a copy: the pointer must not be freed and stays valid
// only until the array is next changed.
t_max_err atomarray_getatoms(t_atomarray* x, long* ac, t_atom** av)
{
    AtomArray* a = arrayOf(x);
    if (a == nullptr || ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    *ac = static_cast<long>(a->atoms.size());
    *av = a->atoms.data();
    return MAX_ERR_NONE;
}

// Unlike atomarray_getatoms, the caller owns the result and frees it with sysmem_freeptr; argument
// checks happen in copyAtoms.
t_max_err atomarray_copyatoms(t_atomarray* x, long* ac, t_atom** av)
{
    AtomArray* a = arrayOf(x);
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    return copyAtoms(a->atoms.data(), static_cast<long>(a->atoms.size()), ac, av);
}

t_atom_long atomarray_getsize(t_atomarray* x)
{
    AtomArray* a = arrayOf(x);
    return a != nullptr ? static_cast<t_atom_long>(a->atoms.size()) : 0;
}

t_max_err atomarray_getindex(t_atomarray* x, long index, t_atom* av)
{
    AtomArray* a = arrayOf(x);
    if (a == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    // The index must be below the size: with three atoms, index 3 or -1 gives MAX_ERR_GENERIC and
    // leaves av untouched.
    if (index < 0 || static_cast<size_t>(index) >= a->atoms.size())
        return MAX_ERR_GENERIC;
    *av = a->atoms[static_cast<size_t>(index)];
    return MAX_ERR_NONE;
}

void atomarray_appendatom(t_atomarray* x, t_atom* a)
{
    if (AtomArray* array = arrayOf(x); array != nullptr && a != nullptr)
        array->atoms.push_back(*a);
}

void atomarray_appendatoms(t_atomarray* x, long ac, t_atom* av)
{
    if (AtomArray* array = arrayOf(x); array != nullptr && ac > 0 && av != nullptr)
        array->atoms.insert(array->atoms.end(), av, av + ac);
}

void atomarray_clear(t_atomarray* x)
{
    if (AtomArray* a = arrayOf(x))
        a->atoms.clear();
}

// The copy holds the same atoms, so an object atom in it points to the same object as in the
// original.
t_atomarray* atomarray_duplicate(t_atomarray* x)
{
    AtomArray* a = arrayOf(x);
    if (a == nullptr)
        return nullptr;
    return atomarray_new(static_cast<long>(a->atoms.size()), a->atoms.data());
}

// Dictionaries.

t_dictionary* dictionary_new(void)
{
    return reinterpret_cast<t_dictionary*>(HostObjects<Dictionary>::create(std::make_unique<Dictionary>()));
}

// The typed appends wrap the value in one atom and store it as a plain entry; an existing key is
// replaced in its place, keeping its position in the key order.
t_max_err dictionary_appendlong(t_dictionary* d, t_symbol* key, t_atom_long value)
{
    t_atom a {};
    atom_setlong(&a, value);
    return put(d, key, Dictionary::Kind::Atom, a);
}

t_max_err dictionary_appendfloat(t_dictionary* d, t_symbol* key, double value)
{
    t_atom a {};
    atom_setfloat(&a, value);
    return put(d, key, Dictionary::Kind::Atom, a);
}

t_max_err dictionary_appendsym(t_dictionary* d, t_symbol* key, t_symbol* value)
{
    t_atom a {};
    atom_setsym(&a, value);
    return put(d, key, Dictionary::Kind::Atom, a);
}

// The string is interned with gensym and stored as a symbol entry.
t_max_err dictionary_appendstring(t_dictionary* d, t_symbol* key, const char* value)
{
    return dictionary_appendsym(d, key, gensym(value));
}

t_max_err dictionary_appendatom(t_dictionary* d, t_symbol* key, t_atom* value)
{
    if (value == nullptr)
        return MAX_ERR_INVALID_PTR;
    return put(d, key, Dictionary::Kind::Atom, *value);
}

t_max_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long argc, t_atom* argv)
{
    // Everything put would reject is checked before the array is created, so a refused call never
    // leaves an orphaned array; past this point put cannot fail and the dictionary takes
    // ownership.
    if (dictOf(d) == nullptr || key == nullptr || argc < 0 || (argc > 0 && argv == nullptr))
        return MAX_ERR_INVALID_PTR;
    return dictionary_appendatomarray(d, key, reinterpret_cast<t_object*>(atomarray_new(argc, argv)));
}

// Only a real atom array is accepted. The dictionary then owns it and frees it when the entry is
// replaced, deleted or cleared.
t_max_err dictionary_appendatomarray(t_dictionary* d, t_symbol* key, t_object* value)
{
    if (arrayOf(value) == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_atom a {};
    atom_setobj(&a, value);
    return put(d, key, Dictionary::Kind::AtomArray, a);
}

t_max_err dictionary_appenddictionary(t_dictionary* d, t_symbol* key, t_object* value)
{
    // A dictionary may not be stored in itself: its clear would then free the very dictionary
    // being cleared.
    if (dictOf(value) == nullptr || value == reinterpret_cast<t_object*>(d))
        return MAX_ERR_INVALID_PTR;
    t_atom a {};
    atom_setobj(&a, value);
    return put(d, key, Dictionary::Kind::Dictionary, a);
}

t_atom_long dictionary_getentrycount(t_dictionary* d)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr)
        return 0;
    std::lock_guard guard(dict->lock);
    return static_cast<t_atom_long>(dict->entries.size());
}

// Reports 1 when the key is present and 0 otherwise, including for a bad handle.
long dictionary_hasentry(t_dictionary* d, t_symbol* key)
{
    return onEntry(d, key, 0L, [](Dictionary::Entry&) { return 1L; });
}

long dictionary_entryisatomarray(t_dictionary* d, t_symbol* key)
{
    return onEntry(d, key, 0L, [](Dictionary::Entry& e) { return long(e.kind == Dictionary::Kind::AtomArray); });
}

long dictionary_entryisdictionary(t_dictionary* d, t_symbol* key)
{
    return onEntry(d, key, 0L, [](Dictionary::Entry& e) { return long(e.kind == Dictionary::Kind::Dictionary); });
}

t_max_err dictionary_getatom(t_dictionary* d, t_symbol* key, t_atom* value)
{
    return singleAtom(d, key, value);
}

// The out pointer is optional: with a null value the result still tells whether the entry exists.
t_max_err dictionary_getlong(t_dictionary* d, t_symbol* key, t_atom_long* value)
{
    t_atom a {};
    t_max_err err = singleAtom(d, key, &a);
    if (err == MAX_ERR_NONE && value != nullptr)
        *value = atom_getlong(&a);
    return err;
}

t_max_err dictionary_getfloat(t_dictionary* d, t_symbol* key, double* value)
{
    t_atom a {};
    t_max_err err = singleAtom(d, key, &a);
    if (err == MAX_ERR_NONE && value != nullptr)
        *value = atom_getfloat(&a);
    return err;
}

t_max_err dictionary_getsym(t_dictionary* d, t_symbol* key, t_symbol** value)
{
    t_atom a {};
    t_max_err err = singleAtom(d, key, &a);
    if (err == MAX_ERR_NONE && value != nullptr)
        *value = atom_getsym(&a);
    return err;
}

// A plain entry comes back as a one-atom list pointing into the entry itself, and an array entry
// as the array's own storage. In both cases nothing is to be freed, and the pointer stays valid
// only while that entry is unchanged.
t_max_err dictionary_getatoms(t_dictionary* d, t_symbol* key, long* argc, t_atom** argv)
{
    if (dictOf(d) == nullptr || argc == nullptr || argv == nullptr)
        return MAX_ERR_INVALID_PTR;
    return onEntry(d, key, t_max_err(MAX_ERR_GENERIC), [=](Dictionary::Entry& e) {
        if (e.kind == Dictionary::Kind::AtomArray)
            return atomarray_getatoms(reinterpret_cast<t_atomarray*>(e.atom.a_w.w_obj), argc, argv);
        *argc = 1;
        *argv = &e.atom;
        return t_max_err(MAX_ERR_NONE);
    });
}

// Always yields a caller-owned copy: the array's atoms for an array entry, or a single copied atom
// otherwise.
t_max_err dictionary_copyatoms(t_dictionary* d, t_symbol* key, long* argc, t_atom** argv)
{
    if (dictOf(d) == nullptr)
        return MAX_ERR_INVALID_PTR;
    return onEntry(d, key, t_max_err(MAX_ERR_GENERIC), [=](Dictionary::Entry& e) {
        if (e.kind == Dictionary::Kind::AtomArray)
            return atomarray_copyatoms(reinterpret_cast<t_atomarray*>(e.atom.a_w.w_obj), argc, argv);
        return copyAtoms(&e.atom, 1, argc, argv);
    });
}

// First fetches the entry's atom, then checks its kind, so a plain atom entry under the key gives
// MAX_ERR_GENERIC. The returned object stays owned by the dictionary.
t_max_err dictionary_getatomarray(t_dictionary* d, t_symbol* key, t_object** value)
{
    t_atom a {};
    t_max_err err = singleAtom(d, key, &a);
    if (err != MAX_ERR_NONE)
        return err;
    if (!dictionary_entryisatomarray(d, key) || value == nullptr)
        return MAX_ERR_GENERIC;
    *value = a.a_w.w_obj;
    return MAX_ERR_NONE;
}

t_max_err dictionary_getdictionary(t_dictionary* d, t_symbol* key, t_object** value)
{
    t_atom a {};
    t_max_err err = singleAtom(d, key, &a);
    if (err != MAX_ERR_NONE)
        return err;
    if (!dictionary_entryisdictionary(d, key) || value == nullptr)
        return MAX_ERR_GENERIC;
    *value = a.a_w.w_obj;
    return MAX_ERR_NONE;
}

// Keys come out in insertion order, in a sysmem buffer that dictionary_freekeys releases. An empty
// dictionary still gets a one-slot buffer, with *numkeys set to 0.
t_max_err dictionary_getkeys_ordered(t_dictionary* d, long* numkeys, t_symbol*** keys)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr || numkeys == nullptr || keys == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(dict->lock);
    long count = static_cast<long>(dict->entries.size());
    *keys = reinterpret_cast<t_symbol**>(sysmem_newptr(std::max(count, 1L) * static_cast<long>(sizeof(t_symbol*))));
    if (*keys == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    for (long i = 0; i < count; ++i)
        (*keys)[i] = dict->entries[static_cast<size_t>(i)].key;
    *numkeys = count;
    return MAX_ERR_NONE;
}

// Shares the ordered implementation, so both calls return the same order.
t_max_err dictionary_getkeys(t_dictionary* d, long* numkeys, t_symbol*** keys)
{
    return dictionary_getkeys_ordered(d, numkeys, keys);
}

void dictionary_freekeys(t_dictionary*, long, t_symbol** keys)
{
    sysmem_freeptr(keys);
}

// Frees an owned array or dictionary along with the entry, whereas dictionary_chuckentry removes
// the entry and leaves the object to the caller.
t_max_err dictionary_deleteentry(t_dictionary* d, t_symbol* key)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(dict->lock);
    return dict->erase(key, true) ? MAX_ERR_NONE : MAX_ERR_GENERIC;
}

t_max_err dictionary_chuckentry(t_dictionary* d, t_symbol* key)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(dict->lock);
    return dict->erase(key, false) ? MAX_ERR_NONE : MAX_ERR_GENERIC;
}

t_max_err dictionary_clear(t_dictionary* d)
{
    Dictionary* dict = dictOf(d);
    if (dict == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(dict->lock);
    dict->clear();
    return MAX_ERR_NONE;
}

// Scans from the last atom backwards, so the last dictionary wins: for [dictA, 5, dictB] it
// returns dictB. Atoms holding other objects are skipped.
t_dictionary* object_dictionaryarg(long ac, t_atom* av)
{
    if (ac <= 0 || av == nullptr)
        return nullptr;
    for (long i = ac - 1; i >= 0; --i)
        if (av[i].a_type == A_OBJ && dictOf(av[i].a_w.w_obj) != nullptr)
            return reinterpret_cast<t_dictionary*>(av[i].a_w.w_obj);
    return nullptr;
}

// Hash tables.

t_hashtab* hashtab_new(long)
{
    // The size hint is ignored; the table grows as needed.
    return reinterpret_cast<t_hashtab*>(HostObjects<HashTable>::create(std::make_unique<HashTable>()));
}

// The table takes the object: delete, clear and freeing the table all free it, unless it is
// removed with hashtab_chuckkey or the table is freed with hashtab_chuck.
t_max_err hashtab_store(t_hashtab* x, t_symbol* key, t_object* val)
{
    t_atom a {};
    atom_setobj(&a, val);
    return storeValue(x, key, a);
}

t_max_err hashtab_storelong(t_hashtab* x, t_symbol* key, t_atom_long val)
{
    t_atom a {};
    atom_setlong(&a, val);
    return storeValue(x, key, a);
}

t_max_err hashtab_storesym(t_hashtab* x, t_symbol* key, t_symbol* val)
{
    t_atom a {};
    atom_setsym(&a, val);
    return storeValue(x, key, a);
}

t_max_err hashtab_lookup(t_hashtab* x, t_symbol* key, t_object** val)
{
    t_atom a {};
    t_max_err err = lookupValue(x, key, &a);
    // A missing key reports its own error first; only a found key with a null out pointer gives
    // MAX_ERR_INVALID_PTR.
    if (err != MAX_ERR_NONE || val == nullptr)
        return err != MAX_ERR_NONE ? err : t_max_err(MAX_ERR_INVALID_PTR);
    // The stored type must match: a value stored with hashtab_storelong and looked up here gives
    // MAX_ERR_GENERIC.
    if (a.a_type != A_OBJ)
        return MAX_ERR_GENERIC;
    *val = a.a_w.w_obj;
    return MAX_ERR_NONE;
}

t_max_err hashtab_lookuplong(t_hashtab* x, t_symbol* key, t_atom_long* val)
{
    t_atom a {};
    t_max_err err = lookupValue(x, key, &a);
    if (err != MAX_ERR_NONE || val == nullptr)
        return err != MAX_ERR_NONE ? err : t_max_err(MAX_ERR_INVALID_PTR);
    if (a.a_type != A_LONG)
        return MAX_ERR_GENERIC;
    *val = a.a_w.w_long;
    return MAX_ERR_NONE;
}

t_max_err hashtab_lookupsym(t_hashtab* x, t_symbol* key, t_symbol** val)
{
    t_atom a {};
    t_max_err err = lookupValue(x, key, &a);
    if (err != MAX_ERR_NONE || val == nullptr)
        return err != MAX_ERR_NONE ? err : t_max_err(MAX_ERR_INVALID_PTR);
    if (a.a_type != A_SYM)
        return MAX_ERR_GENERIC;
    *val = a.a_w.w_sym;
    return MAX_ERR_NONE;
}

t_max_err hashtab_delete(t_hashtab* x, t_symbol* key)
{
    HashTable* table = tableOf(x);
    if (table == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_atom value {};
    {
        std::lock_guard guard(table->lock);
        auto it = table->values.find(key);
        if (it == table->values.end())
            return MAX_ERR_GENERIC;
        value = it->second;
        table->values.erase(it);
    }
    if (value.a_type == A_OBJ)
        object_free(value.a_w.w_obj);
    return MAX_ERR_NONE;
}

t_max_err hashtab_chuckkey(t_hashtab* x, t_symbol* key)
{
    HashTable* table = tableOf(x);
    if (table == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::lock_guard guard(table->lock);
    return table->values.erase(key) != 0 ? MAX_ERR_NONE : MAX_ERR_GENERIC;
}

t_max_err hashtab_clear(t_hashtab* x)
{
    HashTable* table = tableOf(x);
    if (table == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::unordered_map<t_symbol*, t_atom> old;
    {
        std::lock_guard guard(table->lock);
        // Swapping the map out empties the table at once, and the stored objects are then freed
        // without holding the lock.
        old.swap(table->values);
    }
    for (auto& [key, value] : old)
        if (value.a_type == A_OBJ)
            object_free(value.a_w.w_obj);
    return MAX_ERR_NONE;
}

t_atom_long hashtab_getsize(t_hashtab* x)
{
    HashTable* table = tableOf(x);
    if (table == nullptr)
        return 0;
    std::lock_guard guard(table->lock);
    return static_cast<t_atom_long>(table->values.size());
}

t_max_err hashtab_chuck(t_hashtab* x)
{
    HashTable* table = tableOf(x);
    if (table == nullptr)
        return MAX_ERR_INVALID_PTR;
    // Clearing freeObjects makes the destructor skip stored objects, so the table goes away but
    // the objects it held live on.
    table->freeObjects = false;
    return object_free(x);
}

} // extern "C"
