#pragma once

// The reference the LPC envelopes are measured against: the spectrum of a
// prediction polynomial by a direct transform in long double, and the worst
// error of a level or a phase against it over the low bins.

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace lpc_test {

// A(k) for k = 0 .. n/2.
template <class Coefficients>
std::vector<std::complex<long double>> exactPolynomialSpectrum(Coefficients const& a, int n)
{
    std::vector<std::complex<long double>> A(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        for (int i = 0; i < static_cast<int>(a.size()); ++i)
            A[k] += static_cast<long double>(a[i]) *
                    std::polar(1.0L, -2 * std::numbers::pi_v<long double> * ((static_cast<long>(k) * i) % n) / n);
    return A;
}

// How far apart the smallest and the largest |A| are, in dB.
inline long double spanDecibels(std::vector<std::complex<long double>> const& A)
{
    long double smallest = std::numeric_limits<long double>::max(), largest = 0;
    for (std::complex<long double> const& v : A) {
        smallest = std::min(smallest, std::abs(v));
        largest = std::max(largest, std::abs(v));
    }
    return 20 * std::log10(largest / smallest);
}

struct WorstError {
    double error = 0;
    int bin = 0;
};

// The largest of error(k) over the bins 0 .. top, and its bin.
template <class Error>
WorstError worstOver(int top, Error const& error)
{
    WorstError worst;
    for (int k = 0; k <= top; ++k)
        if (double const e = error(k); e > worst.error)
            worst = {e, k};
    return worst;
}

} // namespace lpc_test
