// Element-wise conversions of spectra. Every one may work in place: each pair is read
// before it is written, and the packed forms read DC and Nyquist before writing pair 0.

#include <cmath>

#include "fft/DetrendRecurrence.h"
#include "fft/libfft.h"

namespace {

template <class T>
constexpr T kPi = T(3.141592653589793);

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInverseTwoPi = 0.15915494309189535;

// The arguments arrive by value, so amplitude and phase may alias the input pair; a zero amplitude
// gets phase 0 rather than atan2's sign-dependent result, such as π for atan2(+0, −0).
template <class T>
void toPolar(T x, T y, T& amplitude, T& phase)
{
    const T a = std::sqrt(x * x + y * y);
    // A NaN amplitude is neither above nor below 0 and gets phase 0 too.
    phase = (a > T(0) || a < T(0)) ? std::atan2(y, x) : T(0);
    amplitude = a;
}

// A real DC or Nyquist value as a polar pair.
template <class T>
void realToPolar(T v, T* out)
{
    out[0] = v >= T(0) ? v : -v;
    out[1] = v >= T(0) ? T(0) : kPi<T>;
}

template <class T>
void cartopolT(const T* begin, const T* end, T* out)
{
    // An odd trailing value is left unconverted: five values give two pairs.
    for (; begin + 1 < end; begin += 2, out += 2)
        toPolar(begin[0], begin[1], out[0], out[1]);
}

template <class T>
void poltocarT(const T* begin, const T* end, T* out)
{
    for (; begin + 1 < end; begin += 2, out += 2) {
        const T a = begin[0], phi = begin[1];
        out[0] = a * std::cos(phi);
        out[1] = a * std::sin(phi);
    }
}

template <class T>
void carpactopolT(const T* begin, const T* end, T* out)
{
    // The input is packed, with DC in [0], Nyquist in [1], then the pairs; the output is unpacked
    // and two values longer: for n = 8, bins 1 … 3 fill out[2 … 7], DC goes to out[0 … 1] and
    // Nyquist to out[8 … 9].
    const long n = end - begin;
    // Fewer than two values write nothing.
    if (n < 2)
        return;
    const T dc = begin[0], nyquist = begin[1];
    for (long k = 1; 2 * k < n; ++k)
        toPolar(begin[2 * k], begin[2 * k + 1], out[2 * k], out[2 * k + 1]);
    realToPolar(dc, out);
    realToPolar(nyquist, out + n);
}

template <class T>
void poltocarpacT(const T* begin, const T* end, T* out)
{
    // The inverse of carpactopol: unpacked polar input becomes packed Cartesian output two values
    // shorter, so 10 values (DC, three bins, Nyquist) give 8; amplitude · cos(phase) turns a
    // phase-π value back into its negative.
    const long values = end - begin;
    // The DC and Nyquist pairs are both needed; with fewer values nothing is written.
    if (values < 4)
        return;
    const T dc = begin[0] * std::cos(begin[1]);
    const T nyquist = end[-2] * std::cos(end[-1]);
    poltocarT(begin + 2, end - 2, out + 2);
    out[0] = dc;
    out[1] = nyquist;
}

} // namespace

namespace libfft {

void cartopol(const float* begin, const float* end, float* out)
{
    cartopolT(begin, end, out);
}

void cartopol(const double* begin, const double* end, double* out)
{
    cartopolT(begin, end, out);
}

void poltocar(const float* begin, const float* end, float* out)
{
    poltocarT(begin, end, out);
}

void poltocar(const double* begin, const double* end, double* out)
{
    poltocarT(begin, end, out);
}

void carpactopol(const float* begin, const float* end, float* out)
{
    carpactopolT(begin, end, out);
}

void carpactopol(const double* begin, const double* end, double* out)
{
    carpactopolT(begin, end, out);
}

void poltocarpac(const float* begin, const float* end, float* out)
{
    poltocarpacT(begin, end, out);
}

void poltocarpac(const double* begin, const double* end, double* out)
{
    poltocarpacT(begin, end, out);
}

// Bin k times exp(±i·k·θ), θ = (a − 1)·2π / (2b): the linear phase of a window centred
// (a − 1)/2 samples into a frame of b. Rotations by recurrence, in double precision.
template <class T>
void phdetrendc(const T* begin, const T* end, T* out, int windowLength, int fftSize, int direction)
{
    const long pairs = (end - begin) / 2;
    if (pairs <= 0)
        return;
    // Bin 0 has rotation angle 0 and is copied unchanged; an odd trailing value is ignored.
    out[0] = begin[0];
    out[1] = begin[1];
    // The callback receives each bin index with the cosine and sine of its rotation; both parts
    // are read into doubles before out is written.
    forEachDetrendRotation(pairs, windowLength, fftSize, direction, [&](long k, double c, double s) {
        const double x = begin[2 * k], y = begin[2 * k + 1];
        out[2 * k] = static_cast<T>(x * c - y * s);
        out[2 * k + 1] = static_cast<T>(x * s + y * c);
    });
}

// Phase k plus (or minus) k·θ, wrapped into [−π, π].
template <class T>
void phdetrendph(const T* begin, const T* end, int inStride, T* out, int outStride, int windowLength, int fftSize,
                 int direction)
{
    if (begin >= end)
        return;
    // windowLength 1025 and fftSize 1024 give θ = 1024 · 2π / 2048 = π.
    const double theta = static_cast<double>(windowLength - 1) * kTwoPi / static_cast<double>(2 * fftSize);
    out[0] = begin[0];
    // The strides count elements; the loop runs while index k · inStride lies inside the input,
    // and element 0 is copied as is.
    for (long k = 1; (end - begin) > k * inStride; ++k) {
        const double shift = static_cast<double>(k) * theta;
        const double v = static_cast<double>(begin[k * inStride]) + (direction < 0 ? -shift : shift);
        // Subtracting 2π times the nearest integer of v / 2π wraps v: with θ = π, a phase of 0.5
        // at k = 1 gives 3.64, rounded quotient 1, result −2.64.
        out[k * outStride] = static_cast<T>(v - kTwoPi * std::nearbyint(v * kInverseTwoPi));
    }
}

template void phdetrendc<float>(const float*, const float*, float*, int, int, int);
template void phdetrendc<double>(const double*, const double*, double*, int, int, int);
template void phdetrendph<float>(const float*, const float*, int, float*, int, int, int, int);
template void phdetrendph<double>(const double*, const double*, int, double*, int, int, int, int);

} // namespace libfft

extern "C" {

void lf_cartopol_f(const float* begin, const float* end, float* out)
{
    libfft::cartopol(begin, end, out);
}

void lf_cartopol_d(const double* begin, const double* end, double* out)
{
    libfft::cartopol(begin, end, out);
}

void lf_poltocar_f(const float* begin, const float* end, float* out)
{
    libfft::poltocar(begin, end, out);
}

void lf_poltocar_d(const double* begin, const double* end, double* out)
{
    libfft::poltocar(begin, end, out);
}

void lf_carpactopol_f(const float* begin, const float* end, float* out)
{
    libfft::carpactopol(begin, end, out);
}

void lf_carpactopol_d(const double* begin, const double* end, double* out)
{
    libfft::carpactopol(begin, end, out);
}

void lf_poltocarpac_f(const float* begin, const float* end, float* out)
{
    libfft::poltocarpac(begin, end, out);
}

void lf_poltocarpac_d(const double* begin, const double* end, double* out)
{
    libfft::poltocarpac(begin, end, out);
}

// Unpacks a packed real FFT in place: the Nyquist value moves from x[1] to x[n], and the DC and
// Nyquist imaginary parts become 0, so x must hold n + 2 values; x[1] is copied before it is
// cleared.
void lf_unpackrealfft_f(float* x, int n)
{
    x[n] = x[1];
    x[n + 1] = 0.0f;
    x[1] = 0.0f;
}

void lf_unpackrealfft_d(double* x, int n)
{
    x[n] = x[1];
    x[n + 1] = 0.0;
    x[1] = 0.0;
}

// Moves the Nyquist value back into x[1]; x[n] and x[n + 1] keep their values.
void lf_packrealfft_f(float* x, int n)
{
    x[1] = x[n];
}

void lf_packrealfft_d(double* x, int n)
{
    x[1] = x[n];
}

void lf_phdetrendc_f(const float* begin, const float* end, float* out, int windowLength, int fftSize, int direction)
{
    libfft::phdetrendc(begin, end, out, windowLength, fftSize, direction);
}

void lf_phdetrendc_d(const double* begin, const double* end, double* out, int windowLength, int fftSize,
                     int direction)
{
    libfft::phdetrendc(begin, end, out, windowLength, fftSize, direction);
}

void lf_phdetrendph_f(const float* begin, const float* end, int inStride, float* out, int outStride,
                      int windowLength, int fftSize, int direction)
{
    libfft::phdetrendph(begin, end, inStride, out, outStride, windowLength, fftSize, direction);
}

void lf_phdetrendph_d(const double* begin, const double* end, int inStride, double* out, int outStride,
                      int windowLength, int fftSize, int direction)
{
    libfft::phdetrendph(begin, end, inStride, out, outStride, windowLength, fftSize, direction);
}

} // extern "C"
