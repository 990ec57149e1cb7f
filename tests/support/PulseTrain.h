#pragma once

// A voice-like test signal: 40 cosine partials of a 150 Hz pulse with 5 Hz
// vibrato of +-3 %, shaped by a resonance at 800 Hz, and the crest factor
// that measures how peaked its waveform stays.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qvx_test {

// Interleaved, peak 0.5 on channel 0 and -6 dB more on each further channel.
inline std::vector<float> pulseTrain(double rate, double seconds, int channels)
{
    constexpr double kPi = 3.141592653589793;
    std::size_t const n = static_cast<std::size_t>(seconds * rate);
    std::vector<double> mono(n);
    double theta = 0, peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double const t = static_cast<double>(i) / rate;
        double const f0 = 150 * (1 + 0.03 * std::sin(2 * kPi * 5 * t));
        double v = 0;
        for (int k = 1; k <= 40; ++k) {
            double const r = k * f0 / 800;
            v += std::cos(k * theta) / std::sqrt((1 - r * r) * (1 - r * r) + (r / 8) * (r / 8));
        }
        theta += 2 * kPi * f0 / rate;
        mono[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<float> x(n * channels);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            x[i * channels + c] = static_cast<float>(0.5 * mono[i] / peak * std::pow(0.5, c));
    return x;
}

// Median over blocks of peak / rms, of channel 0 of interleaved samples from
// frame `from` to frame `to`; silent blocks are left out.
inline double medianCrestFactor(std::vector<float> const& y, int channels, std::size_t block, std::size_t from,
                                std::size_t to)
{
    std::vector<double> crest;
    for (std::size_t s = from; s + block <= to; s += block) {
        double peak = 0, sum = 0;
        for (std::size_t i = s; i < s + block; ++i) {
            double const v = y[i * channels];
            peak = std::max(peak, std::fabs(v));
            sum += v * v;
        }
        if (sum > 0)
            crest.push_back(peak / std::sqrt(sum / static_cast<double>(block)));
    }
    std::sort(crest.begin(), crest.end());
    return crest.empty() ? 0.0 : crest[crest.size() / 2];
}

} // namespace qvx_test
