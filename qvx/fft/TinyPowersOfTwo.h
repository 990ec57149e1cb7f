#pragma once

// Straight-line transforms of 2, 4 and 8 points that give the vector kernels' values bit
// for bit: the same passes of the same radices and twiddles, run on scalars over arrays on
// the stack, without the plan, its work buffers and its calls, which cost several times
// the arithmetic at these sizes. Same contract as the tiny transforms: forward unscaled,
// inverse scaled by 1/N, input and output may be the same array.

namespace libfft_implementation {

template <int N, class T>
void tinyPowerOfTwoComplexForward(const T* signal, T* spectrum);

template <int N, class T>
void tinyPowerOfTwoComplexInverse(const T* spectrum, T* signal);

// The real transforms in the library's packed layout.
template <int N, class T>
void tinyPowerOfTwoRealForward(const T* signal, T* spectrum);

template <int N, class T>
void tinyPowerOfTwoRealInverse(const T* spectrum, T* signal);

} // namespace libfft_implementation
