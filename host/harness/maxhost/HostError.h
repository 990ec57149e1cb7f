#pragma once

#include <stdexcept>

namespace maxhost {

// What the harness throws when a request cannot be met: an unknown class, a
// malformed box text or script, a missing file. The text says what failed.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace maxhost
