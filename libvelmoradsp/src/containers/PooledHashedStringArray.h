#pragma once

#include "containers/PooledHashedString.h"
#include "containers/InlineVector.h"

#include <cstdint>
#include <string_view>

namespace kvx {

// A sequence of tokens held as the hashes of their texts; each text is interned
// in the global pool before its hash is appended, so it can always be read back.
// Copying an array copies hashes only.
class PooledHashedStringArray {
public:
    PooledHashedStringArray() = default;

    static PooledHashedStringArray TokeniseOsc(String const& address);
    static PooledHashedStringArray SplitString(String const& text, char separator, bool keepEmpty);

    // Interns the view's bytes (its whole length) and appends their hash.
    void PushBack(std::string_view text);
    // The same with the hash the caller has computed from the same bytes.
    void PushBack(std::string_view text, uint64_t hash);
    // Puts all of other's tokens, in order, before this array's own.
    void PushFront(PooledHashedStringArray const& other);

    HashedString const& operator[](unsigned long index) const noexcept;
    String const& GetLastElement() const noexcept;
    void Clear() noexcept { hashes.Clear(); }
    void Reserve(unsigned long count) { hashes.Reserve(count); }
    bool Remove(unsigned long index) noexcept { return hashes.Remove(index); }

    unsigned long Size() const noexcept { return hashes.Size(); }
    bool IsEmpty() const noexcept { return hashes.IsEmpty(); }
    uint64_t GetHash(unsigned long index) const noexcept { return hashes[index]; }

    bool operator==(PooledHashedStringArray const& other) const noexcept { return hashes == other.hashes; }
    bool operator!=(PooledHashedStringArray const& other) const noexcept { return hashes != other.hashes; }

    // Appends the tokens of an OSC address: its first byte (the leading '/') is
    // passed over, empty tokens between adjacent '/' are dropped, and the piece
    // after the last '/' is always a token, even when empty.
    void tokeniseOsc(std::string_view text);
    // Appends the pieces between separators; without keepEmpty a piece that
    // starts with a separator is dropped, but the last piece is always kept.
    void splitString(std::string_view text, char separator, bool keepEmpty);

private:
    // Addresses rarely run deeper than this: their tokens need no block of their own.
    static constexpr unsigned long inlineTokens = 4;

    InlineVector<uint64_t, inlineTokens> hashes;
};

} // namespace kvx
