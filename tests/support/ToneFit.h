#pragma once

// Least-squares fit of a tone of known frequency to a stretch of samples:
// its amplitude and the level of everything else, in dB below the tone.

#include <cmath>
#include <vector>

namespace qvx_test {

struct ToneFit {
    double amplitude;
    double restDb;
};

inline ToneFit fitTone(std::vector<float> const& y, int from, int to, double freq, double rate)
{
    constexpr double kPi = 3.141592653589793;
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (int i = from; i < to; ++i) {
        double const c = std::cos(2 * kPi * freq * i / rate), s = std::sin(2 * kPi * freq * i / rate);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        yc += y[i] * c;
        ys += y[i] * s;
    }
    double const det = cc * ss - cs * cs;
    double const a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    double rest = 0;
    for (int i = from; i < to; ++i) {
        double const e = y[i] - a * std::cos(2 * kPi * freq * i / rate) - b * std::sin(2 * kPi * freq * i / rate);
        rest += e * e;
    }
    double const amp = std::hypot(a, b);
    return {amp, 20 * std::log10(std::sqrt(rest / (to - from)) / (amp / std::sqrt(2.0)))};
}

} // namespace qvx_test
