/*
 * Interns symbols, looking up under a shared lock and adding under an exclusive one, and exports
 * the C symbol calls built on them.
 */
#include "SymbolTable.h"

#include "ext_obex.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace maxhost {

SymbolTable& SymbolTable::instance()
{
    static SymbolTable table;
    return table;
}

t_symbol* SymbolTable::get(std::string_view text)
{
    {
        std::shared_lock reading(lock);
        auto found = entries.find(text);
        if (found != entries.end())
            return &found->second->symbol;
    }
    std::unique_lock writing(lock);
    // Another thread may add the same text between the two locks, so try_emplace decides again and
    // only the first adder builds the entry.
    auto [it, added] = entries.try_emplace(std::string(text), nullptr);
    if (added) {
        auto entry = std::make_unique<Entry>();
        entry->text = std::string(text);
        // s_name points into the entry's own string, which sits behind a unique_ptr and so stays
        // put when the map rehashes.
        entry->symbol.s_name = entry->text.data();
        it->second = std::move(entry);
    }
    return &it->second->symbol;
}

} // namespace maxhost

extern "C" {

t_symbol* gensym(const char* s)
{
    return maxhost::sym(s != nullptr ? s : "");
}

t_symbol* gensym_tr(const char* s)
{
    return gensym(s);
}

// The host has one language: texts translate to themselves.
const char* str_tr(const char* s)
{
    return s;
}

t_max_err symbolarray_sort(long ac, t_symbol** av)
{
    // A negative count, or a null array with items in it, is refused.
    if (ac < 0 || (ac > 0 && av == nullptr))
        return MAX_ERR_INVALID_PTR;
    std::sort(av, av + ac, [](const t_symbol* a, const t_symbol* b) { return std::strcmp(a->s_name, b->s_name) < 0; });
    return MAX_ERR_NONE;
}

} // extern "C"
