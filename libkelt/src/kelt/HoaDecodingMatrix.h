#pragma once

#include "common/String.h"
#include "containers/StringMap.h"
#include "containers/Vector.h"

#include <cstdint>

namespace kelt {

// The ways a higher-order ambisonic decoding matrix is computed (Method) and
// weighted (Type), by name.
class HoaDecodingMatrix {
public:
    enum class Method : int32_t {
        directSampling = 0,
        modeMatching = 1,
        regularizedModeMatching = 2,
        energyPreserving = 3,
        allRad = 4,
        allRad2 = 5,
        allRadKnn = 6,
        mvlad = 7,
        allRadPlus = 8,
        csad = 9,
        noDecoding = 10,
    };

    enum class Type : int32_t {
        basic = 0,
        inPhase = 1,
        maxRe = 2,
        basicMaxRe = 3,
        maxReInPhase = 4,
        inPhaseMaxRe = 5,
    };

    // Every value of the table, in the order the table took them.
    static kvx::Vector<Method> GetListOfMethods();
    static kvx::Vector<Type> GetListOfTypes();

    static kvx::StringMap<Method> const& getMethodMap() noexcept;
    static kvx::StringMap<Type> const& getTypeMap() noexcept;
};

} // namespace kelt
