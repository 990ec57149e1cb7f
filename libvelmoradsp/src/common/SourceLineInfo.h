#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// Where in the source an exception was made: the file's name (no folders), the
// line (0 when unknown) and the function as the compiler spells it.
class SourceLineInfo {
public:
    SourceLineInfo(char const* file, unsigned long line, char const* function) noexcept;

    String ToString(bool withFunction) const noexcept;

    String const& GetFileName() const noexcept { return fileName; }
    unsigned long GetLine() const noexcept { return line; }
    String const& GetFunction() const noexcept { return function; }

private:
    String fileName;
    unsigned long line;
    String function;
};

} // namespace kvx

// The location of the code that names it.
#define KVX_SOURCE_LOCATION ::kvx::SourceLineInfo(__FILE__, __LINE__, __PRETTY_FUNCTION__)
