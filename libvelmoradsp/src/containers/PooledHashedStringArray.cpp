/*
 * Builds token arrays from OSC addresses and from separated strings, and reads tokens back by
 * looking each stored hash up in the global pool. Every append goes through PushBack, which
 * interns the text before storing its hash. When two texts share a hash, the first one interned is
 * the one read back for both.
 */
#include "containers/PooledHashedStringArray.h"

namespace kvx {

PooledHashedStringArray PooledHashedStringArray::TokeniseOsc(String const& address)
{
    PooledHashedStringArray tokens;
    // An empty String gives an empty array without reaching the tokeniser.
    if (address.IsNotEmpty())
        tokens.tokeniseOsc(address.ToStdString());
    return tokens;
}

PooledHashedStringArray PooledHashedStringArray::SplitString(String const& text, char separator, bool keepEmpty)
{
    PooledHashedStringArray tokens;
    if (text.IsNotEmpty())
        tokens.splitString(text.ToStdString(), separator, keepEmpty);
    return tokens;
}

void PooledHashedStringArray::PushBack(std::string_view text)
{
    PushBack(text, HashedString::ComputeHash(text));
}

void PooledHashedStringArray::PushBack(std::string_view text, uint64_t hash)
{
    PooledHashedString::GetGlobalPool().insert(text, hash);
    hashes.PushBack(hash);
}

void PooledHashedStringArray::PushFront(PooledHashedStringArray const& other)
{
    decltype(hashes) joined;
    // Both parts are copied into a fresh array reserved to their sum, so other may be this same
    // array and the result is still both copies in order.
    joined.Reserve(other.Size() + Size());
    for (uint64_t const hash : other.hashes)
        joined.PushBack(hash);
    for (uint64_t const hash : hashes)
        joined.PushBack(hash);
    hashes = std::move(joined);
}

HashedString const& PooledHashedStringArray::operator[](unsigned long index) const noexcept
{
    // No range check: index must be below Size().
    return PooledHashedString::GetGlobalPool()[hashes[index]];
}

String const& PooledHashedStringArray::GetLastElement() const noexcept
{
    if (hashes.IsEmpty())
        return String::Empty();
    // A hash absent from the pool gives the text of the pool's empty entry.
    return PooledHashedString::GetGlobalPool()[hashes.GetLast()].GetText();
}

void PooledHashedStringArray::tokeniseOsc(std::string_view text)
{
    // An empty view has no leading byte to pass over: it has no tokens either.
    for (size_t start = 1; start <= text.size();) {
        // For "/a//b/", start 1 finds '/' at 2 and pushes a. At 3 the '/' sits at start and is
        // skipped. At 4, b is pushed. At 6 find fails, and substr(6) adds an empty final token.
        size_t const slash = text.find('/', start);
        if (slash != start)
            PushBack(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return;
        start = slash + 1;
    }
}

void PooledHashedStringArray::splitString(std::string_view text, char separator, bool keepEmpty)
{
    for (size_t start = 0;;) {
        // For "a,,b" with ',' and no keepEmpty, the hit at 1 pushes a. The hit at 2 equals start
        // and is skipped. b is pushed once no separator is left.
        size_t const hit = text.find(separator, start);
        if (hit == std::string_view::npos) {
            PushBack(text.substr(start));
            return;
        }
        if (keepEmpty || hit != start)
            PushBack(text.substr(start, hit - start));
        start = hit + 1;
    }
}

} // namespace kvx
