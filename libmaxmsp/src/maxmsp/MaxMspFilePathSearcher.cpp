/*
 * Answers the OSC layer's file lookups with FindFile's search, unchanged.
 */
#include "maxmsp/MaxMspFilePathSearcher.h"

#include "maxmsp/MaxWrapperFiles.h"

namespace maxmsp {

kvx::String MaxMspFilePathSearcher::SearchInPath(kvx::String const& name)
{
    return FindFile(name);
}

} // namespace maxmsp
