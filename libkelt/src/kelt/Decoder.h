/*
 * Declares the decoder kinds of the sound-field library and the table that maps names to them.
 */
#pragma once

#include "common/String.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kelt {

// The decoders of the sound-field library, by name.
class Decoder {
public:
    // Each type has a fixed 32-bit value, e.g. trans2bin is 9 though listed last.
    enum class Type : int32_t {
        passthrough = 0,
        transaural = 1,
        bformat = 2,
        midSide = 3,
        hoa2d = 4,
        hoa3d = 5,
        surround = 6,
        bformat2uhj = 7,
        uhj2bformat = 8,
        trans2bin = 9,
    };

    static bool IsValidName(kvx::String const& name) noexcept;
    static kvx::StringMap<Type> const& getTypeMap() noexcept;
};

} // namespace kelt
