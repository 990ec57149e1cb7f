#include "fft/PairedRealFft.h"

#include <stdexcept>
#include <type_traits>

#include "fft/NetlibComplexFft.h"
#include "fft/PowerOfTwoPlan.h"
#include "fft/PrimeRoots.h"
#include "fft/UnitRoots.h"

#include "fft/PowerOfTwoKernels.h"

namespace libfft_implementation {

template <class T>
PairedRealFft<T>::PairedRealFft(int n) : mSize(n)
{
    if (!handles(n))
        throw std::invalid_argument("FFT size without a transform of its pairs");
    const int pairs = n / 2;
    mPostRe.resize(pairs / 2 + 1);
    mPostIm.resize(pairs / 2 + 1);
    for (int k = 0; k <= pairs / 2; ++k) {
        long double c, s;
        unitRoot(k, n, c, s);
        mPostRe[k] = static_cast<T>(0.5L * c);
        mPostIm[k] = static_cast<T>(-0.5L * s);
    }
}

template <class T>
void PairedRealFft<T>::makeTables(T*& table, int*& factors) const
{
    netlib::zffti(mSize / 2, table, factors);
}

// Each pair of bins k and m − k of the pairs' spectrum Z becomes the same pair of the real
// spectrum, so the split runs in place; bin 0 gives bins 0 and n/2, and for an even m bin
// m/2 is its own partner.
template <class T>
void PairedRealFft<T>::realForward(const T* signal, T* spectrum, T* table, const int* factors) const
{
    const int m = mSize / 2;
    netlib::zfftf(m, signal, spectrum, table, factors);
    const T z0r = spectrum[0], z0i = spectrum[1];
    spectrum[0] = z0r + z0i;
    spectrum[1] = z0r - z0i;
    for (int k = 1; 2 * k < m; ++k) {
        T* x = spectrum + 2 * k;
        T* y = spectrum + 2 * (m - k);
        splitPair(x[0], x[1], y[0], y[1], mPostRe[k], mPostIm[k], T(0.5), x[0], x[1], y[0], y[1]);
    }
    if (m % 2 == 0)
        spectrum[m + 1] = -spectrum[m + 1];
}

// The merge is scaled by 1/2, since the complex inverse scales by 1/m = 2/n.
template <class T>
void PairedRealFft<T>::realInverse(const T* spectrum, T* signal, T* table, const int* factors) const
{
    const int m = mSize / 2;
    const T x0 = spectrum[0], xm = spectrum[1];
    signal[0] = T(0.5) * (x0 + xm);
    signal[1] = T(0.5) * (x0 - xm);
    for (int k = 1; 2 * k < m; ++k) {
        const T* a = spectrum + 2 * k;
        const T* b = spectrum + 2 * (m - k);
        T* zk = signal + 2 * k;
        T* zm = signal + 2 * (m - k);
        mergePair(a[0], a[1], b[0], b[1], mPostRe[k], mPostIm[k], T(0.5), T(1), zk[0], zk[1], zm[0], zm[1]);
    }
    if (m % 2 == 0) {
        signal[m] = spectrum[m];
        signal[m + 1] = -spectrum[m + 1];
    }
    netlib::zfftb(m, signal, signal, table, factors);
}

template class PairedRealFft<float>;
template class PairedRealFft<double>;

} // namespace libfft_implementation
