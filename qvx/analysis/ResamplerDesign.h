#pragma once

// The windowed-sinc design of the temporal resampler: how many fractional
// phases, which Kaiser window and how many taps a stop-band attenuation
// needs at the lowest output rate the run can ask for. A design wider than
// 8000 taps gives up attenuation in 6 dB steps instead of growing further.

struct ResamplerDesign {
    // F, odd: phases per input sample.
    int filterOver = 0;
    double kaiserBeta = 0.0;
    // Radians per input sample.
    float transition = 0.0f;
    // h: the window spans 2h + 1 input samples.
    int halfLength = 0;
    // The attenuation the design reached, in dB (lowered from the one asked for when too wide).
    double stopAtt = 0.0;

    int windowLength() const { return filterOver * (2 * halfLength + 1); }
};

// rateRatio is the lowest output rate over the input rate.
ResamplerDesign designResamplerFilter(double stopAtt, double rateRatio);
