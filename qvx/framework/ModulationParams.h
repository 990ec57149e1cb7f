#pragma once

// A sinusoidal modulation of a run: frequency in Hz and depth in cents, each
// either fixed (minimum equal to maximum) or a range drawn at random every
// redrawPeriod seconds. A frequency of 0 leaves the modulation off.
struct ModulationParams {
    double minFreq = 0.0;
    double maxFreq = 0.0;
    double minDepth = 0.0;
    double maxDepth = 0.0;
    double redrawPeriod = 0.2;
};
