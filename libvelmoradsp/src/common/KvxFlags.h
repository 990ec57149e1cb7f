#pragma once

#include "common/FixedText.h"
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
// The same without raising: false (value untouched) for any other name.
bool FindVerbosity(String const& name, Verbosity& value) noexcept;
// What GetVerbosity raises for a name it refuses, written in place.
void WriteVerbosityRefusal(FixedText& text, String const& name) noexcept;

} // namespace kvx
