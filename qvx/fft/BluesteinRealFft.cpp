#include "fft/BluesteinRealFft.h"

#include "fft/TransformCosts.h"
#include "fft/UnitRoots.h"

namespace libfft_implementation {

namespace {

// The complex points come first in the work array, on a cache-line boundary.
constexpr long kAlign = 16;

long pointValues(int n)
{
    return (2L * n + kAlign - 1) / kAlign * kAlign;
}

} // namespace

// An even size convolves half its points, an odd one all of them with no imaginary part.
template <class T>
bool BluesteinRealFft<T>::preferredFor(int n)
{
    if (n < 2 * BluesteinFft<T>::kSmallestChirp || n > BluesteinFft<T>::kLargestChirp)
        return false;
    const bool doublePrecision = sizeof(T) > sizeof(float);
    const double chirp = n % 2 == 0 ? 0.5 * chirpCost(n / 2, doublePrecision) : chirpCost(n, doublePrecision);
    return chirp < realMixedRadixCost(n);
}

template <class T>
BluesteinRealFft<T>::BluesteinRealFft(int n, std::shared_ptr<const BluesteinFft<T>> ofSize) : mSize(n)
{
    if (mSize % 2 != 0) {
        mComplex = ofSize ? std::move(ofSize) : std::make_shared<const BluesteinFft<T>>(n);
        return;
    }
    const int half = mSize / 2;
    mComplex = std::make_shared<const BluesteinFft<T>>(half);
    mTwiddles.resize(2L * half);
    for (int k = 0; k < half; ++k) {
        long double c, s;
        unitRoot(k, mSize, c, s);
        mTwiddles[2 * k] = static_cast<T>(c);
        mTwiddles[2 * k + 1] = static_cast<T>(-s);
    }
}

template <class T>
long BluesteinRealFft<T>::workSize() const
{
    return pointValues(mSize) + mComplex->workSize();
}

template <class T>
void BluesteinRealFft<T>::realForward(const T* signal, T* spectrum, T* work) const
{
    T* points = work;
    T* rest = work + pointValues(mSize);
    if (mSize % 2 == 0)
        evenForward(signal, spectrum, points, rest);
    else
        oddForward(signal, spectrum, points, rest);
}

template <class T>
void BluesteinRealFft<T>::realInverse(const T* spectrum, T* signal, T* work) const
{
    T* points = work;
    T* rest = work + pointValues(mSize);
    if (mSize % 2 == 0)
        evenInverse(spectrum, signal, points, rest);
    else
        oddInverse(spectrum, signal, points, rest);
}

// With Z the transform of z_j = x_2j + i·x_2j+1 (m = n/2 points), the spectra of the even
// and the odd values are E_k = (Z_k + conj Z_{m−k})/2 and O_k = (Z_k − conj Z_{m−k})/2i,
// and X_k = E_k + w^k·O_k with w = exp(−2πi/n).
template <class T>
void BluesteinRealFft<T>::evenForward(const T* signal, T* spectrum, T* points, T* work) const
{
    const int m = mSize / 2;
    mComplex->complexForward(signal, points, work);
    const T* w = mTwiddles.data();
    spectrum[0] = points[0] + points[1];
    spectrum[1] = points[0] - points[1];
    for (int k = 1; k < m; ++k) {
        const T zr = points[2 * k], zi = points[2 * k + 1];
        const T mr = points[2 * (m - k)], mi = -points[2 * (m - k) + 1];
        const T er = T(0.5) * (zr + mr), ei = T(0.5) * (zi + mi);
        // (Z − conj Z_{m−k}) / 2i
        const T orr = T(0.5) * (zi - mi), oi = T(-0.5) * (zr - mr);
        const T wr = w[2 * k], wi = w[2 * k + 1];
        spectrum[2 * k] = er + (orr * wr - oi * wi);
        spectrum[2 * k + 1] = ei + (orr * wi + oi * wr);
    }
}

// E_k = (X_k + conj X_{m−k})/2 and O_k = (X_k − conj X_{m−k})/(2·w^k) give back
// Z_k = E_k + i·O_k, whose inverse holds the even and the odd values.
template <class T>
void BluesteinRealFft<T>::evenInverse(const T* spectrum, T* signal, T* points, T* work) const
{
    const int m = mSize / 2;
    const T* w = mTwiddles.data();
    // bin 0 pairs with bin m, both real
    const T x0 = spectrum[0], xm = spectrum[1];
    points[0] = T(0.5) * (x0 + xm);
    points[1] = T(0.5) * (x0 - xm);
    for (int k = 1; k < m; ++k) {
        const T xr = spectrum[2 * k], xi = spectrum[2 * k + 1];
        const T mr = spectrum[2 * (m - k)], mi = -spectrum[2 * (m - k) + 1];
        const T er = T(0.5) * (xr + mr), ei = T(0.5) * (xi + mi);
        const T dr = T(0.5) * (xr - mr), di = T(0.5) * (xi - mi);
        // O = d·conj(w), |w| = 1
        const T wr = w[2 * k], wi = w[2 * k + 1];
        const T orr = dr * wr + di * wi, oi = di * wr - dr * wi;
        points[2 * k] = er - oi;
        points[2 * k + 1] = ei + orr;
    }
    mComplex->complexInverse(points, signal, work);
}

template <class T>
void BluesteinRealFft<T>::oddForward(const T* signal, T* spectrum, T* points, T* work) const
{
    const int n = mSize, half = n / 2;
    for (int j = 0; j < n; ++j) {
        points[2 * j] = signal[j];
        points[2 * j + 1] = T(0);
    }
    mComplex->transform(points, points, half + 1, false, T(1), work);
    // re0, im_half, then re and im of bins 1 … half − 1, then re_half
    spectrum[0] = points[0];
    spectrum[1] = points[2 * half + 1];
    for (int i = 2; i <= 2 * half; ++i)
        spectrum[i] = points[i];
}

template <class T>
void BluesteinRealFft<T>::oddInverse(const T* spectrum, T* signal, T* points, T* work) const
{
    const int n = mSize, half = n / 2;
    points[0] = spectrum[0];
    points[1] = T(0);
    for (int i = 2; i <= 2 * half; ++i)
        points[i] = spectrum[i];
    points[2 * half + 1] = spectrum[1];
    for (int k = half + 1; k < n; ++k) {
        points[2 * k] = points[2 * (n - k)];
        points[2 * k + 1] = -points[2 * (n - k) + 1];
    }
    mComplex->transform(points, points, n, true, static_cast<T>(1.0 / n), work);
    for (int j = 0; j < n; ++j)
        signal[j] = points[2 * j];
}

template class BluesteinRealFft<float>;
template class BluesteinRealFft<double>;

} // namespace libfft_implementation
