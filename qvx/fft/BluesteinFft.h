#pragma once

#include <vector>

#include "fft/PowerOfTwoFft.h"

namespace libfft_implementation {

// Complex DFT of n points as a convolution (Bluestein's chirp-z transform). With
// jk = (j² + k² − (k − j)²)/2 and the chirp c_j = exp(−iπ·j²/n),
// X_k = c_k · Σ_j (x_j·c_j)·conj(c_{k−j}): a cyclic convolution of a length M >= 2n − 1
// that the vector transforms take, done as two of them and a product with the
// convolution filter's spectrum. Its cost grows as n·log n whatever the factors of n,
// where a mixed-radix pass of a prime factor p costs about p/2 complex products per
// point, so it takes the sizes with a large prime factor. Immutable once built, so any
// number of threads may transform with it at once, each with its own work array.
template <class T>
class BluesteinFft {
public:
    // Below this size the set-up of the convolution outweighs any pass it saves.
    static constexpr int kSmallestChirp = 8;
    // Above this size the convolution length would not fit an int.
    static constexpr int kLargestChirp = 1 << 29;

    // Throws std::invalid_argument for n < 1.
    explicit BluesteinFft(int n);
    BluesteinFft(const BluesteinFft&) = delete;
    BluesteinFft& operator=(const BluesteinFft&) = delete;

    // Whether the convolution is the faster way to transform n points than the
    // mixed-radix passes.
    static bool preferredFor(int n);
    // The convolution length for n points: the smallest that holds 2n − 1 points among the
    // vector transforms' sizes with no odd prime factor above 5.
    static int convolutionSize(int n);

    int size() const { return mSize; }
    // Values of the work array each transform needs: zero before its first transform, and
    // then as the transforms leave it.
    long workSize() const;

    // The forward transform is unscaled, the inverse one scaled by 1/n; input and output
    // may be the same array.
    void complexForward(const T* signal, T* spectrum, T* work) const;
    void complexInverse(const T* spectrum, T* signal, T* work) const;

    // The first `outputs` points of the transform of n interleaved points, each multiplied
    // by `scale`; with `inverse` the exponent's sign is +. Input and output may be the
    // same array.
    void transform(const T* in, T* out, int outputs, bool inverse, T scale, T* work) const;

private:
    template <bool Inverse>
    void convolve(const T* in, T* out, int outputs, T scale, T* work) const;

    int mSize;
    int mLength;
    PowerOfTwoFft<T> mVector;
    // c_j for j < n, interleaved.
    std::vector<T> mChirp;
    // The spectrum of the filter conj(c_j) wrapped around M, interleaved.
    std::vector<T> mFilter;
};

extern template class BluesteinFft<float>;
extern template class BluesteinFft<double>;

} // namespace libfft_implementation
