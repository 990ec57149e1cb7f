#pragma once

// Split-radix tables and kernels of the real DCT, in the manner of Ooura's general-purpose
// FFT package. The tables are exactly that package's; the complex transform inside is a
// radix-2 pass sequence of our own that reads its unit roots from the same table.

namespace libfft_implementation {

// Twiddle table of nw values for complex transforms of up to nw points (with its smaller
// sub-tables behind the main one); records nw in ip[0] and 1 in ip[1].
template <class T>
void makewt(int nw, int* ip, T* w);

// Bit-reversal entries ip[2], ip[3], … for a table of nw values.
void makeipt(int nw, int* ip);

// DCT cosine table of nc values: c[0] = cos(π/4), c[nc/2] = c[0]/2, and for
// j = 1 … nc/2 − 1, c[j] = cos(jπ/(2nc))/2 and c[nc − j] = sin(jπ/(2nc))/2; records nc in ip[1].
template <class T>
void makect(int nc, int* ip, T* c);

// In-place DCT of n (a power of two, at least 2) values with tables made by
// makewt(n/2, ip, w) and makect(n, ip, w + n/2). A sign >= 0 gives the forward
// transform y[k] = Σ x[j]·cos(π(j + ½)k/n); a negative sign gives
// x[j] = y[0] + 2·Σ_{k>=1} y[k]·cos(πk(j + ½)/n) of the values given.
template <class T>
void ddct(int n, int sign, T* a, const int* ip, const T* w);

} // namespace libfft_implementation
