#pragma once

// Real DFT of any size by the mixed-radix method of the FFTPACK family: radix 4, 2, 3, 5
// passes and a general pass for the remaining prime factors. The spectrum comes out in
// the library's packed layout: FFTPACK's order (re0, re1, im1, re2, im2, …) with its last
// value moved to index 1.

namespace libfft_implementation::netlib {

// Values of the twiddle table of size n: n of scratch, n of twiddles, then the
// rotations of the general passes (two values per unit root of each factor of 7 or more).
long realTableSize(int n);

// Allocates (with new[], owned by the caller from the moment each pointer is stored) and
// fills the twiddle table and the factor table of size n >= 1.
template <class T>
void dffti(int n, T*& table, int*& factors);

// Forward transform, unscaled; signal and spectrum may be the same array. The table's
// scratch makes it single-user.
template <class T>
void dfftf(int n, const T* signal, T* spectrum, T* table, const int* factors);

// Inverse of dfftf, every value multiplied by 1/n.
template <class T>
void dfftb(int n, const T* spectrum, T* signal, T* table, const int* factors);

} // namespace libfft_implementation::netlib
