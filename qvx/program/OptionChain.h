#pragma once

// The chain of the parser's named options, tried in this order before the
// single-letter options.

#include <cstddef>

#include "program/OptionHandlers.h"

enum class OptionMatch {
    // The argument begins with the name; a longer one is an unrecognised option.
    Prefix,
    // Only the whole text; a longer argument goes on to the next rule.
    Whole,
    // The name followed by anything.
    AnyContinuation,
    // Only the library's own constant text object of that name.
    Identity,
};

struct NamedOption {
    char const* name;
    OptionMatch match;
    OptionHandler handler;
};

extern NamedOption const kNamedOptions[];
extern std::size_t const kNamedOptionCount;
