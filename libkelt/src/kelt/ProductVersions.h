#pragma once

#include "common/SoftwareVersion.h"
#include "common/String.h"

namespace Kelt {

namespace details {
// "version 5.2.4 -- 32-bit float -- x86_64 -- Build <date> -- (c) <first year>-<build year> Velmora"
kvx::String getVersionAsString(kvx::SoftwareVersion const& version, unsigned int firstYear);
} // namespace details

// The package of Max externals the player belongs to.
struct Kelt5MaxMspVersion {
    static constexpr kvx::SoftwareVersion version{5, 2, 4};
    static constexpr unsigned int firstYear = 2015;
    static kvx::String GetVersionAsString();
};

// The channel- and object-based mixing product.
struct CorvaneVersion {
    static constexpr kvx::SoftwareVersion version{0, 4, 4};
    static constexpr unsigned int firstYear = 2016;
    static kvx::String GetVersionAsString();
};

// The mixing console.
struct TresselVersion {
    static constexpr kvx::SoftwareVersion version{1, 5, 2};
    static constexpr unsigned int firstYear = 2015;
    static kvx::String GetVersionAsString();
};

} // namespace Kelt
