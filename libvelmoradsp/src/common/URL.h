#pragma once

#include "common/String.h"

namespace kvx {

class URL {
public:
    URL() = delete;

    // Tells a web address from a file path: a web scheme, or a host part before
    // the first slash whose last label is 1 to 3 bytes long ("example.com/x").
    static bool IsProbablyAWebsiteURL(String const& text);
};

} // namespace kvx
