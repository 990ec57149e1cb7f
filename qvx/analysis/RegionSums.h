#pragma once

// The sums of a peak region's per-bin terms for the transient detection's
// energy spread: over the bins [s, e) whose power, the square of their
// amplitude, lies above the floor, the power, the time term and the spread
// term over the power, each summed in double bin by bin in rising order.

struct RegionSums {
    // The power a bin must exceed to count.
    static constexpr float kPowerFloor = 1.1920929e-7f;

    // The bins from count on have no terms and count as 0.
    static RegionSums over(float const* amp, float const* time, float const* spread, int count, int s, int e);

    double power = 0.0;
    double time = 0.0;
    double spread = 0.0;
};
