#pragma once

#include "common/String.h"
#include "common/StringArray.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kvx {

// Whether an ambisonic stream is two- or three-dimensional.
enum class Dimension : int32_t {
    twoD = 0,
    threeD = 1,
};

// The conventions that describe an ambisonic (spherical-harmonic) stream: how
// its channels are sorted and how its components are normalised. Only their
// names are checked here; nothing converts a signal.
class SphericalHarmonic {
public:
    enum class Sorting : int32_t {
        acn = 0,
        sid = 1,
        fmh = 2,
    };

    enum class Norm : int32_t {
        unnormalized = 0,
        sn3d = 1,
        sn2d = 2,
        n3d = 3,
        n2d = 4,
        fuma = 5,
        maxN = 6,
    };

    static bool IsValidSortingName(String const& name) noexcept;
    static bool IsValidNormalizationName(String const& name) noexcept;
    static bool IsValidDimensionName(String const& name) noexcept;

    // The display name; empty outside the values.
    static String GetNormalizationName(Norm norm) noexcept;
    // The display names of the normalisations that suit 2-D streams, and 3-D ones.
    static StringArray GetNormalizationNames2D();
    static StringArray GetNormalizationNames3D();
};

// The name tables behind the checks above.
namespace SphericalHarmonicHelper {
StringMap<SphericalHarmonic::Sorting> const& getSortingMap() noexcept;
StringMap<SphericalHarmonic::Norm> const& getNormalizationMap() noexcept;
StringMap<Dimension> const& getDimensionMap() noexcept;
} // namespace SphericalHarmonicHelper

} // namespace kvx
