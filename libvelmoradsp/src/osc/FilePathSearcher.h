#pragma once

#include "common/String.h"

namespace kvx {

// Resolves the file names an object is given, the way its host finds files.
// An OSC interface owns the searcher installed in it.
class FilePathSearcher {
public:
    virtual ~FilePathSearcher() = default;
    // The path of the named file.
    virtual String SearchInPath(String const& name) = 0;
};

} // namespace kvx
