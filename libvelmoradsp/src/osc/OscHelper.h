#pragma once

#include "common/StringArray.h"
#include "osc/OscBundle.h"

namespace kvx {

// Turning received packets and text into the bundles an object processes.
class OscHelper {
public:
    // One binary OSC packet filling the whole block: a bundle comes back with its
    // time tag and nesting, a message as a bundle (time tag 1) holding it.
    // Raises the packet reader's exceptions.
    static OscBundle CreateFromData(char const* data, unsigned long size);

    // One message per line of the text form. One trailing ',' or else ';' is
    // dropped, blank lines are skipped, and the first line that is not a message
    // stops everything with its exception.
    static OscBundle CreateFromText(StringArray const& lines);
};

} // namespace kvx
