#pragma once

// Products of arrays of interleaved complex values, two floats or one double per SSE2
// vector; each value is rounded as in the scalar form (a·b = ar·br − ai·bi,
// ar·bi + ai·br, then the scale).

namespace libfft_implementation {

// out[k] = scale·(a[k]·b[k]), or scale·(a[k]·conj b[k]) when Conjugate, for k < count;
// out may be a.
template <bool Conjugate, class T>
void multiplyPoints(const T* a, const T* b, T* out, long count, T scale);

} // namespace libfft_implementation
