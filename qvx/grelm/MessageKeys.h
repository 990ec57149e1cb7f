#pragma once

// Every catalogue key that the code looks up, with the printf arguments that
// its call sites pass. Catalogue texts are used as printf formats, and the
// catalogue's folder can be chosen from the environment, so a text is only
// accepted when its conversions match its key's arguments exactly.
//
// Argument letters: i int (also char, short and their unsigned forms),
// l long, L long long, z size_t, j intmax_t, t ptrdiff_t, f double,
// s zero-terminated string, p pointer.

#include <cstddef>
#include <string>

namespace qvx_internal {

struct MessageKeyArguments {
    char const* key;
    char const* arguments;
};

extern MessageKeyArguments const kMessageKeys[];
extern std::size_t const kMessageKeyCount;

// The argument letters of a registered key, or null for a key the code never looks up.
char const* messageKeyArguments(char const* key);

// The argument letters that a printf format consumes. False when the format
// holds a conversion that no key may use (%n, positional arguments, wide or
// long-double conversions, an unknown or unfinished conversion).
bool formatArguments(char const* format, std::string& letters);

// True when text may serve as the format of key: its arguments match the
// key's registered ones (none for an unregistered key).
bool textFitsKey(char const* key, char const* text);

} // namespace qvx_internal
