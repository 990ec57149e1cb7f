#pragma once

#include "common/String.h"
#include "containers/HashedString.h"
#include "containers/PooledHashedStringArray.h"

#include <string_view>

namespace kvx::oscAddressParsing {

// The rules an address text is read with: a literal address refuses the
// wildcard characters, a pattern accepts them with a bracket syntax check.
enum class Rules { address, pattern };

struct Parsed {
    PooledHashedStringArray tokens;
    HashedString text;
    bool wildcards = false;
};

// Splits and checks an address text; raises kvx::Exception with the format
// error texts of OSC addresses. Nothing is interned unless the whole text passes.
Parsed Parse(String const& text, Rules rules);
// The same into the parts of an existing address, reusing their storage; they
// are left as they were when the text fails.
void ParseInto(std::string_view text, Rules rules, PooledHashedStringArray& tokens, HashedString& hashedText,
               bool& wildcards);

// Whether the text holds any of the six OSC wildcard characters "*?{}[]".
bool ContainsWildcard(std::string_view text) noexcept;

HashedString Hashed(String const& text) noexcept;

} // namespace kvx::oscAddressParsing
