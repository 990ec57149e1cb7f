#pragma once

#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"
#include "common/StringArray.h"

namespace maxmsp {

// What every object of the binding says about itself: which version of the
// package is loaded and, on request, the machine it runs on.
class MaxBaseClass {
public:
    MaxBaseClass() = delete;

    // The version line in the console, then with details one line per fact of the machine.
    static void PostVersion(t_object* x, bool details);

    // The version line of the product the class belongs to.
    static kvx::String GetVersionLine(kvx::String const& className, bool inAbletonLive);
    // Thirteen lines, each a label and its value, from "Max: " to "Endianness: ".
    static kvx::StringArray GetSystemReport();
};

} // namespace maxmsp
