#pragma once

#include <memory>
#include <vector>

#include "fft/BluesteinFft.h"

namespace libfft_implementation {

// Real DFT of n values in the library's packed layout through a chirp-z transform: an
// even n as the complex transform of its n/2 pairs (x_2j, x_2j+1), whose spectrum holds
// those of the even and the odd values, and an odd n as the complex transform of n
// points with no imaginary part. Immutable once built, as its complex transform.
template <class T>
class BluesteinRealFft {
public:
    // The real transform of n values, with the complex one of n points for an odd n
    // (null: it makes its own).
    BluesteinRealFft(int n, std::shared_ptr<const BluesteinFft<T>> ofSize);
    BluesteinRealFft(const BluesteinRealFft&) = delete;

    // Whether the convolution is the faster way to transform n real values than the
    // mixed-radix passes.
    static bool preferredFor(int n);
    BluesteinRealFft& operator=(const BluesteinRealFft&) = delete;

    // Values of the work array each transform needs: zero before its first transform, and
    // then as the transforms leave it.
    long workSize() const;

    // The forward transform is unscaled, the inverse one scaled by 1/n; input and output
    // may be the same array.
    void realForward(const T* signal, T* spectrum, T* work) const;
    void realInverse(const T* spectrum, T* signal, T* work) const;

private:
    void evenForward(const T* signal, T* spectrum, T* points, T* work) const;
    void evenInverse(const T* spectrum, T* signal, T* points, T* work) const;
    void oddForward(const T* signal, T* spectrum, T* points, T* work) const;
    void oddInverse(const T* spectrum, T* signal, T* points, T* work) const;

    int mSize;
    std::shared_ptr<const BluesteinFft<T>> mComplex;
    // Even sizes: exp(−2πi·k/n) for k < n/2, interleaved.
    std::vector<T> mTwiddles;
};

extern template class BluesteinRealFft<float>;
extern template class BluesteinRealFft<double>;

} // namespace libfft_implementation
