#pragma once

// A steady vowel: the harmonics of f0 up to 10 kHz, each at the level of two
// resonances (500 Hz, 150 Hz wide, and 2500 Hz, 200 Hz wide) at its
// frequency, at 44.1 kHz. For the envelope tests and benchmarks.

#include <cmath>
#include <vector>

namespace qvx_test {

inline double vowelResonance(double f, double centre, double width)
{
    double const c2 = centre * centre;
    return c2 / std::sqrt((c2 - f * f) * (c2 - f * f) + (width * f) * (width * f));
}

// |H(f)| of the vowel's two resonances.
inline double vowelGain(double f) { return vowelResonance(f, 500.0, 150.0) * vowelResonance(f, 2500.0, 200.0); }

inline std::vector<float> vowel(double f0, double seconds, double rate = 44100.0)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    for (int h = 1; h * f0 <= 10000.0; ++h) {
        double const a = 0.05 * vowelGain(h * f0);
        double const w = 2 * 3.141592653589793 * h * f0 / rate;
        double const phase = 0.7 * h * h;
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += static_cast<float>(a * std::sin(w * static_cast<double>(i) + phase));
    }
    return x;
}

} // namespace qvx_test
