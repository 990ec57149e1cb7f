#pragma once

#include "common/String.h"
#include "containers/HashedString.h"
#include "containers/PooledHashedStringArray.h"

namespace kvx {

// A literal OSC address (no wildcard characters), the form every handler
// compares incoming patterns with. It keeps its tokens interned in the global
// pool and its whole text with a hash, so comparisons cost one integer compare.
class OscAddress {
public:
    // Raise kvx::Exception with the OSC format error texts on a malformed text.
    OscAddress(String const& text);
    OscAddress(char const* text);

    PooledHashedStringArray const& GetTokens() const noexcept { return tokens; }
    unsigned long GetNumTokens() const noexcept { return tokens.Size(); }
    HashedString const& GetHashedText() const noexcept { return text; }
    String const& GetText() const noexcept { return text.GetText(); }

    bool operator==(OscAddress const& other) const noexcept { return text == other.text; }
    bool operator!=(OscAddress const& other) const noexcept { return text != other.text; }

private:
    void tokeniseAddress(String const& address);

    PooledHashedStringArray tokens;
    HashedString text;
};

} // namespace kvx
