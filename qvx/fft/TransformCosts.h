#pragma once

// Estimated costs of the two ways to transform a size that the vector set-up does not
// take, in nanoseconds per point of a complex transform as measured on a current x86-64
// core: the mixed-radix passes and the chirp-z convolution. Only their order matters.

namespace libfft_implementation {

// The mixed-radix passes over the factors of n.
double mixedRadixCost(int n);

// The mixed-radix passes of the real transform of n values.
double realMixedRadixCost(int n);

// The chirp-z transform of n points through vector transforms of its convolution length.
double chirpCost(int n, bool doublePrecision);

} // namespace libfft_implementation
