#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// How much a processor reports about what it does.
enum class Verbosity : int32_t {
    silent = 0,
    minimal = 1,
    normal = 2,
    detailed = 3,
};

// The principal name of a level; the empty String for a value outside the levels.
String GetVerbosityName(Verbosity const& verbosity) noexcept;

// The level a name stands for (case ignored, quotes accepted); throws for any other name.
Verbosity GetVerbosity(String const& name);

} // namespace kvx
