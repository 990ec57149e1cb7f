#pragma once

// One spectral filter of an input, as named by "-F" or "-f", with the
// adaptation values that every filter of the run receives.

#include <string>

struct ParametresFiltre {
    char const* name = nullptr;
    char const* parameter = nullptr;
    std::string sfac;
    std::string alpha;
    std::string beta;
    std::string relax;
    std::string det;
    int gamma = 1;
};
