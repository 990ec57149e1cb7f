#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// A three-part version number.
struct SoftwareVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;

    // "major.minor.patch" in decimal.
    String ToString() const noexcept;
};

} // namespace kvx
