#pragma once

#include "osc/FilePathSearcher.h"

namespace maxmsp {

// Finds the files an object's messages name the host's way (FindFile); the
// object's OSC interface owns it.
class MaxMspFilePathSearcher : public kvx::FilePathSearcher {
public:
    kvx::String SearchInPath(kvx::String const& name) override;
};

} // namespace maxmsp
