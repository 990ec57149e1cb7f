#pragma once

#include "ext_mess.h"

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace maxhost {

// The process-wide pool behind gensym: one symbol per text, never freed, so
// symbols compare by address. Look-ups share a lock; only a new text takes it
// exclusively.
class SymbolTable {
public:
    static SymbolTable& instance();

    t_symbol* get(std::string_view text);

private:
    struct Entry {
        std::string text;
        t_symbol symbol {};
    };

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };

    std::shared_mutex lock;
    std::unordered_map<std::string, std::unique_ptr<Entry>, Hash, std::equal_to<>> entries;
};

// Shorthand for the host's own code.
inline t_symbol* sym(std::string_view text) { return SymbolTable::instance().get(text); }

} // namespace maxhost
