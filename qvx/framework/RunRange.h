#pragma once

// The transpositions (cents) and stretch factors a run is sized for beyond
// its own bounds: empty until a caller names one.

#include <algorithm>
#include <limits>

struct RunRange {
    double lowestCents = std::numeric_limits<double>::infinity();
    double highestCents = -std::numeric_limits<double>::infinity();
    double lowestStretch = 1.0;
    double highestStretch = 1.0;

    void widen(RunRange const& other)
    {
        lowestCents = std::min(lowestCents, other.lowestCents);
        highestCents = std::max(highestCents, other.highestCents);
        if (other.lowestStretch > 0)
            lowestStretch = std::min(lowestStretch, other.lowestStretch);
        highestStretch = std::max(highestStretch, other.highestStretch);
    }
};
