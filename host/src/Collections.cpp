/*
 * Implements the ownership rules of the dictionary and hash table objects. Dictionary entries of
 * array or dictionary kind free their object when replaced, when erased with freeOwned, or on
 * clear and destruction. A hash table frees its stored objects on destruction unless freeObjects
 * was cleared. Lookups scan the entry vector linearly, which keeps insertion order.
 */
#include "Collections.h"

namespace maxhost {

namespace {

void release(const Dictionary::Entry& e)
{
    if (e.kind != Dictionary::Kind::Atom)
        object_free(e.atom.a_w.w_obj);
}

} // namespace

Dictionary::~Dictionary()
{
    clear();
}

Dictionary::Entry* Dictionary::find(t_symbol* key)
{
    for (Entry& e : entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

void Dictionary::put(t_symbol* key, Kind kind, const t_atom& atom)
{
    if (Entry* e = find(key)) {
        Entry old = *e;
        *e = Entry {key, kind, atom};
        release(old);
        return;
    }
    entries.push_back(Entry {key, kind, atom});
}

bool Dictionary::erase(t_symbol* key, bool freeOwned)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->key == key) {
            Entry old = *it;
            entries.erase(it);
            if (freeOwned)
                release(old);
            return true;
        }
    return false;
}

void Dictionary::clear()
{
    std::vector<Entry> old;
    old.swap(entries);
    for (const Entry& e : old)
        release(e);
}

HashTable::~HashTable()
{
    if (!freeObjects)
        return;
    for (auto& [key, value] : values)
        if (value.a_type == A_OBJ)
            object_free(value.a_w.w_obj);
}

} // namespace maxhost
