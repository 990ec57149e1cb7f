#pragma once

#include <array>

namespace libfft_implementation {

// cos and sin of 2πm/N for m = 0 … N − 1, made at compile time from their series in long
// double, for the straight-line transforms of tiny sizes whose roots are constants of the
// code. The angle is taken in [−π, π], so that m and N − m give exactly mirrored values.
template <int N>
struct TinyCircle {
private:
    static constexpr long double kPi = 3.14159265358979323846264338327950288L;

    // The series of cos x, or of sin x, to far below the precision of long double.
    static constexpr long double series(long double x, bool cosine)
    {
        long double sum = 0.0L, term = 1.0L;
        for (int k = 0; k < 60; ++k) {
            if (k % 2 == (cosine ? 0 : 1))
                sum += (k / 2) % 2 == 0 ? term : -term;
            term *= x / (k + 1);
        }
        return sum;
    }

    static constexpr std::array<double, N> table(bool cosine)
    {
        std::array<double, N> values{};
        for (int m = 0; m < N; ++m) {
            const int turned = 2 * m <= N ? m : m - N;
            values[m] = static_cast<double>(series(2.0L * kPi * turned / N, cosine));
        }
        return values;
    }

public:
    static constexpr std::array<double, N> cosine = table(true);
    static constexpr std::array<double, N> sine = table(false);
};

} // namespace libfft_implementation
