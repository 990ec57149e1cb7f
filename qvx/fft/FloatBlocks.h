#pragma once

// Element-wise operations on blocks of single-precision samples, four at a
// time on the vector unit: each element gets exactly the result of the plain
// loop (one rounding per operation, nothing reassociated).

namespace libfft {

// x[i] *= w[i]
void multiplyInPlace(float* x, const float* w, long n);
// acc[i] += x[i]
void addInPlace(float* acc, const float* x, long n);
// out[i] = num[i] / den[i]; out may be num.
void divide(float* out, const float* num, const float* den, long n);
// The smallest and largest of n > 0 values (none of them NaN).
void minMax(const float* x, long n, float& smallest, float& largest);

} // namespace libfft
