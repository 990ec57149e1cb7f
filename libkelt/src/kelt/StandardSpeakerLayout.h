#pragma once

#include "containers/Vector.h"

#include <cstdint>

namespace kelt {

// The standard loudspeaker layouts of the sound-field library. This build
// carries only their numbers, 0 to 66, not their names.
class StandardSpeakerLayout {
public:
    enum class Type : int32_t {};
    static constexpr int32_t numberOfLayouts = 67;

    // Every layout, in increasing order.
    static kvx::Vector<Type> GetListOfLayouts();
};

} // namespace kelt
