#pragma once

// A steady vowel: the harmonics of f0 up to 10 kHz, each at the level of two
// resonances (500 Hz, 150 Hz wide, and 2500 Hz, 200 Hz wide) at its
// frequency, at 44.1 kHz; and how far a sound's harmonics are from a
// target spectrum. For the envelope tests and benchmarks.

#include <cmath>
#include <cstddef>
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

// The level in dB of the component of frequency f in the second of x (at
// 44.1 kHz) that starts at `from`, through a Hann window.
inline double levelAt(std::vector<float> const& x, std::size_t from, double f)
{
    constexpr double kPi = 3.141592653589793;
    std::size_t const n = 44100;
    double const w = 2 * kPi * f / 44100.0;
    double re = 0, im = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double const v =
            (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n))) * x[from + i];
        re += v * std::cos(w * static_cast<double>(i));
        im -= v * std::sin(w * static_cast<double>(i));
    }
    return 10 * std::log10(re * re + im * im + 1e-30);
}

// The RMS deviation in dB, after removing their common gain, of the levels
// of the harmonics of f0 moved by factor, from 150 Hz to 4 kHz, in the
// second of y from `from`, from target(f) at their frequencies f.
template <class Target>
double harmonicDeviation(std::vector<float> const& y, std::size_t from, double f0, double factor, Target const& target)
{
    std::vector<double> d;
    for (int h = 1; h * f0 * factor <= 4000.0; ++h) {
        double const f = h * f0 * factor;
        if (f >= 150.0)
            d.push_back(levelAt(y, from, f) - 20 * std::log10(target(f)));
    }
    double mean = 0;
    for (double v : d)
        mean += v;
    mean /= static_cast<double>(d.size());
    double s = 0;
    for (double v : d)
        s += (v - mean) * (v - mean);
    return std::sqrt(s / static_cast<double>(d.size()));
}

} // namespace qvx_test
