#pragma once

// Straight-line transforms of the sizes from 2 to 15, with their roots as constants: at
// these sizes a plan's lookup, tables and copies cost more than the arithmetic, so they
// take none. The powers of two among them give the vector kernels' values
// (TinyPowersOfTwo). Same contract as the library's front end: the
// forward transforms are unscaled, the inverse ones scaled by 1/n, input and output may
// be the same array, and a direction other than 1 or -1 writes nothing.

namespace libfft_implementation {

constexpr int kLargestTinySize = 15;

// Whether n has a straight-line transform.
constexpr bool isTinySize(int n)
{
    return n >= 2 && n <= kLargestTinySize;
}

// The real transform of n values in the library's packed layout; false when n is not a
// tiny size or the direction is neither 1 nor -1.
template <class T>
bool tinyRealTransform(T* signal, T* spectrum, int n, int direction);

// The complex transform of n interleaved points; false as tinyRealTransform.
template <class T>
bool tinyComplexTransform(T* signal, T* spectrum, int n, int direction);

} // namespace libfft_implementation
