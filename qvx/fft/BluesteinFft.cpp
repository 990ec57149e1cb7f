#include "fft/BluesteinFft.h"

#include <stdexcept>

#include "fft/ComplexProducts.h"
#include "fft/TransformCosts.h"
#include "fft/UnitRoots.h"

namespace libfft_implementation {

namespace {

// Work values are carved on cache-line boundaries: 16 values are 64 bytes or more.
constexpr long kAlign = 16;

long aligned(long values)
{
    return (values + kAlign - 1) / kAlign * kAlign;
}

// The vector passes of 2, 3 and 5 cost least per point, so a convolution rounds up to a
// length with no other factor even where one of 7, 11 or 13 would be shorter.
bool cheapLength(int m)
{
    if (!PowerOfTwoFft<float>::handles(m))
        return false;
    for (int p : {7, 11, 13})
        if (m % p == 0)
            return false;
    return true;
}

// A length that the widest vector set divides runs on it from the first pass: a few per
// cent more points cost far less than passes of a quarter of the width.
constexpr int kWidestVector = 16;
constexpr int kWidestVectorLength = kWidestVector * kWidestVector;

} // namespace

template <class T>
bool BluesteinFft<T>::preferredFor(int n)
{
    return n >= kSmallestChirp && n <= kLargestChirp && chirpCost(n, sizeof(T) > sizeof(float)) < mixedRadixCost(n);
}

template <class T>
int BluesteinFft<T>::convolutionSize(int n)
{
    int m = 2 * n - 1;
    while (!cheapLength(m) || (m >= kWidestVectorLength && m % kWidestVector != 0))
        ++m;
    return m;
}

template <class T>
BluesteinFft<T>::BluesteinFft(int n)
    : mSize(n > 0 ? n : throw std::invalid_argument("FFT size below 1")), mLength(convolutionSize(n)),
      mVector(mLength), mChirp(2L * n), mFilter(2L * mLength, T(0))
{
    // j² mod 2n keeps the angle exact for every j.
    const long twiceN = 2L * n;
    for (long j = 0; j < n; ++j) {
        long double c, s;
        unitRoot(j * j % twiceN, twiceN, c, s);
        mChirp[2 * j] = static_cast<T>(c);
        mChirp[2 * j + 1] = static_cast<T>(-s);
        // conj(c_j) at j and at M − j
        mFilter[2 * j] = static_cast<T>(c);
        mFilter[2 * j + 1] = static_cast<T>(s);
        if (j > 0) {
            mFilter[2 * (mLength - j)] = static_cast<T>(c);
            mFilter[2 * (mLength - j) + 1] = static_cast<T>(s);
        }
    }
    std::vector<T> a(PowerOfTwoFft<T>::workSize(mLength)), b(a.size());
    mVector.complexForward(mFilter.data(), mFilter.data(), a.data(), b.data());
}

template <class T>
long BluesteinFft<T>::workSize() const
{
    return 2 * aligned(2L * mLength) + 2 * aligned(PowerOfTwoFft<T>::workSize(mLength));
}

template <class T>
void BluesteinFft<T>::complexForward(const T* signal, T* spectrum, T* work) const
{
    transform(signal, spectrum, mSize, false, T(1), work);
}

template <class T>
void BluesteinFft<T>::complexInverse(const T* spectrum, T* signal, T* work) const
{
    transform(spectrum, signal, mSize, true, static_cast<T>(1.0 / mSize), work);
}

template <class T>
void BluesteinFft<T>::transform(const T* in, T* out, int outputs, bool inverse, T scale, T* work) const
{
    if (inverse)
        convolve<true>(in, out, outputs, scale, work);
    else
        convolve<false>(in, out, outputs, scale, work);
}

// The chirp and the filter are even in j, so the transform with the exponent's sign turned
// round takes both conjugated.
template <class T>
template <bool Inverse>
void BluesteinFft<T>::convolve(const T* in, T* out, int outputs, T scale, T* work) const
{
    const long n = mSize, m = mLength;
    // The padded input's values past n stay zero from the start: only its first n points
    // are ever written.
    T* padded = work;
    T* conv = padded + aligned(2 * m);
    T* a = conv + aligned(2 * m);
    T* b = a + aligned(PowerOfTwoFft<T>::workSize(mLength));
    multiplyPoints<Inverse>(in, mChirp.data(), padded, n, T(1));
    mVector.complexForward(padded, conv, a, b);
    multiplyPoints<Inverse>(conv, mFilter.data(), conv, m, T(1));
    mVector.complexInverse(conv, conv, a, b);
    multiplyPoints<Inverse>(conv, mChirp.data(), out, outputs, scale);
}

template class BluesteinFft<float>;
template class BluesteinFft<double>;

} // namespace libfft_implementation
