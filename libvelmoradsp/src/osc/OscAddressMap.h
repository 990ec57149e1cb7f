#pragma once

#include "common/StringArray.h"
#include "osc/OscAddress.h"

#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kvx {

// A cache from address text to parsed address, so that code can compare a
// message with a text literal without parsing the literal every time. Entries
// are never removed one by one: a returned reference stays valid until Clear.
//
// Any thread may look up and insert. A look-up takes the lock shared, so
// readers never wait for each other; an insertion parses outside the lock and
// holds it exclusively only to link the new entry in.
class OscAddressMap {
public:
    OscAddressMap() = default;
    OscAddressMap(OscAddressMap const&) = delete;
    OscAddressMap& operator=(OscAddressMap const&) = delete;

    // The process-wide instance, made empty on first use.
    static OscAddressMap& GetGlobalSymbols();

    // The cached address for the text, parsed and inserted on first request.
    // A malformed text raises the parser's exception and inserts nothing.
    OscAddress const& operator[](String const& text);
    OscAddress const& operator[](char const* text);

    // Invalidates every reference handed out before.
    void Clear();
    unsigned long Size() const;
    // The texts held as keys, in the map's own (unsorted) order.
    StringArray GetKeys() const;

private:
    OscAddress const& getOrInsert(std::string_view key);

    // Looked up by view, so that finding a known address allocates nothing
    // (the audio thread names addresses by text too).
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>()(key); }
    };

    mutable std::shared_mutex lock;
    std::unordered_map<std::string, OscAddress, KeyHash, std::equal_to<>> entries;
};

} // namespace kvx
