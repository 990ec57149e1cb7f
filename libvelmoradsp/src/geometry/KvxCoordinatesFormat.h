#pragma once

#include "common/String.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kvx {

// The formats in which a position travels as a list of numbers. The absolute
// ones describe a whole position and can be written from a point; the others
// change a point that already exists and are only read.
class Coordinates {
public:
    enum class Format : int32_t {
        xyz = 0,
        xy = 1,
        xIncrement = 2,      // "x++"
        yIncrement = 3,      // "y++"
        zIncrement = 4,      // "z++"
        ade = 5,
        aed = 6,
        ae = 7,
        ad = 8,
        az = 9,
        azim = 10,
        azimIncrement = 11,  // "azim++"
        elev = 12,
        elevIncrement = 13,  // "elev++"
        azimelev = 14,
        azimdist = 15,
        dist = 16,
        distIncrement = 17,  // "dist++"
        distMultiply = 18,   // "dist*="
        kelt3 = 19,
        wfs = 20,
        x = 21,
        y = 22,
        z = 23,
        sofaCartesian = 24,
        sofaSpherical = 25,
    };
    static constexpr int32_t numberOfFormats = 26;

    static bool IsValidFormat(String const& name) noexcept;
    // Throws for a name the table does not hold.
    static Format GetFormat(String const& name);
    static StringMap<Format> const& getCoordinatesFormatMap() noexcept;

    // The principal name, or the empty String for a value outside the table.
    static String const& GetName(Format format) noexcept;
    // How many numbers a list of the format holds; 0 outside the table.
    static unsigned long GetNumberOfValues(Format format) noexcept;
    static bool IsAbsolute(Format format) noexcept;
};

} // namespace kvx
