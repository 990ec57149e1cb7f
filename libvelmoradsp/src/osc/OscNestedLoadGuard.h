#pragma once

#include "common/String.h"

namespace kvx {

// Counts, per thread, the presets and snapshots being applied inside one
// another. A preset that loads itself, directly or through other files, or a
// snapshot that recalls itself, is refused once the nesting passes a small
// depth, instead of recursing until the stack runs out.
class OscNestedLoadGuard {
public:
    static constexpr unsigned int maximumDepth = 8;

    // Raises kvx::Exception, naming what was about to be applied (in double
    // quotes when `quoted`, a file's path), when the nesting would pass the
    // maximum; nothing is counted then. The name is made only then: a load
    // on the audio thread allocates nothing here.
    explicit OscNestedLoadGuard(String const& what, bool quoted = false);
    ~OscNestedLoadGuard();

    OscNestedLoadGuard(OscNestedLoadGuard const&) = delete;
    OscNestedLoadGuard& operator=(OscNestedLoadGuard const&) = delete;

    static unsigned int GetCurrentDepth() noexcept;
};

} // namespace kvx
