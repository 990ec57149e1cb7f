#pragma once

#include "common/String.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kvx {

// How a loudspeaker layout is cut into triplets for vector-based amplitude
// panning. Only the choice of triangulation, by name, lives here.
class VbapTriplets {
public:
    enum class TriangulationMode : int32_t {
        legacy = 0,
        delaunay = 1,  // spherical Delaunay
    };

    // Throws for a name the table does not hold.
    static TriangulationMode GetTriangulationMode(String const& name);
    static StringMap<TriangulationMode> const& getTriangulationModeMap() noexcept;
};

} // namespace kvx
