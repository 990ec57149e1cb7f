#pragma once

// A 220 Hz tone of 20 partials falling as 1/k under uniform noise: partials
// for the peak and sinusoid stages, noise for the voiced/unvoiced ones. The
// noise comes from a fixed-seed LCG so every run and every peer gets the same input.

#include <cmath>
#include <vector>

inline std::vector<float> harmonicToneWithNoise(double sampleRate, double seconds, unsigned seed, double noiseLevel)
{
    int const n = static_cast<int>(seconds * sampleRate);
    std::vector<float> x(n);
    unsigned state = seed;
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int k = 1; k <= 20; ++k)
            s += std::sin(2 * M_PI * k * 220.0 * i / sampleRate) / k;
        state = state * 1664525u + 1013904223u;
        x[i] = static_cast<float>(0.2 * s + noiseLevel * ((state >> 8) / double(1 << 24) - 0.5));
    }
    return x;
}
