#pragma once

// Sinusoids in a stretch of samples, measured through a Blackman-Harris
// (four-term, sidelobes about 92 dB down) weighted transform evaluated at any
// frequency: the amplitude of a sinusoid there, the peak of a partial found
// near where it is expected, and the strongest component away from a set of
// frequencies.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace qvx_test {

struct Partial {
    double frequency;
    double amplitude;
};

class PartialSpectrum {
public:
    PartialSpectrum(std::vector<float> const& y, std::size_t from, std::size_t n, double rate)
        : mX(n), mRate(rate)
    {
        constexpr double kPi = 3.141592653589793;
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double const p = 2 * kPi * static_cast<double>(i) / static_cast<double>(n);
            double const w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
            mX[i] = w * y[from + i];
            sum += w;
        }
        mScale = 2 / sum;
    }

    // The amplitude of a sinusoid at this frequency.
    double amplitude(double frequency) const
    {
        constexpr double kPi = 3.141592653589793;
        std::complex<double> const step = std::polar(1.0, -2 * kPi * frequency / mRate);
        std::complex<double> turn = 1, acc = 0;
        for (std::size_t i = 0; i < mX.size(); ++i) {
            acc += mX[i] * turn;
            turn *= step;
            if ((i & 1023) == 1023)
                turn /= std::abs(turn);
        }
        return std::abs(acc) * mScale;
    }

    // The strongest peak within a number of cents of a frequency, searched
    // in half-resolution steps and placed by a parabola through the log
    // amplitudes around the largest.
    Partial peakNear(double frequency, double cents) const
    {
        double const step = mRate / static_cast<double>(mX.size()) / 2;
        double const low = frequency * std::exp2(-cents / 1200), high = frequency * std::exp2(cents / 1200);
        int const count = static_cast<int>((high - low) / step) + 1;
        std::vector<double> a(static_cast<std::size_t>(count));
        std::size_t best = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            a[k] = std::log(amplitude(low + static_cast<double>(k) * step));
            if (a[k] > a[best])
                best = k;
        }
        double offset = static_cast<double>(best);
        double peak = a[best];
        if (best > 0 && best + 1 < a.size()) {
            double const l = a[best - 1], c = a[best], r = a[best + 1];
            double const d = 0.5 * (l - r) / (l - 2 * c + r);
            offset += d;
            peak = c - 0.25 * (l - r) * d;
        }
        return {low + offset * step, std::exp(peak)};
    }

    // The strongest amplitude in [low, high], on a grid of half the
    // resolution of the stretch, farther than a distance from every one of
    // the frequencies given.
    double strongestAwayFrom(std::vector<double> const& frequencies, double distance, double low, double high) const
    {
        double const step = mRate / static_cast<double>(mX.size()) / 2;
        double strongest = 0;
        for (double f = low; f <= high; f += step) {
            bool near = false;
            for (double p : frequencies)
                near = near || std::fabs(f - p) <= distance;
            if (!near)
                strongest = std::max(strongest, amplitude(f));
        }
        return strongest;
    }

private:
    std::vector<double> mX;
    double mRate;
    double mScale;
};

} // namespace qvx_test
