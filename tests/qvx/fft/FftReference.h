#pragma once

// Reference spectra for the FFT tests, computed by FFTW in long double precision and laid
// out as the library lays out its own, plus the error measure the tests bound.

#include <cmath>
#include <limits>
#include <vector>

namespace fft_reference {

// n values uniformly in [-1, 1), the same for every call with the same n and seed.
std::vector<double> randomSignal(long n, unsigned seed = 1);

// The forward DFT of a real signal in the packed layout: [0] bin 0, [1] bin n/2 (for odd
// n = 2m + 1 the imaginary part of bin m, whose real part is last), then the real and
// imaginary parts of bins 1, 2, …
std::vector<long double> packedRealDft(const std::vector<double>& signal);

// The forward DFT of n interleaved complex points, interleaved.
std::vector<long double> complexDft(const std::vector<double>& signal);

// ‖got − want‖ / ‖want‖ (or ‖got − want‖ when want is zero).
template <class T, class R>
double relativeError(const T* got, const std::vector<R>& want)
{
    long double diff = 0, norm = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const long double d = static_cast<long double>(got[i]) - static_cast<long double>(want[i]);
        diff += d * d;
        norm += static_cast<long double>(want[i]) * static_cast<long double>(want[i]);
    }
    return static_cast<double>(std::sqrt(norm > 0 ? diff / norm : diff));
}

// The bound every transform of size n must meet: a few rounding errors per stage.
template <class T>
double tolerance(long n)
{
    const double stages = n > 2 ? std::log2(static_cast<double>(n)) : 1.0;
    return 3.0 * std::numeric_limits<T>::epsilon() * stages;
}

template <class T>
std::vector<T> as(const std::vector<double>& values)
{
    return std::vector<T>(values.begin(), values.end());
}

template <class T>
std::vector<T> as(const std::vector<long double>& values)
{
    return std::vector<T>(values.begin(), values.end());
}

} // namespace fft_reference
