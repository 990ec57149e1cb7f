#pragma once

// The check of a round trip through a file: the messages read back are the
// messages written, line for line; otherwise both lists go to standard error
// side by side and the run stops there, as a finding.

#include "common/StringArray.h"

#include <cstdio>
#include <cstdlib>

namespace osc_fuzz {

inline void requireSameLines(char const* what, kvx::StringArray const& before, kvx::StringArray const& after)
{
    bool same = before.Size() == after.Size();
    for (unsigned long i = 0; same && i < before.Size(); ++i)
        same = before[i] == after[i];
    if (same)
        return;
    std::fprintf(stderr, "%s changed the messages (before, then after):\n", what);
    for (unsigned long i = 0; i < before.Size() || i < after.Size(); ++i)
        std::fprintf(stderr, "  %s\n  %s\n\n", i < before.Size() ? before[i].GetCString() : "(none)",
                     i < after.Size() ? after[i].GetCString() : "(none)");
    std::abort();
}

} // namespace osc_fuzz
