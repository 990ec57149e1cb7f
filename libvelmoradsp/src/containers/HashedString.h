#pragma once

#include "common/String.h"

#include <cstdint>
#include <string_view>

namespace kvx {

// A text with its 64-bit FNV-1a hash. Tokens and addresses are compared by the
// hash alone: equal hashes are taken to mean equal texts.
class HashedString {
public:
    static constexpr uint64_t offsetBasis = 0xcbf29ce484222325ull;
    static constexpr uint64_t prime = 0x100000001b3ull;

    // FNV-1a over every byte of the view.
    static constexpr uint64_t ComputeHash(std::string_view bytes) noexcept
    {
        uint64_t hash = offsetBasis;
        for (char const c : bytes) {
            hash ^= static_cast<uint8_t>(c);
            hash *= prime;
        }
        return hash;
    }

    HashedString() noexcept = default;
    // The caller has computed the hash from the same bytes.
    HashedString(std::string_view text, uint64_t hash) noexcept : text(text), hash(hash) {}

    void Prepend(String const& prefix) noexcept;
    HashedString& operator=(String const& newText) noexcept;
    // The caller has computed the hash from the same bytes; the text's storage is reused.
    void Assign(std::string_view newText, uint64_t newHash) noexcept
    {
        text.GetStdString().assign(newText.data(), newText.size());
        hash = newHash;
    }

    String const& GetText() const noexcept { return text; }
    uint64_t GetHash() const noexcept { return hash; }

    bool operator==(HashedString const& other) const noexcept { return hash == other.hash; }
    bool operator!=(HashedString const& other) const noexcept { return hash != other.hash; }

private:
    void rehash() noexcept;

    String text;
    uint64_t hash = offsetBasis;
};

} // namespace kvx
