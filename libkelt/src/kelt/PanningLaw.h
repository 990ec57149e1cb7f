#pragma once

#include "common/String.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kelt {

// How the gain is shared between two loudspeakers as a source moves between them.
class PanningLaw {
public:
    enum class Type : int32_t {
        sinCos6dB = 0,
        sinCos4_5dB = 1,
        sinCos3dB = 2,
        sqrt6dB = 3,
        sqrt4_5dB = 4,
        sqrt3dB = 5,
        pmap = 6,
    };

    static bool IsValidName(kvx::String const& name) noexcept;
    static kvx::StringMap<Type> const& getTypeMap() noexcept;
};

} // namespace kelt
