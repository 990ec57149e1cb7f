#pragma once

// Complex DFT of any size by the mixed-radix method of the FFTPACK family (radix 4, 2, 3,
// 5 passes and a general pass for the remaining prime factors), on interleaved values.

namespace libfft_implementation::netlib {

// Allocates (with new[], owned by the caller from the moment each pointer is stored) and
// fills the twiddle table of 4n values (2n of scratch, 2n of twiddles) and the factor
// table of size n >= 1.
template <class T>
void zffti(int n, T*& table, int*& factors);

// Forward transform of n interleaved points, unscaled; in and out may be the same array.
// The table's scratch makes it single-user.
template <class T>
void zfftf(int n, const T* in, T* out, T* table, const int* factors);

// Backward transform, every value multiplied by 1/n.
template <class T>
void zfftb(int n, const T* in, T* out, T* table, const int* factors);

} // namespace libfft_implementation::netlib
