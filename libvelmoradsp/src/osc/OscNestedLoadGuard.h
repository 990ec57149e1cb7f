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

    // Raises kvx::Exception, naming what was about to be applied, when the
    // nesting would pass the maximum; nothing is counted then.
    explicit OscNestedLoadGuard(String const& what);
    ~OscNestedLoadGuard();

    OscNestedLoadGuard(OscNestedLoadGuard const&) = delete;
    OscNestedLoadGuard& operator=(OscNestedLoadGuard const&) = delete;

    static unsigned int GetCurrentDepth() noexcept;
};

} // namespace kvx
