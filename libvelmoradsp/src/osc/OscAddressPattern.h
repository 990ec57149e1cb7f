#pragma once

#include "osc/OscAddress.h"

namespace kvx {

// The address pattern of a message: like an address, but it may hold the OSC
// wildcards, and is then matched token by token against literal addresses.
// A pattern without wildcards compares by the hash of its text alone.
class OscAddressPattern {
public:
    // Raise kvx::Exception with the OSC format error texts on a malformed text.
    OscAddressPattern(String const& text);
    OscAddressPattern(char const* text);
    OscAddressPattern(OscAddress const& address);

    OscAddressPattern(OscAddressPattern const&) = default;
    OscAddressPattern(OscAddressPattern&&) noexcept = default;
    OscAddressPattern& operator=(OscAddressPattern const&) = default;
    OscAddressPattern& operator=(OscAddressPattern&&) noexcept = default;

    // Becomes the pattern of the text, reusing its storage; the same text
    // as the pattern's own is not parsed again. Raises the format errors and
    // then stays as it was.
    void Assign(std::string_view text);

    PooledHashedStringArray const& GetTokens() const noexcept { return tokens; }
    unsigned long GetNumTokens() const noexcept { return tokens.Size(); }
    HashedString const& GetHashedText() const noexcept { return text; }
    String const& GetText() const noexcept { return text.GetText(); }
    bool HasWildcards() const noexcept { return wildcards; }

    void TrimFirstPattern();
    void TrimLastPattern();
    OscAddressPattern WithLastPatternTrimmed() const;
    String const& GetLastPattern() const noexcept;

    void Prepend(OscAddress const& address);

    bool StartsWith(OscAddress const& address) const;
    bool EndsWith(OscAddress const& address) const;
    // How many leading tokens of the other pattern this one routes.
    unsigned int NumPatternRoute(OscAddressPattern const& other) const;

    bool operator==(OscAddressPattern const& other) const noexcept { return text == other.text; }
    bool operator!=(OscAddressPattern const& other) const noexcept { return text != other.text; }

    // Whether one pattern token matches one address token, with the OSC
    // wildcards and the numbered-item forms ("[1-12]", "{1,3,5}").
    static bool matchOscPattern(String const& first, String const& second);

private:
    // A message the decoder makes holds this until it is given its address.
    friend class OscMessage;
    // A body of its own, so that making one does not first clear its bytes.
    OscAddressPattern() noexcept {}

    void tokeniseAddress(String const& pattern);
    void becomeRoot();
    // After a token was cut off: the flag can only have changed if that token held a wildcard.
    void updateWildcardsAfterRemoving(String const& removedToken);
    bool tokenMatches(unsigned long index, PooledHashedStringArray const& others, unsigned long otherIndex) const;

    PooledHashedStringArray tokens;
    HashedString text;
    bool wildcards = false;
};

} // namespace kvx
