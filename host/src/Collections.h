#pragma once

#include "ext_obex.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace maxhost {

// The implementation of an atom array object.
struct AtomArray {
    static constexpr const char* className = "atomarray";
    static void addMethods(t_class*) {}

    std::vector<t_atom> atoms;
};

// The implementation of a dictionary object: entries in insertion order.
// An entry owns the atom array or dictionary object stored in it.
struct Dictionary {
    static constexpr const char* className = "dictionary";
    static void addMethods(t_class*) {}

    enum class Kind { Atom, AtomArray, Dictionary };
    struct Entry {
        t_symbol* key = nullptr;
        Kind kind = Kind::Atom;
        t_atom atom {}; // for Atom; A_OBJ holding the owned object otherwise
    };

    ~Dictionary();

    Entry* find(t_symbol* key);
    // Replaces an existing entry in its place, freeing what it owned.
    void put(t_symbol* key, Kind kind, const t_atom& atom);
    bool erase(t_symbol* key, bool freeOwned);
    void clear();

    std::mutex lock;
    std::vector<Entry> entries;
};

// The implementation of a hash table object keyed by symbols.
struct HashTable {
    static constexpr const char* className = "hashtab";
    static void addMethods(t_class*) {}

    ~HashTable();

    std::mutex lock;
    std::unordered_map<t_symbol*, t_atom> values;
    bool freeObjects = true; // object_free frees stored objects; hashtab_chuck does not
};

} // namespace maxhost
