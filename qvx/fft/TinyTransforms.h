#pragma once

// Straight-line transforms of the sizes from 3 to 16 that are not powers of two, with
// their roots as constants: at these sizes a plan's lookup, tables and copies cost more
// than the arithmetic, so they take none. Same contract as the library's front end: the
// forward transforms are unscaled, the inverse ones scaled by 1/n, input and output may
// be the same array, and a direction other than 1 or -1 writes nothing.

namespace libfft_implementation {

constexpr int kLargestTinySize = 16;

// Whether n has a straight-line transform.
constexpr bool isTinySize(int n)
{
    return n >= 3 && n <= kLargestTinySize && (n & (n - 1)) != 0;
}

// The real transform of n values in the library's packed layout; false when n is not a
// tiny size or the direction is neither 1 nor -1.
template <class T>
bool tinyRealTransform(T* signal, T* spectrum, int n, int direction);

// The complex transform of n interleaved points; false as tinyRealTransform.
template <class T>
bool tinyComplexTransform(T* signal, T* spectrum, int n, int direction);

} // namespace libfft_implementation
