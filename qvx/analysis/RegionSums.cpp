/*
 * Sums the power, time term and spread-over-power of each bin in [s, e) clamped to [0, count),
 * skipping bins at or below the power floor.
 */
#include "analysis/RegionSums.h"

#include <algorithm>

RegionSums RegionSums::over(float const* amp, float const* time, float const* spread, int count, int s, int e)
{
    RegionSums sums;
    for (int i = std::max(s, 0); i < std::min(e, count); ++i) {
        float const p = amp[i] * amp[i];
        // The negated test also skips a NaN power.
        if (!(p > kPowerFloor))
            continue;
        sums.power += p;
        sums.time += time[i];
        sums.spread += spread[i] / p;
    }
    return sums;
}
