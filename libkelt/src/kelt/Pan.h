#pragma once

#include "common/String.h"
#include "containers/StringMap.h"

#include <cstdint>

namespace kelt {

// The panning algorithms of the sound-field library, by name.
class Pan {
public:
    enum class Type : int32_t {
        binaural = 0,
        sphericalHeadModel = 1,
        snowmanModel = 2,
        nearfieldBinaural = 3,
        stereoXY = 4,
        stereoMS = 5,
        stereoAB = 6,
        stereoPan = 7,
        surround = 8,
        panr = 9,
        angular = 10,
        vbap2d = 11,
        vbip2d = 12,
        vbap3d = 13,
        vbip3d = 14,
        vbap = 15,
        vbip = 16,
        dbap2d = 17,
        dbap3d = 18,
        bformat = 19,
        hoa2d = 20,
        hoa3d = 21,
        nfchoa2d = 22,
        nfchoa3d = 23,
        spcap = 24,
        csp = 25,
        knn = 26,
        subwoofers = 27,
        aep2d = 28,
        aep3d = 29,
        wfs = 30,
        dualBandVbp = 31,
        lbap = 32,
        laap = 33,
    };

    // Which part of a source's sound is panned.
    enum class SubType : int32_t {
        direct = 0,
        early = 1,
        diffuse = 2,
    };

    static bool IsValidTypeName(kvx::String const& name) noexcept;
    // Throws for a name the table does not hold.
    static SubType GetSubType(kvx::String const& name);

    static kvx::StringMap<Type> const& getTypeMap() noexcept;
    static kvx::StringMap<SubType> const& getSubTypeMap() noexcept;
};

} // namespace kelt
